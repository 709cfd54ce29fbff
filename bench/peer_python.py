"""The Python side of the benchmarks: the standard csv module.

    peer_python.py import FILE [--tab]
    peer_python.py export POOL RECORDS OUT [--tab]

import reads FILE with csv.reader (newline='', every field touched: its
length is added up and empty ones are told apart). export writes the same
header row and records as bench_engine_export with csv.writer, every field
quoted, lines ended by CR LF; with --tab the fields are TAB-separated (and
written quoted only where needed). Text is decoded and encoded as Latin-1, which
keeps every byte as it is. Each prints one line of key=value pairs in the
form of the engine programs.
"""

import csv
import os
import sys
import time


def run_import(path, tab):
    records = fields = text_bytes = 0
    start = time.perf_counter()
    with open(path, newline="", encoding="latin-1") as f:
        for row in csv.reader(f, delimiter="\t" if tab else ","):
            records += 1
            fields += len(row) - row.count("")
            text_bytes += sum(map(len, row))
    seconds = time.perf_counter() - start
    print(f"seconds={seconds:.6f} records={records} fields={fields} "
          f"text_bytes={text_bytes}")


def column_name(n):
    return f"Spalte {n}"


def run_export(pool_path, records, out, tab):
    with open(pool_path, newline="", encoding="latin-1") as f:
        rows = list(csv.reader(f))
    names = [column_name(n) for n in range(1, len(rows[0]) + 1)]
    start = time.perf_counter()
    with open(out, "w", newline="", encoding="latin-1") as f:
        if tab:
            writer = csv.writer(f, delimiter="\t", quoting=csv.QUOTE_MINIMAL,
                                lineterminator="\r\n")
        else:
            writer = csv.writer(f, quoting=csv.QUOTE_ALL, lineterminator="\r\n")
        writer.writerow(names)
        count = len(rows)
        for n in range(records):
            writer.writerow(rows[n % count])
    seconds = time.perf_counter() - start
    print(f"seconds={seconds:.6f} records={records} "
          f"out_bytes={os.path.getsize(out)}")


def main(argv):
    tab = "--tab" in argv[1:]
    argv = [a for a in argv if a != "--tab"]
    if len(argv) == 3 and argv[1] == "import":
        run_import(argv[2], tab)
    elif len(argv) == 5 and argv[1] == "export":
        run_export(argv[2], int(argv[3]), argv[4], tab)
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
