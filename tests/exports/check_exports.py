#!/usr/bin/env python3
"""Checks the engine module's export table.

Windows module (PE): every function is exported under its upper-case name
with ordinal 1-14 and under its decorated stdcall name with ordinal 15-28
(alphabetical), both names at one address. Read with the cross objdump -p.

Linux module (ELF): the plain and the upper-case name of every function are
defined dynamic symbols at one address, and the global-heap functions a host
uses to make its format list block are exported too. Read with nm -D.

Usage: check_exports.py pe OBJDUMP MODULE | elf NM MODULE
"""
import re
import subprocess
import sys

# (upper-case name, ordinal, plain name, decorated name, its ordinal); the
# decorated names take 15 to 28 in alphabetical order.
EXPORTS = [
    ("GETFORMATSFAE", 1, "getFormatListFAE", "_getFormatListFAE@12", 19),
    ("RECOGNIZEFAE", 2, "recognizeFileFAE", "_recognizeFileFAE@8", 27),
    ("INITIALIZEFAE", 3, "initializeFAE", "_initializeFAE@16", 22),
    ("OPENFILEFAE", 4, "openFileFAE", "_openFileFAE@12", 23),
    ("OPENFILEMAPFAE", 5, "openFileForMapFAE", "_openFileForMapFAE@8", 24),
    ("GETMAPINFOFAE", 6, "getMapInfoFAE", "_getMapInfoFAE@12", 20),
    ("PUTMAPINFOFAE", 7, "putMapInfoFAE", "_putMapInfoFAE@12", 25),
    ("GETRECORDFAE", 8, "getRecordFAE", "_getRecordFAE@8", 21),
    ("PUTRECORDFAE", 9, "putRecordFAE", "_putRecordFAE@8", 26),
    ("CLOSEFILEFAE", 10, "closeFileFAE", "_closeFileFAE@12", 16),
    ("TERMINATEFAE", 11, "terminateFAE", "_terminateFAE@4", 28),
    ("ABORTFAE", 12, "abortFAE", "_abortFAE@4", 15),
    ("GETFORMATDESCFAE", 13, "getFormatDescFAE", "_getFormatDescFAE@16", 18),
    ("GETDEFAULTFILEFAE", 14, "getDefaultFileFAE", "_getDefaultFileFAE@24", 17),
]

HEAP_FUNCTIONS = ["GlobalAlloc", "GlobalLock", "GlobalUnlock", "GlobalReAlloc", "GlobalSize",
                  "GlobalFree"]


def run(cmd):
    return subprocess.run(cmd, check=True, capture_output=True, text=True).stdout


def check_pe(objdump, module):
    text = run([objdump, "-p", module])
    base_m = re.search(r"^Ordinal Base\s+(\d+)", text, re.M)
    if not base_m:
        return ["no export table found"]
    base = int(base_m.group(1))
    # Export Address Table: "[   i] +base[ ord] rva Export RVA"
    rva = {}
    eat = text.split("Export Address Table -- Ordinal Base", 1)[1].split("[Ordinal/Name Pointer]")[0]
    for m in re.finditer(r"\[\s*(\d+)\]\s+\+base\[\s*(\d+)\]\s+([0-9a-fA-F]+)", eat):
        rva[int(m.group(2))] = int(m.group(3), 16)
    # Name table: "[ i] NAME", i being the ordinal minus the base.
    names = {}
    table = text.split("[Ordinal/Name Pointer] Table", 1)[1]
    for line in table.splitlines()[1:]:
        m = re.match(r"\s*\[\s*(\d+)\]\s+(\S+)\s*$", line)
        if not m:
            break
        names[m.group(2)] = int(m.group(1)) + base

    errors = []
    expected = {}
    for upper, ordinal, _, deco, deco_ordinal in EXPORTS:
        expected[upper] = ordinal
        expected[deco] = deco_ordinal
    for name, ordinal in sorted(expected.items(), key=lambda e: e[1]):
        if name not in names:
            errors.append(f"{name}: not exported")
        elif names[name] != ordinal:
            errors.append(f"{name}: ordinal {names[name]}, expected {ordinal}")
    for name in sorted(set(names) - set(expected)):
        errors.append(f"{name}: exported but not part of the interface")
    if sorted(rva) != list(range(1, 29)):
        errors.append(f"ordinals in the address table: {sorted(rva)}, expected 1 to 28")
    for upper, ordinal, _, deco, deco_ordinal in EXPORTS:
        a, b = rva.get(ordinal), rva.get(deco_ordinal)
        if a is None or b is None or a != b:
            errors.append(f"{upper} (@{ordinal}) and {deco} (@{deco_ordinal}) differ: {a} {b}")
    return errors


def check_elf(nm, module):
    text = run([nm, "-D", "--defined-only", module])
    symbols = {}
    for line in text.splitlines():
        parts = line.split()
        if len(parts) == 3:
            symbols[parts[2]] = (int(parts[0], 16), parts[1])
    errors = []
    for upper, _, plain, _, _ in EXPORTS:
        for name in (upper, plain):
            if name not in symbols:
                errors.append(f"{name}: not exported")
            elif symbols[name][1] not in "TW":
                errors.append(f"{name}: symbol type {symbols[name][1]}, expected a function")
        if upper in symbols and plain in symbols and symbols[upper][0] != symbols[plain][0]:
            errors.append(f"{upper} and {plain} are at different addresses")
    for name in HEAP_FUNCTIONS:
        if name not in symbols:
            errors.append(f"{name}: not exported")
    return errors


def main(argv):
    if len(argv) != 4 or argv[1] not in ("pe", "elf"):
        print(__doc__, file=sys.stderr)
        return 2
    kind, tool, module = argv[1:]
    errors = check_pe(tool, module) if kind == "pe" else check_elf(tool, module)
    for e in errors:
        print(e)
    print(f"{module}: {'FAILED' if errors else 'ok'}")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
