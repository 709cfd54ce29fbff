#!/usr/bin/env python3
"""sepatext agrees with the records the engine delivers: count, show --last,
show --record N and convert's summary, on the table of reading cases
(tests/cases/read_cases.txt) and on generated files with empty rows, rows
of empty fields, leading blanks, quoted line breaks, the DOS end-of-file
mark at the end and inside, and (under code page 932) lead bytes whose
trail byte is a delimiter or a line end.

Usage: see harness.py.
"""
import concurrent.futures
import json
import os
import pathlib
import random
import re
import sys

from harness import Case, main, run, setUpModule, win32  # noqa: F401

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "cases"))
from read_cases import read_cases  # noqa: E402

# Wine starts a program in about half a second: the cases run side by side.
WORKERS = 6


def records(r):
    return [json.loads(line) for line in r.text().splitlines()]


def figure(summary, pattern):
    m = re.search(pattern, summary)
    return int(m.group(1)) if m else 0


class Agreement(Case):
    def check_file(self, src, mode, env=None, expected=None):
        """Runs every command on src; answers a list of disagreements."""
        fmt = ["--from", mode]
        bad = []

        def say(what, got, want):
            if got != want:
                bad.append("%s: %r, the engine delivered %r" % (what, got, want))

        delivered = run("show", src, "--jsonl", "--all", *fmt, env=env)
        if delivered.status != 0:
            return ["show --all failed: %r" % delivered]
        rows = records(delivered)
        say("record numbers", [row["record"] for row in rows], list(range(1, len(rows) + 1)))
        if expected is not None:
            say("the records", [row["values"] for row in rows], expected["values"])
        n = len(rows)

        counted = run("count", src, "--json", *fmt, env=env)
        figures = json.loads(counted.text()) if counted.status == 0 else {}
        say("count", figures.get("records"), n)
        if expected is not None:
            say("rows without data", figures.get("rowsWithoutData"), expected["passed"])
            say("fields with leading blanks dropped",
                figures.get("fieldsWithLeadingBlanksDropped"), expected["blanks"])

        last = run("show", src, "--last", "--jsonl", *fmt, env=env)
        say("show --last", (last.status, records(last)), (0, rows[-1:]))

        for k in sorted({1, (n + 1) // 2, n, n + 1}):
            if k < 1:
                continue
            one = run("show", src, "--record", k, "--jsonl", *fmt, env=env)
            if k <= n:
                say("show --record %d" % k, (one.status, records(one)), (0, [rows[k - 1]]))
            else:
                say("show --record %d" % k, (one.status, "has no record %d" % k in one.err_lines()[0]
                                             if one.err_lines() else False), (1, True))

        out = pathlib.Path(str(src) + ".out.tsv")
        converted = run("convert", src, out, *fmt, env=env)
        summary = converted.text()
        say("convert's records", figure(summary, r": (\d+) records?,"), n)
        say("convert's rows without data", figure(summary, r"(\d+) rows? without data"),
            figures.get("rowsWithoutData"))
        say("convert's fields that lost leading blanks",
            figure(summary, r"(\d+) fields? lost leading blanks"),
            figures.get("fieldsWithLeadingBlanksDropped"))
        back = run("show", out, "--jsonl", "--all", "--from", "tsv", env=env)
        say("the records converted", [row["values"] for row in records(back)],
            [row["values"] for row in rows])
        return bad

    def run_all(self, jobs):
        """jobs: (name, path, mode, env, expected); every disagreement fails."""
        with concurrent.futures.ThreadPoolExecutor(WORKERS) as pool:
            results = list(pool.map(lambda j: (j[0], self.check_file(*j[1:])), jobs))
        for name, bad in results:
            with self.subTest(name):
                self.assertEqual(bad, [])

    def test_the_table_of_cases(self):
        jobs = []
        for i, c in enumerate(read_cases()):
            src = self.file("case%02d.%s" % (i, "csv" if c.comma else "tsv"), c.data)
            values = [{str(n): text.decode("latin-1") for n, text in row} for row in c.rows]
            expected = {"values": values, "passed": c.passed, "blanks": c.blanks}
            jobs.append((c.name, src, "csv" if c.comma else "tsv", None, expected))
        self.run_all(jobs)

    def test_generated_files(self):
        jobs = []
        for seed in range(4):
            for mode in ("csv", "tsv"):
                src = self.file("gen%d.%s" % (seed, mode), generated(seed, mode == "csv"))
                jobs.append(("seed %d, %s" % (seed, mode), src, mode, None, None))
        self.run_all(jobs)

    def test_lead_bytes_under_932(self):
        env = {"LC_ALL": "ja_JP.UTF-8"}
        jobs = []
        for seed in range(2):
            for mode in ("csv", "tsv"):
                src = self.file("sjis%d.%s" % (seed, mode), generated(seed, mode == "csv", True))
                jobs.append(("seed %d, %s, code page 932" % (seed, mode), src, mode, env, None))
        self.run_all(jobs)


def generated(seed, comma, lead_bytes=False):
    """Rows of every shape the rules treat apart, mixed at random."""
    rnd = random.Random(seed)
    d = b"," if comma else b"\t"
    pieces = [b"h1" + d + b"h2" + d + b"h3\r\n"]
    for _ in range(300):
        shape = rnd.randrange(10)
        if shape == 0:
            pieces.append(b"\r\n")                      # an empty row
        elif shape == 1:
            pieces.append(d * rnd.randrange(1, 4) + b"\r\n")  # a row of empty fields
        elif shape == 2:
            pieces.append(b"  x" + d + b" y" + d + b"z  \r\n")  # leading blanks
        elif shape == 3:
            pieces.append(b'"multi\r\nline"' + d + b'"a\nb"' + d + b"c\r\n")
        elif shape == 4:
            pieces.append(b"\x1a" + d + b"mark\r\n")   # the mark inside the file
        elif shape == 5:
            pieces.append(b"\x1a\r\n")
        elif shape == 6 and lead_bytes:
            # Shift-JIS characters whose trail byte is a delimiter, a quote
            # or a line end in a single-byte code page.
            pieces.append(b"\x82," + d + b"\x81\t\x83\r" + d + b'\x88"x\r\n')
        elif shape == 7:
            pieces.append(b'"q""uote"' + d + b"plain" + d + b'tail"x\r\n')
        else:
            pieces.append(b"v%d" % rnd.randrange(1000) + d + b"w" + d + b"x\r\n")
    # The end of the file: the mark alone, a last row without line end, or
    # a plain end.
    pieces.append([b"\x1a", b"last" + d + b"row", b""][seed % 3])
    return b"".join(pieces)


if __name__ == "__main__":
    main()
