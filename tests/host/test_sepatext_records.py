#!/usr/bin/env python3
"""sepatext finding records and showing them: count and the rows the
engine passes over, convert's summary and --strict, --tail, --record past
32,767, --select, the names as JSON keys, and the table view on a
terminal.

Usage: see harness.py.
"""
import json

from harness import (EXAMPLE_CSV, Case, dos, example, main, plain, run, run_on_terminal,
                     setUpModule)  # noqa: F401


def records(r):
    return [json.loads(line) for line in r.text().splitlines()]


# Files whose rows and records differ, and what the engine delivers from
# them (checked against the engine's own reading below).
ROWS = [
    ("empty lines", b"a,b\r\n\r\nc,d\r\n\r\n", 2, 2, 2),
    ("rows of empty fields", b"a,b\r\n,,\r\n,\r\nc\r\n", 2, 3, 2),
    ("blank fields in comma mode", b"a,b\r\n  , \r\nc,d\r\n", 2, 2, 1),
    ("quoted line ends", b'"x\r\ny",1\r\n"\r\n",2\r\n', 2, 2, 0),
    ("line ends of one byte", b"a,b\rc,d\nx,y\n\re,f\r\n", 4, 2, 0),
    ("a last line without line end", b"a,b\r\nc,d\r\nlast", 3, 2, 0),
    ("a delimiter at the very end", b"a,b\r\nc,", 2, 2, 0),
    ("a quote left open", b'a,b\r\n"c,d\r\ne,f\r\n', 2, 2, 0),
    ("quotes inside a field", b'a,b"c\r\n"d"e,"f""g"\r\n', 2, 2, 0),
    ("tab mode", b"a\tb\tc\r\n\t\t\r\n d\te\r\n", 2, 3, 1),
]


class Counting(Case):
    def test_count_agrees_with_the_records_read(self):
        for name, data, n_records, n_fields, n_passed in ROWS:
            with self.subTest(name):
                src = self.file("rows.csv", (b"w\tx\r\n" if b"\t" in data else b"w,x\r\n") * 3 + data)
                r = run("count", src, "--json")
                self.assertEqual(r.status, 0, r)
                counts = json.loads(r.text())
                shown = records(run("show", src, "--jsonl"))
                self.assertEqual(counts["records"], len(shown))
                self.assertEqual(counts["records"], n_records + 3)
                self.assertEqual(counts["rowsWithoutData"], n_passed)
                doc = json.loads(run("show", src, "--json", "--head", "0").text())
                self.assertEqual(counts["fields"], len(doc["fields"]))
                self.assertEqual(counts["fields"], n_fields)

    def test_count_with_names(self):
        r = run("count", example(EXAMPLE_CSV), "--names")
        self.assertEqual(r.text(), "%s: 3 records, 4 fields\n" % example(EXAMPLE_CSV))
        src = self.file("gaps.csv", dos("Name,Ort\n\n  Anna,Bonn\n,\n"))
        r = run("count", src, "--names")
        self.assertEqual(r.text(), "%s: 1 record, 2 fields; 2 rows without data passed over; "
                                   "1 field loses leading blanks\n" % src)


class Summary(Case):
    def test_what_the_engine_passes_over(self):
        src = self.file("gaps.csv", dos("Name,Ort\n  Anna, Bonn\n\n,\nOtto,Ulm\n"))
        r = run("convert", src, "out.tsv", "--names", cwd=self.dir)
        self.assertEqual(r.status, 0, r)
        self.assertIn("2 records, 2 fields", r.text())
        self.assertIn("; 2 rows without data passed over (the first at line 3)", r.text())
        self.assertIn("; 2 fields lost leading blanks (the first at line 2)", r.text())
        self.assertEqual((self.dir / "out.tsv").read_bytes(), dos("Name\tOrt\nAnna\tBonn\nOtto\tUlm\n"))
        for data, part in [(dos("Name,Ort\nAnna,Bonn\n\nOtto,Ulm\n"), "line 3 is a row without data"),
                           (dos("Name,Ort\nAnna, Bonn\n"), "line 2 has a field with leading blanks")]:
            with self.subTest(part=part):
                src = self.file("strict.csv", data)
                out = self.file("out.tsv", b"old contents")
                r = run("convert", src, out, "--strict")
                self.assertFailure(r, part, "--strict")
                self.assertEqual(out.read_bytes(), b"old contents")
        # Blanks are data in tab mode, and nothing is reported.
        src = self.file("spaced.tsv", dos("Name\tOrt\n  Anna\t Bonn\n"))
        r = run("convert", src, "out.csv", "--strict", cwd=self.dir)
        self.assertEqual(r.status, 0, r)
        self.assertNotIn("blanks", r.text())
        self.assertEqual((self.dir / "out.csv").read_bytes(), dos('"Name","Ort"\n"  Anna"," Bonn"\n'))


def numbered(n, gaps=False):
    """A file of n records "k,row k", with empty lines between them when
    gaps is set, so that lines and records differ."""
    sep = b"\r\n\r\n" if gaps else b"\r\n"
    return b"Nummer,Text" + sep + sep.join(b"%d,row %d" % (k, k) for k in range(1, n + 1)) + sep


class RowEnds(Case):
    """--eol lf changes only the line ends that end rows: a line break in a
    quoted field is data and keeps its bytes, whatever it is."""

    def test_quoted_line_breaks_keep_their_bytes(self):
        cells = [b"one\r\ntwo", b"three\nfour", b"five\rsix", b"plain"]
        data = b"name,note\r\n" + b"".join(b'r%d,"%s"\r\n' % (i, c) for i, c in enumerate(cells))
        src = self.file("excel.csv", data)
        for extra in [["--eol", "lf"], ["--eol", "lf", "--out-encoding", "utf-8"]]:
            with self.subTest(extra=extra):
                out = self.dir / "out.csv"
                if out.exists():
                    out.unlink()
                r = run("convert", src, out, "--to", "csv", *extra)
                self.assertEqual(r.status, 0, r)
                written = out.read_bytes()
                # Every row ends in LF alone; the cells' own line breaks
                # stand as they did.
                for c in cells:
                    self.assertIn(b'"' + c + b'"\n', written)
                self.assertEqual(written.count(b"\r\n"), 1)
                self.assertEqual(written.count(b"\n"), 1 + 1 + 5)
                back = run("show", out, "--jsonl", "--all", "--from", "csv", "--raw")
                got = [json.loads(line)["values"]["2"] for line in back.text().splitlines()]
                self.assertEqual(got, ["note"] + [c.decode() for c in cells])


class FindingRecords(Case):
    def test_tail_and_record_beyond_32767(self):
        for gaps in [False, True]:
            src = self.file("many.csv", numbered(40000, gaps))
            for args, expected in [
                (["--record", "32767"], [32767]),
                (["--record", "32768"], [32768]),
                (["--record", "40000"], [40000]),
                (["--last"], [40000]),
                (["--tail", "3"], [39998, 39999, 40000]),
                (["--tail", "0"], []),
                (["--head", "2"], [1, 2]),
            ]:
                with self.subTest(gaps=gaps, args=args):
                    r = run("show", src, "--names", "--jsonl", *args)
                    self.assertEqual(r.status, 0, r)
                    self.assertEqual(records(r), [{"record": k, "values": {"Nummer": str(k), "Text": "row %d" % k}}
                                                  for k in expected])
            r = run("show", src, "--names", "--record", "40001")
            self.assertFailure(r, "has no record 40001")
        src = self.file("few.csv", numbered(3))
        r = run("show", src, "--tail", "10", "--jsonl")
        self.assertEqual([rec["record"] for rec in records(r)], [1, 2, 3, 4])
        # A last line without a line end is a record like the others.
        src = self.file("open.csv", numbered(5)[:-2])
        for args in [["--last"], ["--record", "5"], ["--tail", "1"]]:
            with self.subTest(args=args):
                r = run("show", src, "--names", "--jsonl", *args)
                self.assertEqual(records(r), [{"record": 5, "values": {"Nummer": "5", "Text": "row 5"}}])

    def test_record_and_last_where_lines_and_records_differ(self):
        # The engine finds them by number, past rows without data and line
        # ends inside quotes: the same records as showing them all.
        differ = ["empty lines", "rows of empty fields", "quoted line ends", "line ends of one byte"]
        for name, data, n_records, _, _ in [row for row in ROWS if row[0] in differ]:
            for names in [[], ["--names"]]:
                with self.subTest(name, names=names):
                    src = self.file("rows.csv", b"Nummer,Text\r\n" + data + b"\r\n\r\n" + data)
                    shown = records(run("show", src, "--jsonl", "--all", *names))
                    self.assertEqual(len(shown), 2 * n_records + (0 if names else 1))
                    for k, rec in enumerate(shown, 1):
                        r = run("show", src, "--jsonl", "--record", str(k), *names)
                        self.assertEqual(r.status, 0, r)
                        self.assertEqual(records(r), [rec])
                    self.assertEqual(records(run("show", src, "--jsonl", "--last", *names)),
                                     shown[-1:])
                    r = run("show", src, "--record", str(len(shown) + 1), *names)
                    self.assertFailure(r, "has no record %d" % (len(shown) + 1))

    def test_a_names_row_without_data(self):
        src = self.file("empty-names.csv", b",,\r\na,1\r\n\r\nb,2\r\nc,3\r\n")
        for args, expected in [(["--record", "1"], 1), (["--record", "3"], 3), (["--last"], 3)]:
            with self.subTest(args=args):
                got = records(run("show", src, "--names", "--jsonl", *args))
                self.assertEqual([rec["record"] for rec in got], [expected])
                self.assertEqual(list(got[0]["values"].values())[:1], [["a", "b", "c"][expected - 1]])

    def test_select_by_number_range_and_name(self):
        src = self.file("five.csv", dos("a,b,c,d,e\n1,2,3,4,5\n6,,8,,10\n"))
        for args, keys in [
            (["--select", "3"], ["3"]),
            (["--select", "4,1"], ["4", "1"]),
            (["--select", "2-4"], ["2", "3", "4"]),
            (["--select", "4-"], ["4", "5"]),
            (["--select", "e,a", "--names"], ["e", "a"]),
            (["--select", "Feld 2"], ["2"]),
        ]:
            with self.subTest(args=args):
                r = run("show", src, "--jsonl", *args)
                self.assertEqual(r.status, 0, r)
                self.assertEqual(list(records(r)[-2]["values"]), keys)
        r = run("convert", src, "sel.csv", "--names", "--select", "e,2,c-d", cwd=self.dir)
        self.assertEqual(r.status, 0, r)
        self.assertIn("2 records, 4 fields", r.text())
        self.assertEqual((self.dir / "sel.csv").read_bytes(),
                         dos('"e","b","c","d"\n"5","2","3","4"\n"10",,"8",\n'))
        for args, part in [(["--select", "nope", "--names"], "no field is named 'nope'"),
                           (["--select", "7"], "there is no field 7")]:
            with self.subTest(args=args):
                r = run("convert", src, "x.csv", *args, cwd=self.dir)
                self.assertEqual(r.status, 2, r)
                self.assertIn(part, r.err_lines()[0])

    def test_a_names_row_with_a_line_break(self):
        src = self.file("names.csv", b'"Name","Street\r\nNo."\r\nAnna,Main 1\r\n')
        r = run("show", src, "--names", "--json")
        doc = json.loads(r.text())
        self.assertEqual([f["name"] for f in doc["fields"]], ["Name", "Street\r\nNo."])
        self.assertEqual(doc["records"], [{"record": 1, "values": {"Name": "Anna", "Street\r\nNo.": "Main 1"}}])
        r = run("convert", src, "out.tsv", "--names", cwd=self.dir)
        self.assertIn("1 record, 2 fields", r.text())
        self.assertEqual((self.dir / "out.tsv").read_bytes(), b'Name\t"Street\r\nNo."\r\nAnna\tMain 1\r\n')
        r = run("count", src, "--names")
        self.assertIn("1 record, 2 fields", r.text())

    def test_names_as_keys(self):
        src = self.file("names.csv", dos("a,a,,Feld 5,b\n1,2,3,4,5,6\n"))
        r = run("show", src, "--names", "--jsonl")
        self.assertEqual(list(records(r)[0]["values"]), ["a", "a_2", "3", "Feld 5", "b", "Feld 6"])
        r = run("show", src, "--jsonl")
        self.assertEqual(list(records(r)[1]["values"]), ["1", "2", "3", "4", "5", "6"])


class TableView(Case):
    def test_width_and_map(self):
        src = self.file("long.csv", dos("Name,Text\nAnna," + "x" * 60 + "\n"))
        r = run("show", src, "--names", "--width", "10")
        self.assertIn("xxxxxxx...", r.text())
        self.assertNotIn("xxxxxxxx", r.text())
        self.assertNotIn("Field  Name", r.text())
        r = run("show", src, "--names", "--map")
        self.assertIn("long.csv: comma-separated, 2 fields, names from the first row", r.text())
        self.assertIn("    2  Text", r.text().splitlines())
        self.assertIn("x" * 37 + "...", r.text())

    def test_fitted_to_the_terminal(self):
        row = ",".join("Spalte %d" % k for k in range(1, 31))
        src = self.file("wide.csv", dos(row + "\n" + "\n".join(row for _ in range(40)) + "\n"))
        env = {"COLUMNS": "60", "LINES": "12"}
        r, _ = run_on_terminal("show", src, env=env)
        lines = [l for l in plain(r.out).decode("utf-8").replace("\r", "").split("\n") if l]
        self.assertEqual(r.status, 0, r)
        table = [l for l in lines if l.startswith(("Record", "---", " "))]
        self.assertTrue(all(len(l) <= 60 for l in table) and len(table) == 8, lines)
        self.assertTrue(any("more fields from field" in l for l in lines), lines)
        data = [l for l in lines if l.lstrip()[:1].isdigit()]
        self.assertEqual([l.split()[0] for l in data], [str(k) for k in range(1, 7)])
        self.assertIn("more records follow", lines[-1])
        r, _ = run_on_terminal("show", src, "--all", "--select", "1,30", env=env)
        lines = plain(r.out).decode("utf-8").replace("\r", "").split("\n")
        self.assertIn("41  Spalte 1  Spalte 30", [l.strip() for l in lines])

    def test_progress_on_a_terminal(self):
        src = self.file("many.csv", numbered(20000))
        for args, label in [(["show", src, "--tail", "1"], b"reading"),
                            (["count", src], b"counting")]:
            with self.subTest(args=args):
                r, _ = run_on_terminal(*args, stdout_tty=False, stderr_tty=True)
                self.assertEqual(r.status, 0, r)
                self.assertIn(b"sepatext: " + label, plain(r.err))
                self.assertIn(b"%", plain(r.err))


class Messages(Case):
    def test_verbose_tells_the_reports(self):
        r = run("show", self.dir / "missing.csv", "--verbose")
        self.assertEqual(r.status, 1, r)
        lines = r.err_lines()
        self.assertEqual(len(lines), 2, r)
        self.assertIn("the engine reported fnfErr -43 (no such file or path) from delimfae line", lines[0])
        self.assertIn("missing.csv", lines[0])
        self.assertIn("cannot read %s: no such file or path (fnfErr -43" % (self.dir / "missing.csv"),
                      lines[1])


if __name__ == "__main__":
    main()
