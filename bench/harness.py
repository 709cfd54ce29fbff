"""Runs the benchmarks and prints the table.

    harness.py --bin DIR --engine LIB [--today LIB] [--rust PROGRAM]
               [--node-modules DIR] --work DIR [--reps N]

DIR holds the bench programs (bench_gencsv, bench_engine_import,
bench_engine_random, bench_engine_export, bench_libcsv, liballocount.so), LIB is the engine
module (libsepatext.so), --today the engine module of the last engine of
one thread only, PROGRAM the Rust csv crate's bench program (bench/rust),
--node-modules the folder npm installed DuckDB and Polars into, and the
data goes into the folder given by --work, which the caller removes
afterwards. Every program is run as a process of its own; each timing is
the best of N runs. MB are 10^6 bytes: of the input file for imports, of
the output file for exports.

The import is also timed on 1, 2, 8 and all the processors this process may
use (taskset, the first of them in order; 8 only where there are more):
the engine with SEPATEXT_THREADS=1 on one processor (its one-thread engine,
forced) and with no setting on the others, the engine of today on one, the
single-threaded peers on one, DuckDB and Polars with one thread on one and
with every thread on all.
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

IMPORT_GOALS = {"rust": 1.3, "libcsv": 2.0, "python": 8.0}
# The engine on this many processors against the Rust crate on one.
CORE_GOALS = {2: 1.3, 8: 1.6}
# One thread against today's engine: no slower, up to the noise of a
# shared machine.
TODAY_ALLOWANCE = 0.95
RANDOM_MEDIAN_GOAL_US = 50.0  # a record by number, or the one before, per call
# The 1 GB file's median per call against the 100 MB file's: no slower, up
# to the noise of a shared machine.
RANDOM_SIZE_ALLOWANCE = 1.25
EXPORT_GOALS = {"rust": 1.3, "libcsv": 2.0, "python": 8.0}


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


def best_of_each(reps, cmds):
    """The best time of up to reps runs of each of cmds (a name: (cmd, env)
    dict; fewer when a run is long), with the other values of the best run.
    Their runs are taken in turn, so that a change in the load of a shared
    machine falls on all of them alike and their ratios hold."""
    best = {}
    for _ in range(reps):
        for name, (cmd, env) in cmds.items():
            prev = best.get(name)
            if prev is not None and ("error" in prev or float(prev["seconds"]) > LONG_RUN):
                continue
            r = run(cmd, env)
            if "error" in r or prev is None or float(r["seconds"]) < float(prev["seconds"]):
                best[name] = r
    return best


def peak_of(reps, cmd, env=None):
    """The highest peak memory of reps runs: one run's peak varies by a few
    hundred KiB with the address-space layout."""
    peak = None
    for _ in range(reps):
        r = run(cmd, env)
        if "error" in r:
            return r
        if peak is None or int(r["peak_kib"]) > int(peak["peak_kib"]):
            peak = r
    return peak


def best_random(reps, cmd):
    """The run of reps with the lowest medians per call, added up."""
    best = None
    for _ in range(reps):
        r = run(cmd)
        if "error" in r:
            return r
        key = float(r["previous_median_us"]) + float(r["at_median_us"])
        if best is None or key < best[0]:
            best = (key, r)
    return best[1]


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


def gen(args, path, columns, size, tab=False):
    cmd = [os.path.join(args.bin, "bench_gencsv"), path, "--columns", str(columns),
           "--bytes", str(size)] + (["--tab"] if tab else [])
    r = subprocess.run(cmd, capture_output=True, text=True, check=True)
    return int(parse_output(r.stdout)["rows"])


def concat(src, dst, times):
    with open(dst, "wb") as out:
        for _ in range(times):
            with open(src, "rb") as f:
                shutil.copyfileobj(f, out, 16 << 20)


def check_import(results):
    """Notes where the readers did not see the same records and fields (each
    compared on what it tells)."""
    notes = []
    ok = {k: v for k, v in results.items() if "error" not in v}
    for key in ("records", "fields", "text_bytes"):
        values = {k: v[key] for k, v in ok.items() if key in v}
        if len(set(values.values())) > 1:
            notes.append(f"{key} differ: " + ", ".join(f"{k} {v}" for k, v in values.items()))
    firsts = {k: v["first_bytes"] for k, v in ok.items() if "first_bytes" in v}
    if len(set(firsts.values())) > 1:
        notes.append("first bytes of the fields differ: "
                     + ", ".join(f"{k} {v}" for k, v in firsts.items()))
    for k, v in ok.items():
        if k.startswith("engine") and v.get("percent") != "100":
            notes.append(f"{k} progress after the last record: {v.get('percent')}%")
    return notes


def processors():
    """The processors this process may use, in order, and the counts the
    import is timed on."""
    cpus = sorted(os.sched_getaffinity(0))
    counts = sorted({c for c in (1, 2, 8, len(cpus)) if c <= len(cpus)})
    return cpus, counts


def on_cpus(cpus, n, cmd):
    """cmd run on the first n processors."""
    return ["taskset", "-c", ",".join(map(str, cpus[:n]))] + cmd


def engine_env(threads):
    """The environment of an engine run: SEPATEXT_THREADS set, or removed."""
    env = dict(os.environ)
    env.pop("SEPATEXT_THREADS", None)
    if threads is not None:
        env["SEPATEXT_THREADS"] = str(threads)
    return env


def utf8_copy(src, dst):
    """The file in UTF-8, for the readers that take nothing else: code page
    850 is one byte a character, so any block boundary is a character's."""
    with open(src, "rb") as f, open(dst, "wb") as out:
        while True:
            block = f.read(16 << 20)
            if not block:
                break
            out.write(block.decode("cp850").encode("utf-8"))


def core_label(n):
    return "1 thread" if n == 1 else f"{n} cores"


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bin", required=True)
    ap.add_argument("--engine", required=True)
    ap.add_argument("--today", help="the engine module of the last engine of one thread only")
    ap.add_argument("--rust", help="the Rust csv crate's bench program (bench-csv-rust)")
    ap.add_argument("--node-modules", help="the folder npm installed DuckDB and Polars into")
    ap.add_argument("--work", required=True)
    ap.add_argument("--reps", type=int, default=3)
    args = ap.parse_args()
    exe = lambda name: os.path.join(args.bin, name)
    data = lambda name: os.path.join(args.work, name)
    python = [sys.executable, os.path.join(HERE, "peer_python.py")]
    engine = os.path.abspath(args.engine)
    started = time.monotonic()

    def tabbed(cmd, tab):
        return cmd + ["--tab"] if tab else cmd

    cpus, counts = processors()
    most = counts[-1]
    one_env = engine_env(1)
    free_env = engine_env(None)
    node_peers = {}
    if args.node_modules:
        node_env = dict(os.environ, NODE_PATH=os.path.abspath(args.node_modules))
        for name, package, script in (("duckdb", "@duckdb/node-api", "peer_duckdb.js"),
                                      ("polars", "nodejs-polars", "peer_polars.js")):
            if os.path.isdir(os.path.join(args.node_modules, package)):
                node_peers[name] = ["node", os.path.join(HERE, script)]

    # Each reader of a file: the command that imports it, and its
    # environment. DuckDB and Polars read the file's UTF-8 copy.
    def import_cmds(path, utf8, columns, tab):
        engine_cmd = [exe("bench_engine_import"), engine, path]
        cmds = {}
        for n in counts:
            cmds[f"engine@{n}"] = (on_cpus(cpus, n, engine_cmd), one_env if n == 1 else free_env)
        if args.today:
            cmds["today"] = (on_cpus(cpus, 1, [exe("bench_engine_import"), args.today, path]),
                             one_env)
        if args.rust:
            cmds["rust"] = (on_cpus(cpus, 1, tabbed([args.rust, "import", path], tab)), None)
        cmds["libcsv"] = (on_cpus(cpus, 1, tabbed([exe("bench_libcsv"), "import", path], tab)),
                          None)
        cmds["python"] = (on_cpus(cpus, 1, tabbed(python + ["import", path], tab)), None)
        if "duckdb" in node_peers:
            duck = tabbed(node_peers["duckdb"] + [utf8, str(columns)], tab)
            cmds["duckdb@1"] = (on_cpus(cpus, 1, duck + ["--threads", "1"]), node_env)
            cmds[f"duckdb@{most}"] = (on_cpus(cpus, most, duck), node_env)
        if "polars" in node_peers:
            polars = tabbed(node_peers["polars"] + [utf8], tab)
            cmds["polars@1"] = (on_cpus(cpus, 1, polars), dict(node_env, POLARS_MAX_THREADS="1"))
            cmds[f"polars@{most}"] = (on_cpus(cpus, most, polars), node_env)
        return cmds

    # Each writer of the export: the command that writes records to out.
    def export_cmds(records, tab, out):
        pool, n = data("pool.csv"), str(records)
        cmds = {"engine": tabbed([exe("bench_engine_export"), engine, pool, n, out("engine")], tab)}
        if args.rust:
            cmds["rust"] = tabbed([args.rust, "export", pool, n, out("rust")], tab)
        if not tab:  # csv_fwrite quotes for commas only
            cmds["libcsv"] = [exe("bench_libcsv"), "export", pool, n, out("libcsv")]
        cmds["python"] = tabbed(python + ["export", pool, n, out("python")], tab)
        return cmds

    print("Generating data ...", flush=True)
    files = [("CSV 10 col", data("mixed10.csv"), 10, False),
             ("CSV 100 col", data("wide100.csv"), 100, False),
             ("TSV 10 col", data("mixed10.tsv"), 10, True),
             ("TSV 100 col", data("wide100.tsv"), 100, True)]
    for _, path, columns, tab in files:
        gen(args, path, columns, SIZE, tab)
    pool_rows = gen(args, data("pool.csv"), 10, POOL)
    gen(args, data("small10.csv"), 10, SMALL)

    # --- import -------------------------------------------------------------
    imports = []
    for label, path, columns, tab in files:
        size = os.path.getsize(path)
        print(f"Import, {label} ({size / MB:.0f} MB) ...", flush=True)
        utf8 = None
        if node_peers:
            base, ext = os.path.splitext(path)
            utf8 = f"{base}.utf8{ext}"
            utf8_copy(path, utf8)
        results = best_of_each(args.reps, import_cmds(path, utf8, columns, tab))
        if utf8:
            os.remove(utf8)
        results["engine"] = results["engine@1"]
        imports.append((label, size, results, check_import(
            {k: v for k, v in results.items() if k != "engine"})))

    # --- peak memory: 10 MB against 1 GB, each in a process of its own -----
    # With one thread, and with no setting on every processor.
    print("Engine peak memory, 10 MB and 1 GB files ...", flush=True)
    concat(data("mixed10.csv"), data("big10.csv"), REPEAT_BIG)
    mems = []
    for n in sorted({1, most}):
        env = one_env if n == 1 else free_env
        mem_cmd = lambda name: on_cpus(cpus, n, [exe("bench_engine_import"), engine, data(name)])
        mems.append((n, peak_of(args.reps, mem_cmd("small10.csv"), env),
                     peak_of(args.reps, mem_cmd("big10.csv"), env)))
    big_size = os.path.getsize(data("big10.csv"))

    # --- records by number: the 100 MB and the 1 GB file ----------------------
    print("Records by number, 100 MB and 1 GB files ...", flush=True)
    randoms = []
    for path in (data("mixed10.csv"), data("big10.csv")):
        randoms.append((os.path.getsize(path),
                        best_random(args.reps, [exe("bench_engine_random"), engine, path])))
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
    exports = []
    for label, tab in (("comma", False), ("tab", True)):
        print(f"Export, {label} mode, {records} records ...", flush=True)
        out = lambda k: data(f"out-{k}.{'tsv' if tab else 'csv'}")
        cmds = export_cmds(records, tab, out)
        results = best_of_each(args.reps, {k: (cmd, None) for k, cmd in cmds.items()})
        notes = []
        # The writers that quote every field write the same bytes; the Rust
        # writer (and any writer in tab mode) quotes only where needed.
        same = [k for k in ("engine", "libcsv", "python")
                if not tab and k in cmds and "error" not in results[k] and os.path.exists(out(k))]
        for k in same[1:]:
            if not filecmp.cmp(out(same[0]), out(k), shallow=False):
                notes.append(f"output of {k} differs from that of {same[0]}")
        if not notes and len(same) == 3:
            notes.append("engine, libcsv and python wrote the same bytes")
        for k in cmds:
            if os.path.exists(out(k)):
                os.remove(out(k))
        exports.append((label, results, notes))

    # --- the table -------------------------------------------------------------
    peers = (["rust"] if args.rust else []) + ["libcsv", "python"]
    unmet = []  # goals not reached, as "what: ratio"

    def goal(what, engine_rate, peer_rate, target):
        if engine_rate is None or peer_rate is None:
            unmet.append(f"{what}: no figure")
        elif engine_rate / peer_rate < target:
            unmet.append(f"{what}: {engine_rate / peer_rate:.2f}x < {target:g}x")

    def header(first):
        return (f"{first:<14}{'engine MB/s':>12}" + "".join(f"{p + ' MB/s':>13}" for p in peers)
                + "".join(f"{'engine/' + p:>15}" for p in peers))

    def table_row(label, rates):
        return (f"{label:<14}{fmt_rate(rates.get('engine')):>12}"
                + "".join(f"{fmt_rate(rates.get(p)) if p in rates else '-':>13}" for p in peers)
                + "".join(f"{fmt_ratio(rates.get('engine'), rates.get(p)):>15}" for p in peers))

    print()
    print("Import: the whole host protocol (engine, one thread) or one pass of the reader "
          "(peers), each on one processor")
    print(header("file"))
    for label, size, results, notes in imports:
        rates = {k: rate(v, size) for k, v in results.items()}
        print(table_row(label, rates))
        for peer, target in IMPORT_GOALS.items():
            if peer in rates:
                goal(f"import {label} vs {peer}", rates["engine"], rates[peer], target)
        e = results["engine"]
        if "error" in e:
            print(f"  engine failed: {e['error']}")
        else:
            print(f"  engine: {e['records']} records, field map {float(e['map_seconds']):.3f} s "
                  f"of {float(e['seconds']):.3f} s")
        for k in peers:
            if k in results and "error" in results[k]:
                print(f"  {k} failed: {results[k]['error']}")
        for n in notes:
            print(f"  check: {n}")

    # --- the import on every core -------------------------------------------
    print()
    print(f"Import on every core (taskset): MB/s of the DOS file; {len(cpus)} processors "
          f"here ({os.cpu_count()} in the machine). The engine's whole protocol, its one "
          "thread forced by SEPATEXT_THREADS=1; today: the last engine of one thread only; "
          "the Rust crate on one processor; DuckDB and Polars on a UTF-8 copy with one thread "
          "and with all")
    columns_all = (["today"] if args.today else []) + [f"engine@{n}" for n in counts]
    columns_all += ["rust"] if args.rust else []
    for name in node_peers:
        columns_all += [f"{name}@1", f"{name}@{most}"]

    def column_title(key):
        if key == "today" or key == "rust":
            return key
        name, _, n = key.partition("@")
        if name == "engine":
            return core_label(int(n))
        return f"{name} {'1' if n == '1' else 'all'}"

    print(f"{'file':<14}" + "".join(f"{column_title(k):>11}" for k in columns_all))
    for label, size, results, _ in imports:
        rates = {k: rate(v, size) for k, v in results.items()}
        print(f"{label:<14}" + "".join(f"{fmt_rate(rates.get(k)):>11}" for k in columns_all))
        ratios = []
        if args.rust:
            ratios += [f"{core_label(n)} {fmt_ratio(rates[f'engine@{n}'], rates['rust']).strip()}"
                       for n in counts]
            for n, target in CORE_GOALS.items():
                if n in counts:
                    goal(f"import {label} on {n} cores vs rust", rates[f"engine@{n}"],
                         rates["rust"], target)
        line = "  engine/rust: " + ", ".join(ratios) if ratios else "  engine"
        if args.today:
            line += f"; 1 thread/today {fmt_ratio(rates['engine@1'], rates['today']).strip()}"
            goal(f"import {label} one thread vs today", rates["engine@1"], rates["today"],
                 TODAY_ALLOWANCE)
        for name in node_peers:
            line += (f"; {core_label(most)}/{name} all "
                     f"{fmt_ratio(rates[f'engine@{most}'], rates[f'{name}@{most}']).strip()}")
        print(line)
        for k in columns_all:
            if "error" in results.get(k, {}):
                print(f"  {k} failed: {results[k]['error']}")

    print()
    print(f"Export: {records} records, MB/s of the output written")
    print(header("mode"))
    for label, results, notes in exports:
        rates = {k: rate(v, int(v["out_bytes"])) if "error" not in v else None
                 for k, v in results.items()}
        print(table_row(label, rates))
        for peer, target in EXPORT_GOALS.items():
            # In tab mode the engine quotes by other rules than the C and
            # Python writers: only the Rust writer's goal is judged there.
            if peer in rates and (label == "comma" or peer == "rust"):
                goal(f"export {label} vs {peer}", rates["engine"], rates[peer], target)
        for k, v in results.items():
            if "error" in v:
                print(f"  {k} failed: {v['error']}")
        for n in notes:
            print(f"  check: {n}")

    print()
    print("Engine peak memory (ru_maxrss of the whole import in a child process, "
          f"highest of {runs(args.reps)})")
    for n, mem_small, mem_big in mems:
        what = core_label(n)
        if "error" in mem_small or "error" in mem_big:
            print(f"  {what}: failed: {mem_small.get('error') or mem_big.get('error')}")
            unmet.append(f"peak memory, {what}: no figure")
            continue
        small_kib, big_kib = int(mem_small["peak_kib"]), int(mem_big["peak_kib"])
        diff = big_kib - small_kib
        print(f"  {what}: {SMALL / MB:.0f} MB file: {small_kib} KiB; {big_size / MB:.0f} MB "
              f"file: {big_kib} KiB; difference {diff:+d} KiB (goal: under 1024 KiB)")
        if diff >= 1024:
            unmet.append(f"peak memory, {what}: {diff:+d} KiB")

    print()
    print("Records by number after the field map: the last record, 10000 steps back from it "
          "(previous), 10000 records at random numbers up to 32767 (at); microseconds per call, "
          f"median / largest, from the run of {runs(args.reps)} with the lowest medians")
    print(f"  {'file':<10}{'records':>10}{'last':>9}{'previous':>18}{'at':>18}{'peak KiB':>10}"
          f"{'import MB/s':>13}")
    medians = []
    for size, r in randoms:
        label = f"{size / MB:.0f} MB"
        if "error" in r:
            print(f"  {label:<10} failed: {r['error']}")
            unmet.append(f"records by number, {label}: no figure")
            continue
        prev = f"{float(r['previous_median_us']):.1f} / {float(r['previous_max_us']):.0f}"
        at = f"{float(r['at_median_us']):.1f} / {float(r['at_max_us']):.0f}"
        print(f"  {label:<10}{r['records']:>10}{float(r['last_us']):>9.0f}{prev:>18}{at:>18}"
              f"{r['peak_kib']:>10}{size / MB / float(r['import_seconds']):>13.1f}")
        for what in ("previous", "at"):
            median = float(r[f"{what}_median_us"])
            if median >= RANDOM_MEDIAN_GOAL_US:
                unmet.append(f"{what}, {label}: median {median:.1f} us")
        medians.append({w: float(r[f"{w}_median_us"]) for w in ("previous", "at")})
    if len(medians) == 2:
        for what in ("previous", "at"):
            small, big = medians[0][what], medians[1][what]
            if big > small * RANDOM_SIZE_ALLOWANCE:
                unmet.append(f"{what}: 1 GB median {big:.1f} us against {small:.1f} us")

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
    goals = ", ".join(f"{t:g}x {p}" for p, t in IMPORT_GOALS.items())
    cores = ", ".join(f"{t:g}x rust on {n} cores" for n, t in CORE_GOALS.items())
    print(f"Goals: import >= {goals} on every file with one thread, >= {cores} (where the "
          f"machine has them: {len(cpus)} processors here), one thread >= {TODAY_ALLOWANCE:g}x "
          "today; export the same in comma mode and "
          f">= {EXPORT_GOALS['rust']:g}x rust in tab mode; peak memory under 1 MiB more for 1 GB; "
          f"records by number under {RANDOM_MEDIAN_GOAL_US:g} us per call (median), the 1 GB "
          f"file within {RANDOM_SIZE_ALLOWANCE:g}x of the 100 MB one")
    if not args.rust:
        print("  (the Rust csv crate's program was not given: its goals are not judged)")
    if not args.today:
        print("  (today's engine was not given: one thread against it is not judged)")
    for n in CORE_GOALS:
        if n not in counts:
            print(f"  (fewer than {n} processors here: the goal on {n} cores is not judged)")
    if not node_peers:
        print("  (neither DuckDB nor Polars is installed: they are left out)")
    print("  all met" if not unmet else "  not met: " + "; ".join(unmet))
    print(f"(run took {time.monotonic() - started:.0f} s; times are the best of {runs(args.reps)})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
