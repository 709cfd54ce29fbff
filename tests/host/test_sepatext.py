#!/usr/bin/env python3
"""The sepatext command, tested through the built program.

Runs sepatext (for the Windows build under wine, through --runner) on the
bundled examples and on small fixtures, and checks its output, its files and
its exit status: 0 success, 1 failure, 2 usage error. Every failure must
reach the person as one line on standard error.

Usage: see harness.py.
"""
import json
import os
import shutil
import subprocess

from harness import (EXAMPLE_CSV, EXAMPLE_TSV, OPTS, Case, dos, example, main, plain, prefix,
                     run, run_on_terminal, setUpModule, win32)  # noqa: F401


class CommandLine(Case):
    def test_help_for_the_command_and_each_subcommand(self):
        r = run("--help")
        self.assertEqual(r.status, 0, r)
        self.assertIn("Usage: sepatext COMMAND", r.text())
        for command in ["formats", "recognize", "show", "count", "convert"]:
            r = run(command, "--help")
            self.assertEqual(r.status, 0, r)
            self.assertTrue(r.text().startswith("Usage: sepatext " + command), r)
            self.assertEqual(r.err, b"")
        r = run("help", "show")
        self.assertEqual(r.status, 0, r)
        self.assertIn("--jsonl", r.text())

    def test_version_comes_from_the_module(self):
        r = run("--version")
        self.assertEqual(r.status, 0, r)
        self.assertTrue(r.text().startswith("sepatext 8.5 (engine module "), r)

    def test_usage_errors_exit_with_2(self):
        cases = [
            [],
            ["frobnicate"],
            ["--frob"],
            ["formats", "extra"],
            ["formats", "--bogus"],
            ["recognize"],
            ["show"],
            ["show", "a.csv", "b.csv"],
            ["show", "a.csv", "--head", "abc"],
            ["show", "a.csv", "--head"],
            ["show", "a.csv", "--record", "0"],
            ["show", "a.csv", "--width", "0"],
            ["show", "a.csv", "--tail", "2", "--last"],
            ["show", "a.csv", "--select", "3-1"],
            ["convert", "a.csv", "b.tsv", "--eol", "cr"],
            ["convert", "a.csv", "b.tsv", "--out-encoding", "no-such-encoding"],
            ["count", "a.csv", "--encoding", "ebcdic-none"],
            ["count", "a.csv", "--from", "xml"],
            ["show", "a.csv", "--json", "--jsonl"],
            ["show", "a.csv", "--head", "1", "--last"],
            ["show", "a.csv", "--names=yes"],
            ["convert", "a.csv"],
            ["convert", "a.csv", "b.tsv", "--to", "xml"],
        ]
        for args in cases:
            with self.subTest(args=args):
                r = run(*args)
                self.assertEqual(r.status, 2, r)
                self.assertEqual(len(r.err_lines()), 1, r)
                self.assertIn("sepatext", r.err_lines()[0])
                self.assertEqual(r.out, b"")

    def test_a_module_that_cannot_be_loaded(self):
        missing = self.dir / "nothere.fae"
        r = run("formats", "--module", missing)
        self.assertFailure(r, "cannot load the engine module", "nothere.fae")


class Formats(Case):
    def test_catalogue_as_an_aligned_table(self):
        r = run("formats")
        self.assertEqual(r.status, 0, r)
        lines = r.text().splitlines()
        self.assertEqual(len(lines), 4, r)
        header, rule, csv, tsv = lines
        for line, values in [
            (csv, ["CSVD", "*.CSV;*.TXT", "CSV", "Kommagetrennte Werte (DOS)",
                   "DOS-Datendatei mit kommagetrennten Werten (CSV)"]),
            (tsv, ["TSVD", "*.TXT;*.TSV", "TXT", "Tabulatorgetrennte Werte (DOS)",
                   "DOS-Datendatei mit tabulatorgetrennten Werten (TSV)"]),
        ]:
            for column, value in zip(["Code", "Patterns", "Extension", "Name", "Description"], values):
                # Each value starts in its column.
                self.assertEqual(line.find(value, header.find(column)), header.find(column), line)
        self.assertTrue(set(rule) <= {"-", " "})


class Recognize(Case):
    def test_each_form_and_each_reason(self):
        good = {
            "comma.csv": (b"a,b\r\nc,d\r\n", "comma-separated (CSV)"),
            "tab.tsv": (b"a\tb\r\nc\td\r\n", "tab-separated (TSV)"),
            "lines.txt": (b"eins\r\nzwei\r\ndrei\r\n", "plain lines"),
        }
        bad = {
            "unix.csv": (b"a,b\nc,d\n", "lines end with LF alone"),
            "binary.dat": (b"a,b\r\n\x00\x01\x02\x03 and more\r\n", "control byte 0x00 at offset 5"),
            "eof.csv": (b"a,b\r\n\x1a,b\r\nc,d\r\n", "control byte 0x1A at offset 5"),
            "short.csv": (b"a,b", "too short (3 bytes)"),
            "line.csv": (b'"Name","Ort"\r\n', "first line end (CR) is in its last 4 bytes"),
            "empty.csv": (b"", "the file is empty"),
        }
        for name, (data, _) in {**good, **bad}.items():
            self.file(name, data)
        (self.dir / "folder").mkdir()
        names = list(good) + list(bad) + ["missing.csv", "folder"]
        r = run("recognize", *names, cwd=self.dir)
        self.assertEqual(r.status, 1, r)
        answers = dict(line.split(": ", 1) for line in r.text().splitlines())
        self.assertEqual(sorted(answers), sorted(good), r)
        for name, (_, answer) in good.items():
            self.assertIn(answer, answers[name])
        lines = r.err_lines()
        self.assertEqual(len(lines), len(bad) + 2, r)
        for name, (_, reason) in bad.items():
            line = [l for l in lines if ("sepatext: %s: " % name) in l]
            self.assertEqual(len(line), 1, (name, lines))
            for part in ["not delimited text", "NOT_RECOGNIZED 405", "reported by delimfae line", reason]:
                self.assertIn(part, line[0])
        missing = [l for l in lines if "missing.csv" in l][0]
        self.assertIn("cannot read missing.csv: no such file or path (fnfErr -43, reported by delimfae line", missing)
        folder = [l for l in lines if "folder" in l][0]
        self.assertIn("cannot read folder: ", folder)
        self.assertIn("it is a directory", folder)
        self.assertIn("reported by delimfae line", folder)

    def test_all_recognized_is_success(self):
        r = run("recognize", example(EXAMPLE_CSV), example(EXAMPLE_TSV))
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.err, b"")
        self.assertEqual(len(r.text().splitlines()), 2)


ADRESSEN = [
    ["Jürgen Müller", "Hauptstraße 12", "1,82 m", "Stammkunde, zahlt bar"],
    ["Anna Bäcker", "Königsallee 3", "1,65 m", "Lieferung bitte\r\nan der Hintertür abgeben"],
    ["Özlem Kaya", "Schloßweg 7a", "1,70 m", 'sagt immer "Grüß Gott"'],
]
ADRESSEN_NAMES = ["Name", "Straße", "Größe", "Bemerkung"]


class Show(Case):
    def test_table_with_names(self):
        r = run("show", example(EXAMPLE_CSV), "--names", "--map")
        self.assertEqual(r.status, 0, r)
        text = r.text()
        self.assertIn("comma-separated, 4 fields, names from the first row", text)
        lines = text.splitlines()
        for number, name in enumerate(ADRESSEN_NAMES, 1):
            self.assertIn("    %d  %s" % (number, name), lines)
        head = [l for l in lines if l.startswith("Record")][0]
        row1 = [l for l in lines if l.lstrip().startswith("1  Jürgen")][0]
        row2 = [l for l in lines if l.lstrip().startswith("2  Anna")][0]
        # Columns line up (one character per column in UTF-8 text).
        self.assertEqual(head.index("Straße"), row1.index("Hauptstraße 12"))
        self.assertEqual(head.index("Bemerkung"), row2.index("Lieferung bitte\\r\\nan"))
        self.assertIn('sagt immer "Grüß Gott"', text)

    def test_generated_names_without_the_names_option(self):
        r = run("show", example(EXAMPLE_CSV), "--jsonl")
        self.assertEqual(r.status, 0, r)
        records = [json.loads(l) for l in r.text().splitlines()]
        self.assertEqual(len(records), 4)  # the row of names is a record now
        self.assertEqual(records[0]["values"]["2"], "Straße")
        r = run("show", example(EXAMPLE_CSV), "--json", "--head", "0")
        doc = json.loads(r.text())
        self.assertEqual([f["name"] for f in doc["fields"]], ["Feld 1", "Feld 2", "Feld 3", "Feld 4"])
        self.assertEqual(doc["records"], [])

    def test_json_holds_the_map_and_the_records(self):
        r = run("show", example(EXAMPLE_CSV), "--names", "--json")
        self.assertEqual(r.status, 0, r)
        doc = json.loads(r.text())
        self.assertEqual(doc["format"], "csv")
        self.assertTrue(doc["namesInFirstRow"])
        self.assertEqual(doc["fields"], [{"number": i, "name": n} for i, n in enumerate(ADRESSEN_NAMES, 1)])
        # With names the values are keyed by them.
        self.assertEqual(
            doc["records"],
            [{"record": i, "values": dict(zip(ADRESSEN_NAMES, row))}
             for i, row in enumerate(ADRESSEN, 1)])

    def test_record_selection(self):
        csv = example(EXAMPLE_CSV)
        for args, expected in [
            (["--head", "2"], [(1, ADRESSEN[0]), (2, ADRESSEN[1])]),
            (["--record", "3"], [(3, ADRESSEN[2])]),
            (["--last"], [(3, ADRESSEN[2])]),
        ]:
            with self.subTest(args=args):
                r = run("show", csv, "--names", "--jsonl", *args)
                self.assertEqual(r.status, 0, r)
                got = [json.loads(l) for l in r.text().splitlines()]
                self.assertEqual(got, [{"record": n, "values": dict(zip(ADRESSEN_NAMES, row))}
                                       for n, row in expected])
        r = run("show", csv, "--names", "--record", "9")
        self.assertFailure(r, "has no record 9")

    def test_record_selection_counts_records_not_lines(self):
        # One record per line, and the same records with empty lines and a
        # line of empty fields between them: numbers address records alike.
        for name, data in [("lines.csv", "Kunde,Ort\nA,1\nB,2\nC,3\n"),
                           ("gaps.csv", "Kunde,Ort\n\nA,1\n,\nB,2\n\n\nC,3\n")]:
            f = self.file(name, dos(data))
            for args, expected in [(["--record", "2"], [(2, {"Kunde": "B", "Ort": "2"})]),
                                   (["--last"], [(3, {"Kunde": "C", "Ort": "3"})]),
                                   (["--record", "4"], None)]:
                with self.subTest(name=name, args=args):
                    r = run("show", f, "--names", "--jsonl", *args)
                    if expected is None:
                        self.assertFailure(r, "has no record 4")
                        continue
                    self.assertEqual(r.status, 0, r)
                    self.assertEqual([json.loads(l) for l in r.text().splitlines()],
                                     [{"record": n, "values": v} for n, v in expected])

    def test_raw_keeps_the_bytes(self):
        r = run("show", example(EXAMPLE_CSV), "--names", "--raw")
        self.assertEqual(r.status, 0, r)
        self.assertIn("Hauptstraße 12".encode("cp850"), r.out)
        self.assertNotIn("ß".encode("utf-8"), r.out)
        r = run("show", example(EXAMPLE_CSV), "--names", "--raw", "--json")
        doc = json.loads(r.out.decode("ascii"))
        self.assertEqual(doc["fields"][1]["name"].encode("latin-1"), "Straße".encode("cp850"))
        self.assertEqual(doc["records"][0]["values"]["Name"].encode("latin-1"), "Jürgen Müller".encode("cp850"))

    def test_tab_separated_with_a_quoted_tab(self):
        r = run("show", example(EXAMPLE_TSV), "--names", "--json")
        self.assertEqual(r.status, 0, r)
        doc = json.loads(r.text())
        self.assertEqual(doc["format"], "tsv")
        self.assertEqual(doc["fields"][3]["name"], "Maße")
        self.assertEqual(doc["records"][2]["values"]["Bezeichnung"], "Hammer\t(500 g)")
        self.assertEqual(doc["records"][0]["values"]["Maße"], "20 × 3 cm")

    def test_empty_fields_are_left_out_and_long_cells_cut(self):
        f = self.file("gaps.csv", dos("a,,c\n,," + "x" * 100 + "\n"))
        r = run("show", f, "--jsonl")
        self.assertEqual([json.loads(l)["values"] for l in r.text().splitlines()],
                         [{"1": "a", "3": "c"}, {"3": "x" * 100}])
        r = run("show", f)
        self.assertIn("x" * 37 + "...", r.text())
        self.assertNotIn("x" * 41, r.text())

    def test_failures(self):
        self.file("unix.csv", b"a,b\nc,d\n")
        r = run("show", "unix.csv", cwd=self.dir)
        self.assertFailure(r, "cannot read unix.csv: not delimited text", "NOT_RECOGNIZED 405",
                           "reported by delimfae line", "LF alone")
        self.assertEqual(r.out, b"")
        r = run("show", "missing.csv", cwd=self.dir)
        self.assertFailure(r, "cannot read missing.csv", "fnfErr -43", "reported by delimfae line")
        self.file("empty.csv", b"")
        r = run("show", "empty.csv", cwd=self.dir)
        self.assertFailure(r, "NOT_RECOGNIZED 405", "the file is empty")
        # The engine keeps file names in 260 bytes; a longer one would name
        # another file.
        long_name = "x" * 300 + ".csv"
        r = run("show", long_name, cwd=self.dir)
        self.assertFailure(r, "cannot read " + long_name, "longer than 259 bytes")
        r = run("convert", example(EXAMPLE_CSV), long_name, cwd=self.dir)
        self.assertFailure(r, "cannot write " + long_name, "its path is longer than")


# adressen.csv as the engine writes it in tab mode.
ADRESSEN_TSV = dos(
    "Name\tStraße\tGröße\tBemerkung\n"
    "Jürgen Müller\tHauptstraße 12\t\"1,82 m\"\t\"Stammkunde, zahlt bar\"\n"
    "Anna Bäcker\tKönigsallee 3\t\"1,65 m\"\t\"Lieferung bitte\nan der Hintertür abgeben\"\n"
    "Özlem Kaya\tSchloßweg 7a\t\"1,70 m\"\t\"sagt immer \"\"Grüß Gott\"\"\"\n")

# artikel.tsv as the engine writes it in comma mode.
ARTIKEL_CSV = dos(
    '"Nummer","Bezeichnung","Preis","Maße"\n'
    '"1001","Schraubenzieher, groß","4,95","20 × 3 cm"\n'
    '"1002","Wasserwaage","12,50","60 cm"\n'
    '"1003","Hammer\t(500 g)","8,00","30 cm"\n')


class Convert(Case):
    def convert(self, *args, cwd=None):
        r = run("convert", *args, cwd=cwd)
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.err, b"", r)
        return r

    def test_csv_to_tsv_and_back_gives_the_same_bytes(self):
        tsv, csv = self.dir / "a.tsv", self.dir / "a.csv"
        r = self.convert(example(EXAMPLE_CSV), tsv, "--names")
        self.assertIn("(tab-separated): 3 records, 4 fields, %d bytes" % len(ADRESSEN_TSV), r.text())
        self.assertEqual(tsv.read_bytes(), ADRESSEN_TSV)
        self.convert(tsv, csv, "--names")
        self.assertEqual(csv.read_bytes(), example(EXAMPLE_CSV).read_bytes())
        # Without --names the row of names travels as a record, unchanged.
        plain = self.dir / "plain.tsv"
        r = self.convert(example(EXAMPLE_CSV), plain)
        self.assertIn("4 records", r.text())
        self.assertEqual(plain.read_bytes(), ADRESSEN_TSV)

    def test_tsv_to_csv_and_back_gives_the_same_bytes(self):
        csv, tsv = self.dir / "b.csv", self.dir / "b.tsv"
        self.convert(example(EXAMPLE_TSV), csv, "--names")
        self.assertEqual(csv.read_bytes(), ARTIKEL_CSV)
        self.convert(csv, tsv, "--names")
        self.assertEqual(tsv.read_bytes(), example(EXAMPLE_TSV).read_bytes())

    def test_choice_of_the_output_format(self):
        src_csv, src_tsv = example(EXAMPLE_CSV), example(EXAMPLE_TSV)
        for args, expected in [
            ([src_csv, "o1.txt"], ADRESSEN_TSV),               # the other format of IN
            ([src_tsv, "o2.txt", "--names"], ARTIKEL_CSV),
            ([src_csv, "o3.txt", "--to", "tsv"], ADRESSEN_TSV),
            ([src_tsv, "o4.TSV", "--to", "CSV"], ARTIKEL_CSV),  # --to beats the extension
            ([src_tsv, "o5.csv"], ARTIKEL_CSV),                # by OUT's extension
            ([src_csv, "o6.csv"], src_csv.read_bytes()),
        ]:
            with self.subTest(args=args):
                self.convert(*args, cwd=self.dir)
                self.assertEqual((self.dir / args[1]).read_bytes(), expected)

    def test_field_numbers_and_columns_are_kept(self):
        src = self.file("gaps.csv", dos("a,,c\nd\n,e,,\n"))
        self.convert(src, "gaps.tsv", cwd=self.dir)
        self.assertEqual((self.dir / "gaps.tsv").read_bytes(), dos("a\t\tc\t\nd\t\t\t\n\te\t\t\n"))

    def test_names_the_windows_code_page_cannot_hold(self):
        # 0xB3 is a box-drawing line in code page 850, with no place in 1252.
        src = self.file("box.csv", b'"Gr\x94\xe1e","A\xb3B"\r\n"1","2"\r\n')
        self.convert(src, "box.tsv", "--names", cwd=self.dir)
        self.assertEqual((self.dir / "box.tsv").read_bytes(), b"Gr\x94\xe1e\tA\xb3B\r\n1\t2\r\n")

    def test_a_line_end_inside_a_quoted_name(self):
        # The row of names is the row the field map reads, quotes honoured:
        # no part of it comes out as a record.
        src = self.file("street.csv", b'"Name","Street\r\nNo."\r\nAnna,Main 1\r\n')
        self.convert(src, "street.tsv", "--names", cwd=self.dir)
        self.assertEqual((self.dir / "street.tsv").read_bytes(),
                         b'Name\t"Street\r\nNo."\r\nAnna\tMain 1\r\n')
        r = run("show", src, "--names", "--json")
        self.assertEqual(r.status, 0, r)
        doc = json.loads(r.text())
        self.assertEqual([f["name"] for f in doc["fields"]], ["Name", "Street\r\nNo."])
        self.assertEqual(doc["records"],
                         [{"record": 1, "values": {"Name": "Anna", "Street\r\nNo.": "Main 1"}}])

    def test_out_equal_to_in_is_refused(self):
        src = self.file("same.csv", example(EXAMPLE_CSV).read_bytes())
        (self.dir / "sub").mkdir()
        others = ["same.csv", "sub/../same.csv", str(src)]
        if not win32():
            os.link(src, self.dir / "hard.csv")
            others.append("hard.csv")
        for out in others:
            with self.subTest(out=out):
                r = run("convert", "same.csv", out, "--to", "tsv", cwd=self.dir)
                self.assertFailure(r, "same file")
                self.assertEqual(src.read_bytes(), example(EXAMPLE_CSV).read_bytes())

    def test_out_stays_as_it_was_when_in_fails(self):
        self.file("out.tsv", b"old contents")
        self.file("unix.csv", b"a,b\nc,d\n")
        for src, parts in [
            ("unix.csv", ["NOT_RECOGNIZED 405", "LF alone"]),
            ("missing.csv", ["fnfErr -43"]),
        ]:
            with self.subTest(src=src):
                r = run("convert", src, "out.tsv", cwd=self.dir)
                self.assertFailure(r, "cannot read " + src, *parts)
                self.assertEqual((self.dir / "out.tsv").read_bytes(), b"old contents")
                self.assertEqual(sorted(os.listdir(self.dir)), ["out.tsv", "unix.csv"])

    def test_out_in_a_folder_that_does_not_exist(self):
        r = run("convert", example(EXAMPLE_CSV), "nowhere/out.tsv", cwd=self.dir)
        self.assertFailure(r, "cannot create nowhere/out.tsv", "No such file or directory")
        self.assertEqual(os.listdir(self.dir), [])

    def test_out_is_a_directory(self):
        (self.dir / "folder").mkdir()
        r = run("convert", example(EXAMPLE_CSV), "folder", cwd=self.dir)
        self.assertFailure(r, "cannot write folder", "directory")


class LockedAndUnreadable(Case):
    def test_a_file_held_open_without_sharing(self):
        src = self.file("held.csv", example(EXAMPLE_CSV).read_bytes())
        out = self.file("out.tsv", b"old contents")
        holder = subprocess.Popen(prefix() + [OPTS.holder, str(src)], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE)
        try:
            self.assertEqual(holder.stdout.readline().strip(), b"held")
            r = run("show", "held.csv", cwd=self.dir)
            self.assertFailure(r, "cannot read held.csv", "fLckdErr -45", "reported by delimfae line")
            r = run("convert", "held.csv", "out.tsv", cwd=self.dir)
            self.assertFailure(r, "cannot read held.csv", "fLckdErr -45")
            self.assertEqual(out.read_bytes(), b"old contents")
        finally:
            holder.stdin.close()
            holder.wait(timeout=60)
            holder.stdout.close()
        self.assertEqual(sorted(os.listdir(self.dir)), ["held.csv", "out.tsv"])

    def test_a_file_without_read_permission(self):
        if win32():
            self.skipTest("wine runs as the file's owner here; the locked file stands in for it")
        wrapper = ()
        if os.geteuid() == 0:
            # root reads every file: run the program as nobody instead.
            if not shutil.which("setpriv"):
                self.skipTest("running as root without setpriv")
            wrapper = ("setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--")
            probe = subprocess.run(list(wrapper) + [OPTS.exe, "--help"], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
            if probe.returncode != 0:
                self.skipTest("the build cannot be run as nobody (folder permissions)")
        os.chmod(self.dir, 0o755)
        src = self.file("secret.csv", example(EXAMPLE_CSV).read_bytes())
        os.chmod(src, 0)
        r = run("show", src, wrapper=wrapper)
        self.assertFailure(r, "cannot read", "secret.csv", "permErr -54", "reported by delimfae line")
        r = run("recognize", src, wrapper=wrapper)
        self.assertFailure(r, "secret.csv", "permErr -54")
        # A folder the program may not write to: OUT stays as it was.
        locked = self.dir / "locked"
        locked.mkdir()
        out = locked / "out.tsv"
        out.write_bytes(b"old contents")
        readable = self.file("open.csv", example(EXAMPLE_CSV).read_bytes())
        os.chmod(locked, 0o555)
        self.addCleanup(os.chmod, locked, 0o755)
        r = run("convert", readable, out, wrapper=wrapper)
        self.assertFailure(r, "cannot write", "out.tsv", "Permission denied")
        self.assertEqual(out.read_bytes(), b"old contents")
        self.assertEqual(os.listdir(locked), ["out.tsv"])


class FullDisk(Case):
    """Writing onto a 64 KB file system of its own, in a mount namespace."""

    def test_out_survives_a_full_disk(self):
        if not shutil.which("unshare"):
            self.skipTest("unshare is not available")
        probe = subprocess.run(["unshare", "-m", "true"], stderr=subprocess.DEVNULL)
        if probe.returncode != 0:
            self.skipTest("mount namespaces are not permitted here")
        big = self.file("big.csv", b"".join(b'"%d","%s"\r\n' % (i, b"x" * 60) for i in range(3000)))
        small = self.dir / "small"
        small.mkdir()
        report = self.dir / "report"
        report.mkdir()
        # Under wine the file system must be the one the wine server sees: a
        # server of its own is started in the namespace, on an overlay of the
        # prefix so that the prefix itself stays untouched.
        run_it = '"$@"'
        if win32():
            run_it = ('ov="$R/overlay"; mkdir -p "$ov"; mount -t tmpfs tmpfs "$ov"; '
                      'mkdir "$ov/u" "$ov/w" "$ov/m"; '
                      'mount -t overlay overlay -o "lowerdir=$P,upperdir=$ov/u,workdir=$ov/w" "$ov/m" '
                      '|| exit 99; "$W" "$ov/m" "$@"')
        script = (
            'S="$1"; R="$2"; W="$3"; P="$4"; shift 4; '
            'mount -t tmpfs -o size=64k tmpfs "$S" || exit 99; '
            'printf "old contents" > "$S/out.tsv"; '
            '( ' + run_it + ' ) > "$R/stdout" 2> "$R/stderr"; echo $? > "$R/status"; '
            'ls -A "$S" > "$R/listing"; cp "$S/out.tsv" "$R/out.tsv"')
        cmd = ["unshare", "-m", "sh", "-c", script, "sh", str(small), str(report),
               OPTS.runner or "", OPTS.runner_arg or "",
               OPTS.exe, "convert", str(big), str(small / "out.tsv")]
        proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
        if proc.returncode == 99:
            self.skipTest("cannot mount a small file system: " + proc.stderr.decode())
        self.assertEqual(proc.returncode, 0, proc)
        status = int((report / "status").read_text())
        if status == 99:
            self.skipTest("cannot mount an overlay of the wine prefix")
        err = [l for l in (report / "stderr").read_text().splitlines() if l]
        self.assertEqual(status, 1, err)
        self.assertEqual(len(err), 1, err)
        self.assertIn("cannot write %s: the disk is full (dskFulErr -34, reported by delimfae line"
                      % (small / "out.tsv"), err[0])
        self.assertEqual((report / "out.tsv").read_bytes(), b"old contents")
        # The engine lets go of the temporary file, which is removed.
        self.assertEqual((report / "listing").read_text().split(), ["out.tsv"])


class Progress(Case):
    def test_progress_bar_on_a_terminal(self):
        big = self.file("big.csv", b"".join(b'"%d","%s"\r\n' % (i, b"y" * 40) for i in range(2000)))
        r, _ = run_on_terminal("convert", big, self.dir / "big.tsv", stdout_tty=False, stderr_tty=True)
        # A console under wine draws with cursor controls of its own.
        shown = plain(r.err)
        self.assertEqual(r.status, 0, shown)
        self.assertIn(b"converting", shown)
        self.assertIn(b"100%", shown)
        self.assertIn(b"2000 records, 2 fields", r.out)


if __name__ == "__main__":
    main()
