"""Runs the benchmarks and prints the table.

    harness.py --bin DIR --engine LIB --work DIR [--reps N]

DIR holds the bench programs (bench_gencsv, bench_engine_import,
bench_engine_export, bench_libcsv, liballocount.so), LIB is the engine
module (libsepatext.so), and the data goes into the folder given by --work,
which the caller removes afterwards. Every program is run as a process of
its own; each timing is the best of N runs. MB are 10^6 bytes: of the input
file for imports, of the output file for exports.
"""

import argparse
import filecmp
import os
import shlex
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
MB = 1e6
SIZE = 100 * 1000 * 1000  # bytes of each timed file
SMALL = 10 * 1000 * 1000  # the small file of the memory check
REPEAT_BIG = 10  # the large file of the memory check: the 10-column file this often
POOL = 2 * 1000 * 1000  # bytes of the rows the exports write over and over
LONG_RUN = 15.0  # seconds after which a program is not run again for a better time
TIMEOUT = 900

IMPORT_GOALS = {"libcsv": 2.0, "python": 8.0}
EXPORT_GOALS = {"libcsv": 2.0, "python": 8.0}


def parse_output(text):
    """The key=value pairs of a program's output lines, later lines winning."""
    out = {}
    for line in text.splitlines():
        if "=" not in line:
            continue
        try:
            items = shlex.split(line)
        except ValueError:
            items = line.split()
        for item in items:
            key, _, value = item.partition("=")
            out[key] = value
    return out


def run(cmd, env=None):
    """Runs cmd; returns its key=value result, or one with an 'error' key."""
    try:
        p = subprocess.run(cmd, capture_output=True, text=True, timeout=TIMEOUT, env=env)
    except subprocess.TimeoutExpired:
        return {"error": f"no result within {TIMEOUT} s"}
    result = parse_output(p.stdout)
    if p.returncode != 0 or "seconds" not in result:
        if "error" in result:
            what = result["error"]
            if "status" in result:
                what += f" returned {result['status']}"
            if "reason" in result:
                what += f" ({result['reason']})"
        else:
            tail = (p.stderr or p.stdout).strip().splitlines()[-1:] or [""]
            what = f"exit {p.returncode} {tail[0]}".strip()
        return {"error": what}
    return result


def best_of(reps, cmd):
    """Best time of up to reps runs (fewer when a run is long), with the
    other values of the best run."""
    best = None
    for _ in range(reps):
        r = run(cmd)
        if "error" in r:
            return r
        if best is None or float(r["seconds"]) < float(best["seconds"]):
            best = r
        if float(r["seconds"]) > LONG_RUN:
            break
    return best


def peak_of(reps, cmd):
    """The highest peak memory of reps runs: one run's peak varies by a few
    hundred KiB with the address-space layout."""
    peak = None
    for _ in range(reps):
        r = run(cmd)
        if "error" in r:
            return r
        if peak is None or int(r["peak_kib"]) > int(peak["peak_kib"]):
            peak = r
    return peak


def runs(n):
    return f"{n} run" if n == 1 else f"{n} runs"


def rate(result, size):
    if "error" in result:
        return None
    return size / MB / float(result["seconds"])


def fmt_rate(v):
    return "failed" if v is None else f"{v:8.1f}"


def fmt_ratio(a, b):
    return "-" if a is None or b is None else f"{a / b:6.2f}x"


def gen(args, path, columns, size):
    r = subprocess.run([os.path.join(args.bin, "bench_gencsv"), path, "--columns", str(columns),
                        "--bytes", str(size)], capture_output=True, text=True, check=True)
    return int(parse_output(r.stdout)["rows"])


def concat(src, dst, times):
    with open(dst, "wb") as out:
        for _ in range(times):
            with open(src, "rb") as f:
                shutil.copyfileobj(f, out, 16 << 20)


def check_import(results):
    """Notes where the three readers did not see the same fields."""
    notes = []
    ok = {k: v for k, v in results.items() if "error" not in v}
    for key in ("records", "fields", "text_bytes"):
        values = {k: v.get(key) for k, v in ok.items()}
        if len(set(values.values())) > 1:
            notes.append(f"{key} differ: " + ", ".join(f"{k} {v}" for k, v in values.items()))
    if "engine" in ok and "libcsv" in ok and ok["engine"]["first_bytes"] != ok["libcsv"]["first_bytes"]:
        notes.append("first bytes of the fields differ between engine and libcsv")
    if "engine" in ok and ok["engine"].get("percent") != "100":
        notes.append(f"engine progress after the last record: {ok['engine'].get('percent')}%")
    return notes


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bin", required=True)
    ap.add_argument("--engine", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--reps", type=int, default=3)
    args = ap.parse_args()
    exe = lambda name: os.path.join(args.bin, name)
    data = lambda name: os.path.join(args.work, name)
    python = [sys.executable, os.path.join(HERE, "peer_python.py")]
    engine = os.path.abspath(args.engine)
    started = time.monotonic()

    print("Generating data ...", flush=True)
    files = [("10 columns", data("mixed10.csv"), 10), ("100 columns", data("wide100.csv"), 100)]
    for _, path, columns in files:
        gen(args, path, columns, SIZE)
    pool_rows = gen(args, data("pool.csv"), 10, POOL)
    gen(args, data("small10.csv"), 10, SMALL)

    # --- import -------------------------------------------------------------
    imports = []
    for label, path, _ in files:
        size = os.path.getsize(path)
        print(f"Import, {label} ({size / MB:.0f} MB) ...", flush=True)
        results = {
            "engine": best_of(args.reps, [exe("bench_engine_import"), engine, path]),
            "libcsv": best_of(args.reps, [exe("bench_libcsv"), "import", path]),
            "python": best_of(args.reps, python + ["import", path]),
        }
        imports.append((label, size, results, check_import(results)))

    # --- peak memory: 10 MB against 1 GB, each in a process of its own -----
    print("Engine peak memory, 10 MB and 1 GB files ...", flush=True)
    concat(data("mixed10.csv"), data("big10.csv"), REPEAT_BIG)
    mem_small = peak_of(args.reps, [exe("bench_engine_import"), engine, data("small10.csv")])
    mem_big = peak_of(args.reps, [exe("bench_engine_import"), engine, data("big10.csv")])
    big_size = os.path.getsize(data("big10.csv"))
    os.remove(data("big10.csv"))

    # --- allocation calls, counted by a preloaded library ------------------
    counted = dict(os.environ, LD_PRELOAD=exe("liballocount.so"))
    alloc_import = run([exe("bench_engine_import"), engine, data("small10.csv")], env=counted)
    alloc_records = 5 * pool_rows
    alloc_export = run([exe("bench_engine_export"), engine, data("pool.csv"), str(alloc_records),
                        data("counted.csv")], env=counted)
    if os.path.exists(data("counted.csv")):
        os.remove(data("counted.csv"))

    # --- export ---------------------------------------------------------------
    # As many records as make about SIZE bytes, measured on one pass over the
    # pool.
    probe = run([exe("bench_libcsv"), "export", data("pool.csv"), str(pool_rows), data("out.csv")])
    os.remove(data("out.csv"))
    per_pass = int(probe["out_bytes"])
    records = max(pool_rows, round(SIZE * pool_rows / per_pass))
    print(f"Export, {records} records ...", flush=True)
    outputs = {k: data(f"out-{k}.csv") for k in ("engine", "libcsv", "python")}
    exports = {
        "engine": best_of(args.reps, [exe("bench_engine_export"), engine, data("pool.csv"),
                                      str(records), outputs["engine"]]),
        "libcsv": best_of(args.reps, [exe("bench_libcsv"), "export", data("pool.csv"),
                                      str(records), outputs["libcsv"]]),
        "python": best_of(args.reps, python + ["export", data("pool.csv"), str(records),
                                               outputs["python"]]),
    }
    export_notes = []
    present = [k for k in outputs if "error" not in exports[k] and os.path.exists(outputs[k])]
    for k in present[1:]:
        if not filecmp.cmp(outputs[present[0]], outputs[k], shallow=False):
            export_notes.append(f"output of {k} differs from that of {present[0]}")
    export_size = max((int(exports[k]["out_bytes"]) for k in present), default=0)
    for path in outputs.values():
        if os.path.exists(path):
            os.remove(path)

    # --- the table -------------------------------------------------------------
    print()
    print("Import: the whole host protocol (engine) or one pass of the reader (peers)")
    print(f"{'file':<14}{'engine MB/s':>12}{'libcsv MB/s':>13}{'python MB/s':>13}"
          f"{'engine/libcsv':>15}{'engine/python':>15}")
    unmet = []  # goals not reached, as "what: ratio"

    def goal(what, engine_rate, peer_rate, target):
        if engine_rate is None or peer_rate is None:
            unmet.append(f"{what}: no figure")
        elif engine_rate / peer_rate < target:
            unmet.append(f"{what}: {engine_rate / peer_rate:.2f}x < {target:g}x")

    for label, size, results, notes in imports:
        rates = {k: rate(v, size) for k, v in results.items()}
        print(f"{label:<14}{fmt_rate(rates['engine']):>12}{fmt_rate(rates['libcsv']):>13}"
              f"{fmt_rate(rates['python']):>13}{fmt_ratio(rates['engine'], rates['libcsv']):>15}"
              f"{fmt_ratio(rates['engine'], rates['python']):>15}")
        for peer, target in IMPORT_GOALS.items():
            goal(f"import {label} vs {peer}", rates["engine"], rates[peer], target)
        e = results["engine"]
        if "error" in e:
            print(f"  engine failed: {e['error']}")
        else:
            print(f"  engine: {e['records']} records, field map {float(e['map_seconds']):.3f} s "
                  f"of {float(e['seconds']):.3f} s")
        for k in ("libcsv", "python"):
            if "error" in results[k]:
                print(f"  {k} failed: {results[k]['error']}")
        for n in notes:
            print(f"  check: {n}")

    print()
    print(f"Export: {records} records, {export_size / MB:.1f} MB written")
    rates = {k: rate(v, int(v["out_bytes"])) if "error" not in v else None
             for k, v in exports.items()}
    print(f"{'':<14}{'engine MB/s':>12}{'libcsv MB/s':>13}{'python MB/s':>13}"
          f"{'engine/libcsv':>15}{'engine/python':>15}")
    print(f"{'10 columns':<14}{fmt_rate(rates['engine']):>12}{fmt_rate(rates['libcsv']):>13}"
          f"{fmt_rate(rates['python']):>13}{fmt_ratio(rates['engine'], rates['libcsv']):>15}"
          f"{fmt_ratio(rates['engine'], rates['python']):>15}")
    for peer, target in EXPORT_GOALS.items():
        goal(f"export vs {peer}", rates["engine"], rates[peer], target)
    for k, v in exports.items():
        if "error" in v:
            print(f"  {k} failed: {v['error']}")
    for n in export_notes:
        print(f"  check: {n}")
    if not export_notes and len(present) == 3:
        print("  check: the three outputs are byte for byte the same")

    print()
    print("Engine peak memory (ru_maxrss of the whole import in a child process, "
          f"highest of {runs(args.reps)})")
    if "error" in mem_small or "error" in mem_big:
        print(f"  failed: {mem_small.get('error') or mem_big.get('error')}")
        unmet.append("peak memory: no figure")
    else:
        small_kib, big_kib = int(mem_small["peak_kib"]), int(mem_big["peak_kib"])
        diff = big_kib - small_kib
        print(f"  {SMALL / MB:.0f} MB file: {small_kib} KiB; {big_size / MB:.0f} MB file: "
              f"{big_kib} KiB; difference {diff:+d} KiB (goal: under 1024 KiB)")
        if diff >= 1024:
            unmet.append(f"peak memory: {diff:+d} KiB")

    print()
    print("Engine allocation calls (malloc, calloc, realloc and aligned forms)")
    if "error" in alloc_import:
        print(f"  import failed: {alloc_import['error']}")
    elif "allocs_total" not in alloc_import:
        print("  import: the counting library was not loaded")
    else:
        print(f"  import of the {SMALL / MB:.0f} MB file ({alloc_import['records']} records): "
              f"{alloc_import['allocs_total']} in all, {alloc_import['allocs_map']} from "
              f"initializeFAE to the end of the field map, {alloc_import['allocs_records']} "
              "from openFileFAE to the last record")
    if "error" in alloc_export:
        print(f"  export failed: {alloc_export['error']}")
    elif "allocs_total" not in alloc_export:
        print("  export: the counting library was not loaded")
    else:
        print(f"  export of {alloc_records} records: {alloc_export['allocs_total']} in all "
              f"(initializeFAE to terminateFAE), {alloc_export['allocs_records']} while the "
              "records were put")

    print()
    print("Goals: import >= 2x libcsv and >= 8x python on both files, export >= 2x libcsv "
          "and >= 8x python, peak memory under 1 MiB more for 1 GB")
    print("  all met" if not unmet else "  not met: " + "; ".join(unmet))
    print(f"(run took {time.monotonic() - started:.0f} s; times are the best of {runs(args.reps)})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
