"""The sepatext command on a UTF-8 file with LF line ends beside the same
rows as a DOS file, and beside miller, csvkit and Python's csv module.

    host_bench.py --sepatext PROGRAM --work DIR [--bytes N] [--reps N] [--no-peers]

Writes four files of about N bytes (1 GB by default) into DIR, which the
caller removes afterwards: the same rows as a DOS file (CR LF, code page
850) and as UTF-8 with LF line ends, once all ASCII and once mostly ASCII
with accented letters; some fields are quoted and hold commas and line
breaks (LF, as a spreadsheet writes them). Then it times, best of N runs
each (one run when a run takes long):

  count          sepatext count; mlr count; csvstat --count; csv.reader
  convert        to TSV: sepatext convert; mlr --otsv cat; csvformat -T;
                 csv.writer
  show --head 10 sepatext show --head 10; mlr head -n 10; csvformat into
                 head -n 11; the first 10 rows with csv.reader

sepatext reads the UTF-8 files with --encoding utf-8, the peers read the
UTF-8 files. It prints seconds, MB/s, the peak memory of sepatext, the
ratio of each UTF-8 figure to the DOS file's and the goals: count and
convert within 1.3x of the DOS file for ASCII text and within 2x for text
with accented letters, show --head 10 of the UTF-8 file under 0.1 s. The
outputs of the UTF-8 and the DOS conversions are compared byte for byte.
"""

import argparse
import filecmp
import os
import random
import shutil
import subprocess
import sys
import time

MB = 1e6
LONG_RUN = 20.0  # seconds after which a program is not run again for a better time
TIMEOUT = 1800
GOALS = {("count", "ascii"): 1.3, ("convert", "ascii"): 1.3,
         ("count", "accents"): 2.0, ("convert", "accents"): 2.0}
HEAD_GOAL = 0.1

PYTHON_PEER = r"""
import csv, sys
mode, path = sys.argv[1], sys.argv[2]
with open(path, newline="", encoding="utf-8") as f:
    rows = csv.reader(f)
    if mode == "count":
        print(sum(1 for _ in rows))
    elif mode == "head":
        for i, row in zip(range(10), rows):
            print(row)
    else:
        with open(sys.argv[3], "w", newline="", encoding="utf-8") as out:
            csv.writer(out, delimiter="\t", lineterminator="\n").writerows(rows)
"""

ASCII_WORDS = ("alpha beta gamma delta epsilon strasse koeln mueller baecker cafe naive "
               "senor elan ueber aero lindenallee hauptstrasse nord sued").split()
ACCENT_WORDS = ("alpha beta gamma delta epsilon Straße Köln Müller Bäcker café naïve señor "
                "élan über Ærø Lindenallee Hauptstraße Nord Süd").split()


def block(words, rows, seed):
    """Rows of the shape of a real table: a number, names, a quoted text
    with a comma, an amount, a date, and now and then a quoted note over
    two lines."""
    rnd = random.Random(seed)
    out = ["id,name,city,text,amount,date,note\n"]
    for i in range(1, rows + 1):
        text = " ".join(rnd.choice(words) for _ in range(5))
        note = "" if rnd.random() < 0.9 else '"%s\n%s"' % (rnd.choice(words), rnd.choice(words))
        out.append('%d,%s %s,%s,"%s, %s",%d.%02d,2024-%02d-%02d,%s\n' % (
            i, rnd.choice(words).capitalize(), rnd.choice(words).capitalize(), rnd.choice(words),
            text, rnd.choice(words), rnd.randint(0, 99999), rnd.randint(0, 99), rnd.randint(1, 12),
            rnd.randint(1, 28), note))
    return "".join(out)


def write_files(work, size):
    """The four files: name -> (path, bytes)."""
    files = {}
    for kind, words in (("ascii", ASCII_WORDS), ("accents", ACCENT_WORDS)):
        text = block(words, 50000, 7)
        header, rows = text.split("\n", 1)
        utf8 = rows.encode("utf-8")
        # Rows end with CR LF in the DOS file; a line break inside quotes
        # stays LF there, as a spreadsheet writes it.
        dos = rows_as_dos(rows).encode("cp850")
        times = max(1, int(size // len(utf8)))
        for form, first, data in (("utf8", (header + "\n").encode(), utf8),
                                  ("dos", (header + "\r\n").encode(), dos)):
            path = os.path.join(work, "%s_%s.csv" % (form, kind))
            with open(path, "wb") as f:
                f.write(first)
                for _ in range(times):
                    f.write(data)
            files[(form, kind)] = path
    return files


def rows_as_dos(rows):
    """CR LF for the line ends outside quotes only."""
    out = []
    quoted = False
    for c in rows:
        if c == '"':
            quoted = not quoted
        if c == "\n" and not quoted:
            out.append("\r\n")
        else:
            out.append(c)
    return "".join(out)


def timed(cmd, stdout=subprocess.DEVNULL):
    """Seconds and peak memory (KiB, where GNU time can tell it) of one
    run, or an error text."""
    measure = ["/usr/bin/time", "-f", "peak_kib=%M"] if os.path.exists("/usr/bin/time") else []
    start = time.perf_counter()
    try:
        p = subprocess.Popen(measure + cmd, stdout=stdout, stderr=subprocess.PIPE,
                             stdin=subprocess.DEVNULL)
    except OSError as e:
        return None, None, str(e)
    deadline = start + TIMEOUT
    while True:
        pid, status = os.waitpid(p.pid, os.WNOHANG)
        if pid:
            break
        if time.perf_counter() > deadline:
            p.kill()
            os.waitpid(p.pid, 0)
            return None, None, "no result within %d s" % TIMEOUT
        time.sleep(0.002)
    seconds = time.perf_counter() - start
    err = p.stderr.read().decode("utf-8", "replace").strip().splitlines()
    p.stderr.close()
    peak = None
    if measure and err and err[-1].startswith("peak_kib="):
        peak = int(err.pop()[len("peak_kib="):])
    if os.waitstatus_to_exitcode(status) != 0:
        return None, None, (err or ["exit %d" % status])[-1]
    return seconds, peak, None


def best_of(reps, cmd):
    best = (None, None, None)
    for _ in range(reps):
        seconds, peak, error = timed(cmd)
        if error:
            return None, None, error
        if best[0] is None or seconds < best[0]:
            best = (seconds, peak, None)
        if seconds > LONG_RUN:
            break
    return best


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--sepatext", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--bytes", type=float, default=1e9)
    ap.add_argument("--reps", type=int, default=3)
    ap.add_argument("--no-peers", action="store_true")
    args = ap.parse_args()
    s = os.path.abspath(args.sepatext)
    work = args.work
    out = lambda name: os.path.join(work, name)

    print("cores: %d; files of about %.0f MB each" % (os.cpu_count(), args.bytes / MB))
    files = write_files(work, args.bytes)
    size = {k: os.path.getsize(p) for k, p in files.items()}

    peers = {}
    if not args.no_peers:
        py = out("peer.py")
        with open(py, "w") as f:
            f.write(PYTHON_PEER)
        if shutil.which("mlr"):
            peers["mlr"] = {"count": lambda p: ["mlr", "--icsv", "--ojson", "count", p],
                            "convert": lambda p: ["mlr", "--icsv", "--otsv", "cat", p],
                            "head": lambda p: ["mlr", "--icsv", "--opprint", "head", "-n", "10", p]}
        if shutil.which("csvstat"):
            peers["csvkit"] = {"count": lambda p: ["csvstat", "--count", p],
                               "convert": lambda p: ["csvformat", "-T", p],
                               # csvlook loads the whole table first: the
                               # first rows through csvformat instead.
                               "head": lambda p: ["sh", "-c", 'csvformat "$0" | head -n 11', p]}
        peers["python"] = {"count": lambda p: [sys.executable, py, "count", p],
                           "convert": lambda p: [sys.executable, py, "convert", p, out("py.tsv")],
                           "head": lambda p: [sys.executable, py, "head", p]}

    rows = []  # (task, kind, who, seconds, MB/s, peak KiB, error)
    ratios = {}

    def record(task, kind, who, path, result):
        seconds, peak, error = result
        # A rate says nothing of a command that reads the start alone.
        rate = None if seconds is None or task.startswith("show") else size_of(path) / MB / seconds
        rows.append((task, kind, who, seconds, rate, peak, error))
        return seconds

    def size_of(path):
        return os.path.getsize(path)

    for kind in ("ascii", "accents"):
        dos, utf8 = files[("dos", kind)], files[("utf8", kind)]
        for task in ("count", "convert"):
            if task == "count":
                cmd_dos = [s, "count", dos]
                cmd_utf8 = [s, "count", utf8, "--encoding", "utf-8"]
            else:
                cmd_dos = [s, "convert", dos, out("dos.tsv")]
                cmd_utf8 = [s, "convert", utf8, out("utf8.tsv"), "--encoding", "utf-8"]
            a = record(task, kind, "sepatext, DOS file", dos, best_of(args.reps, cmd_dos))
            b = record(task, kind, "sepatext, UTF-8 LF", utf8, best_of(args.reps, cmd_utf8))
            if a and b:
                ratios[(task, kind)] = b / a
            if task == "convert" and os.path.exists(out("dos.tsv")) and os.path.exists(out("utf8.tsv")):
                if not filecmp.cmp(out("dos.tsv"), out("utf8.tsv"), shallow=False):
                    rows.append((task, kind, "check", None, None, None,
                                 "the UTF-8 file converts to other bytes than the DOS file"))
            for name, p in peers.items():
                record(task, kind, name, utf8, best_of(args.reps if name != "csvkit" else 1,
                                                       p[task](utf8)))
            for f in ("dos.tsv", "utf8.tsv", "py.tsv"):
                if os.path.exists(out(f)):
                    os.remove(out(f))
        record("show --head 10", kind, "sepatext, DOS file", dos,
               best_of(args.reps, [s, "show", dos, "--head", "10"]))
        head = record("show --head 10", kind, "sepatext, UTF-8 LF", utf8,
                      best_of(args.reps, [s, "show", utf8, "--head", "10", "--encoding", "utf-8"]))
        ratios[("head", kind)] = head
        for name, p in peers.items():
            record("show --head 10", kind, name, utf8, best_of(args.reps, p["head"](utf8)))

    print("%-15s %-8s %-20s %9s %9s %10s" % ("task", "text", "program", "seconds", "MB/s", "peak KiB"))
    for task, kind, who, seconds, rate, peak, error in rows:
        if error:
            print("%-15s %-8s %-20s %s" % (task, kind, who, "failed: " + error))
        else:
            print("%-15s %-8s %-20s %9.3f %9s %10s" % (
                task, kind, who, seconds, "-" if rate is None else "%.1f" % rate,
                peak if who.startswith("sepatext") and peak is not None else "-"))
    print()
    missed = []
    for (task, kind), goal in GOALS.items():
        r = ratios.get((task, kind))
        line = "%s, %s text: UTF-8 LF against the DOS file %s (goal %.1fx)" % (
            task, kind, "-" if r is None else "%.2fx" % r, goal)
        print(line)
        if r is None or r > goal:
            missed.append(line)
    for kind in ("ascii", "accents"):
        t = ratios.get(("head", kind))
        line = "show --head 10, %s text, UTF-8 LF: %s (goal under %.1f s)" % (
            kind, "-" if t is None else "%.3f s" % t, HEAD_GOAL)
        print(line)
        if t is None or t >= HEAD_GOAL:
            missed.append(line)
    if any(r[2] == "check" for r in rows):
        missed.append("outputs differ")
    print()
    print("goals not met: " + ("; ".join(missed) if missed else "none"))


if __name__ == "__main__":
    main()
