#!/usr/bin/env python3
"""Interoperability of the engine with Python's csv module, both ways.

Export: seeded random records (with gaps between columns, empty texts,
quotes, commas, TABs, line breaks, blanks and bytes above 127, among them
lead bytes of the double-byte code pages right before quotes, separators and
line breaks; field types other than 1 and sizes other than the text's) and a
row of names are written through the engine by fae_roundtrip; csv.reader
(the excel dialect for comma mode, delimiter TAB for tab mode) must read
back the same rows, the names converted from code page 1252 into the code
page each one asked for.

Import: csv.writer writes seeded random rows with CR LF line ends; the
engine must deliver the same fields with their column numbers, apart from
what it does by design: it delivers only non-empty fields, passes over rows
without any, and in comma mode drops the blanks before an unquoted field.

Peer suite: the csv-spectrum files (shared/peer-suites beside the
repository, when present), their LF line ends turned into CR LF, must
import with the fields the suite's JSON gives, the first row holding the
names; each non-empty field arrives with its column number.

All runs go into one start of fae_roundtrip (under wine for the Windows
build). Usage: test_interop.py [--runner PROGRAM ARG...] --program EXE
"""
import argparse
import csv
import io
import json
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

DBCS_CODE_PAGES = {932, 936, 949, 950}


# Lead bytes of code page 932 (DOS letters such as u and e with accents) and
# the bytes that matter right after them.
LEAD_BYTES = [chr(b) for b in list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD))]
AFTER_LEAD = list("\",\t\r\n ")


def field_text(rng, alphabet, high):
    n = rng.choice([0, 0, 1, 2, 3, 5, 8, 13, 21, 40]) if rng.random() < 0.97 else rng.randint(
        200, 40000)
    chars = alphabet + ([chr(b) for b in range(0x80, 0x100)] if high else [])
    after = [c for c in AFTER_LEAD if c in alphabet]
    text = []
    while len(text) < n:
        if high and rng.random() < 0.1:
            text += [rng.choice(LEAD_BYTES), rng.choice(after)]
        else:
            text.append(rng.choice(chars))
    return "".join(text[:n])


def field_value(rng, text):
    """The wType and lDataSize a field goes with (-1: the text's length and
    its zero); neither changes what is written."""
    wtype = rng.choice([1, 1, 1, 2, 0, 7])
    size = rng.choice([-1, -1, 0, 1, rng.randint(0, len(text) + 1), 100000])
    return wtype, size


# Weighted: plain letters dominate, the characters that matter come often.
EXPORT_ALPHABET = list("abcdefghijklmnopqrstuvwxyzABC0123456789") * 2 + list(
    " ,\"\t\r\n;'") * 2 + ["\x1a", "\x01", "\x7f"]
NAME_CHARS = list("abcdefghijKLMNOP012 ,\"_") + list("äöüÄÖÜßéèàçñ")


def make_export_case(rng, high):
    records = []
    for _ in range(400):
        col = 0
        fields = []
        for _ in range(rng.choice([0, 1, 1, 2, 3, 4, 6, 9])):
            col += 1 + (rng.randint(1, 3) if rng.random() < 0.15 else 0)
            text = field_text(rng, EXPORT_ALPHABET, high)
            fields.append((col, text) + field_value(rng, text))
        end = 0 if rng.random() < 0.8 else col + rng.randint(1, 3)
        records.append((end, fields))
    names = []
    if rng.random() < 0.8:
        col = 0
        for _ in range(rng.randint(1, 6)):
            col += 1 + (1 if rng.random() < 0.2 else 0)
            text = "".join(rng.choice(NAME_CHARS) for _ in range(rng.randint(0, 60)))
            names.append((col, rng.choice([-5, -5, -5, 850, -4, 1252]), text))
    return names, records


def encode_records(names, records):
    out = bytearray(struct.pack("<I", len(names)))
    for col, cp, text in names:
        raw = text.encode("cp1252")
        out += struct.pack("<hhH", col, cp, len(raw)) + raw
    out += struct.pack("<I", len(records))
    for end, fields in records:
        out += struct.pack("<hI", end, len(fields))
        for col, text, wtype, size in fields:
            raw = text.encode("latin-1")
            out += struct.pack("<hhiI", col, wtype, size, len(raw)) + raw
    return bytes(out)


def expected_export_rows(names, records, comma):
    rows = []
    if names:
        row = [""] * names[-1][0]
        for col, cp, text in names:
            code = "cp850" if cp in (-5, 850) else "cp1252"
            row[col - 1] = text.encode(code).decode("latin-1")
        rows.append([] if row == [""] and not comma else row)
    for end, fields in records:
        ncols = max(fields[-1][0] if fields else 0, end - 1)
        row = [""] * ncols
        supplied = set()
        for col, text, _, _ in fields:
            row[col - 1] = text
            supplied.add(col)
        # An empty line reads as a row without fields.
        if ncols == 0 or (ncols == 1 and row[0] == "" and not (comma and 1 in supplied)):
            row = []
        rows.append(row)
    return rows


IMPORT_ALPHABET = list("abcdefghijklmnopqrstuvwxyzABC0123456789") * 2 + list(" ,\"\t\r\n;'") * 2


def make_import_rows(rng, comma, high):
    # Recognition must see a first line with a delimiter; a comma outside
    # quotes would make a tab-separated file look comma-separated.
    alphabet = IMPORT_ALPHABET if comma else [c for c in IMPORT_ALPHABET if c != ","]
    rows = [["id", "name", "value"]]
    for _ in range(400):
        rows.append([field_text(rng, alphabet, high) for _ in range(rng.choice([0, 1, 2, 3, 5, 8]))])
    return rows


def python_quotes(text, dialect_args):
    s = io.StringIO()
    csv.writer(s, lineterminator="\r\n", **dialect_args).writerow([text, "x"])
    return s.getvalue().startswith('"')


def expected_import(rows, comma, dialect_args):
    records = []
    for row in rows:
        fields = []
        for i, text in enumerate(row):
            if comma and not python_quotes(text, dialect_args):
                text = text.lstrip(" ")
            if text:
                fields.append((i + 1, text))
        if fields:
            records.append(fields)
    return records


def read_dump(path):
    data = open(path, "rb").read()
    pos = 0

    def take(fmt):
        nonlocal pos
        v = struct.unpack_from(fmt, data, pos)
        pos += struct.calcsize(fmt)
        return v

    info_count, nrec = take("<II")
    records = []
    for _ in range(nrec):
        (nf,) = take("<I")
        fields = []
        for _ in range(nf):
            col, n = take("<hI")
            fields.append((col, data[pos:pos + n].decode("latin-1")))
            pos += n
        records.append(fields)
    return info_count, records


def first_difference(got, want):
    for i, (g, w) in enumerate(zip(got, want)):
        if g != w:
            return f"row {i + 1}: got {g!r:.300}, expected {w!r:.300}"
    return f"got {len(got)} rows, expected {len(want)}"


def crlf(data):
    """LF alone becomes CR LF; CR LF stays as it is."""
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def peer_suite_cases(suite, work):
    """(file name, expected records) for each csv-spectrum input."""
    cases = []
    csvs = os.path.join(suite, "csvs")
    for name in sorted(os.listdir(csvs)):
        stem = name[:-len(".csv")]
        raw = open(os.path.join(csvs, name), "rb").read()
        converted = crlf(raw)
        with open(os.path.join(work, "peer_" + name), "wb") as f:
            f.write(converted)
        rows = json.load(open(os.path.join(suite, "json", stem + ".json"), encoding="utf-8"))
        header = raw.replace(b"\r\n", b"\n").split(b"\n", 1)[0].decode("utf-8").split(",")
        want = [[(i + 1, h) for i, h in enumerate(header) if h]]
        for row in rows:
            fields = []
            for i, key in enumerate(header):
                value = row.get(key, "")
                # The same line-end conversion applies inside quoted fields.
                value = crlf(value.encode("utf-8")).decode("latin-1")
                if value:
                    fields.append((i + 1, value))
            if fields:
                want.append(fields)
        cases.append(("peer_" + name, want))
    return cases


def run(args, seed, high):
    rng = random.Random(seed)
    work = tempfile.mkdtemp(prefix="sepatext-interop-")
    cases = []  # (kind, label, files..., expectation)
    cmd = []
    for fmt, comma in (("CSVD", True), ("TSV ", False), ("CSV ", True), ("TSVD", False)):
        names, records = make_export_case(rng, high)
        tag = fmt.strip().lower()
        with open(os.path.join(work, f"rec_{tag}.bin"), "wb") as f:
            f.write(encode_records(names, records))
        cmd += ["export", fmt, f"rec_{tag}.bin", f"out_{tag}.txt"]
        cases.append(("export", fmt, f"out_{tag}.txt", comma,
                      expected_export_rows(names, records, comma)))
    for tag, comma in (("csv", True), ("tsv", False)):
        dialect_args = {} if comma else {"delimiter": "\t"}
        rows = make_import_rows(rng, comma, high)
        with open(os.path.join(work, f"py_{tag}.txt"), "w", encoding="latin-1", newline="") as f:
            csv.writer(f, lineterminator="\r\n", **dialect_args).writerows(rows)
        cmd += ["import", f"py_{tag}.txt", f"dump_{tag}.bin"]
        max_fields = max(max(len(r), 1) for r in rows)
        cases.append(("import", tag, f"dump_{tag}.bin", max_fields,
                      expected_import(rows, comma, dialect_args)))

    peer = []
    if args.peer_suite and os.path.isdir(args.peer_suite):
        peer = peer_suite_cases(args.peer_suite, work)
        for name, _ in peer:
            cmd += ["import", name, name + ".bin"]
    else:
        print(f"peer suite not found at {args.peer_suite}: left out")

    env = dict(os.environ, LC_ALL="C")
    program = os.path.abspath(args.program)
    proc = subprocess.run(args.runner + [program] + cmd, cwd=work, env=env, capture_output=True,
                          text=True, timeout=600)
    first = proc.stdout.splitlines()[0] if proc.stdout else ""
    acp = int(first.split()[1]) if first.startswith("acp ") else 0
    if high and acp in DBCS_CODE_PAGES:
        print(f"ANSI code page {acp} is double-byte: again without bytes above 127")
        shutil.rmtree(work, ignore_errors=True)
        return None
    if proc.returncode != 0:
        print(proc.stdout + proc.stderr)
        print(f"fae_roundtrip failed with {proc.returncode} (work files in {work})")
        return False

    ok = True
    for kind, label, path, arg, want in cases:
        full = os.path.join(work, path)
        if kind == "export":
            dialect_args = {} if arg else {"delimiter": "\t"}
            with open(full, encoding="latin-1", newline="") as f:
                got = list(csv.reader(f, **dialect_args))
            raw = open(full, "rb").read()
            line_ends_ok = raw.endswith(b"\r\n")
            if got != want or not line_ends_ok:
                ok = False
                print(f"export {label!r}: {first_difference(got, want)} (in {full})")
            else:
                print(f"export {label!r}: {len(got)} rows read back by csv")
        else:
            info_count, got = read_dump(full)
            if got != want or info_count != arg:
                ok = False
                print(f"import {label}: {first_difference(got, want)}; "
                      f"{info_count} field infos, expected {arg} (in {work})")
            else:
                print(f"import {label}: {len(got)} records delivered as csv wrote them")
    for name, want in peer:
        _, got = read_dump(os.path.join(work, name + ".bin"))
        if got != want:
            ok = False
            print(f"peer suite {name}: {first_difference(got, want)} (in {work})")
        else:
            print(f"peer suite {name}: {len(got)} records as the suite gives them")
    print(f"acp {acp}, seed {seed}")
    if ok:
        shutil.rmtree(work, ignore_errors=True)
    return ok


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--runner", nargs="*", default=[])
    p.add_argument("--program", required=True)
    p.add_argument("--peer-suite", default=os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "shared", "peer-suites",
        "csv-spectrum"))
    args = p.parse_args()
    seed = int(os.environ.get("SEPATEXT_INTEROP_SEED", "20261222"))
    result = run(args, seed, high=True)
    if result is None:
        result = run(args, seed, high=False)
    return 0 if result else 1


if __name__ == "__main__":
    sys.exit(main())
