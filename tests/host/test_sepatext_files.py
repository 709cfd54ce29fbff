#!/usr/bin/env python3
"""sepatext on the files people have: line breaks inside quoted fields of
UTF-8 and Excel-style files kept byte for byte, tab-separated files whose
texts hold commas, one --select rule for every command, the encodings the
system converts, the characters code page 850 lacks, the table on a
terminal, only the first part of a large file converted for its first
records, and messages that say what failed where.

Usage: see harness.py.
"""
import csv
import io
import json
import os
import re
import subprocess

from harness import (Case, command, dos, main, plain, run, run_on_terminal, setUpModule,  # noqa: F401
                     win32)


def records(r):
    return [json.loads(line)["values"] for line in r.text().splitlines()]


def engine_form(rows, sep=","):
    """Rows as the engine writes them in comma mode: every text quoted,
    lines ended by CR LF, code page 850."""
    return b"".join((sep.join('"%s"' % c for c in row) + "\r\n").encode("cp850") for row in rows)


# Cells with line breaks: LF alone, an empty line, CR LF.
CELLS = [["Name", "Notiz"], ["Anna", "eins\nzwei"], ["Jürgen", "drei\n\nvier"], ["Otto", "fünf\r\nsechs"]]


def unquoted_csv(rows, eol):
    return "".join(",".join('"%s"' % c if "\n" in c else c for c in row) + eol for row in rows)


class LineBreaksInCells(Case):
    """Text read with --encoding keeps every byte of its quoted fields: only
    the engine's reading tells row ends from line breaks in a field."""

    FILES = [
        # name, rows, the file's bytes, --encoding
        ("excel.csv", CELLS, unquoted_csv(CELLS, "\r\n").encode("utf-8"), "utf-8"),
        ("unix.csv", CELLS, unquoted_csv(CELLS, "\n").encode("utf-8"), "utf-8"),
        ("ascii.csv", [[c.replace("ü", "u") for c in r] for r in CELLS],
         unquoted_csv([[c.replace("ü", "u") for c in r] for r in CELLS], "\n").encode(), "utf-8"),
        ("wide.csv", CELLS, unquoted_csv(CELLS, "\r\n").encode("utf-16"), "utf-16"),
        ("latin.csv", CELLS, unquoted_csv(CELLS, "\n").encode("latin-1"), "latin1"),
    ]

    def test_cells_read_and_converted_byte_for_byte(self):
        for name, rows, data, enc in self.FILES:
            with self.subTest(name=name):
                src = self.file(name, data)
                r = run("show", src, "--names", "--json", "--encoding", enc)
                self.assertEqual(r.status, 0, r)
                got = [list(rec["values"].values()) for rec in json.loads(r.text())["records"]]
                self.assertEqual(got, rows[1:])
                r = run("convert", src, "dos.csv", "--names", "--encoding", enc, cwd=self.dir)
                self.assertEqual(r.status, 0, r)
                self.assertIn("3 records, 2 fields", r.text())
                self.assertEqual((self.dir / "dos.csv").read_bytes(), engine_form(rows))

    def test_there_and_back_byte_for_byte(self):
        # Files in the engine's own quoting (every text quoted) come back as
        # they were: line ends converted only where rows end, both ways.
        quoted = engine_form(CELLS).decode("cp850")
        for name, text, back in [("excel.csv", quoted, []),
                                 ("unix.csv", quoted.replace('"\r\n', '"\n'), ["--eol", "lf"])]:
            with self.subTest(name=name):
                src = self.file(name, text.encode("utf-8"))
                dos_file, again = self.dir / ("dos-" + name), self.dir / ("back-" + name)
                r = run("convert", src, dos_file, "--encoding", "utf-8")
                self.assertEqual(r.status, 0, r)
                self.assertEqual(dos_file.read_bytes(), engine_form(CELLS))
                r = run("convert", dos_file, again, "--out-encoding", "utf-8", *back)
                self.assertEqual(r.status, 0, r)
                self.assertEqual(again.read_bytes(), src.read_bytes())

    def test_ascii_text_is_read_as_it_is(self):
        src = self.file("ascii.csv", self.FILES[2][2])
        r = run("count", src, "--names", "--encoding", "utf-8", "--verbose")
        self.assertEqual(r.status, 0, r)
        self.assertIn("3 records, 2 fields", r.text())
        self.assertTrue(any("as it is: its bytes are all ASCII" in l for l in r.err_lines()), r)
        r = run("count", self.file("unix.csv", self.FILES[1][2]), "--names", "--encoding", "utf-8",
                "--verbose")
        self.assertTrue(any("through the DOS copy" in l for l in r.err_lines()), r)


class FirstPartOfALargeFile(Case):
    """show --head, --record and the first screenful convert only as much
    of the file as holds the records shown."""

    def test_only_the_part_shown_is_converted(self):
        rows = "".join("%d,Zeile ä %d\n" % (i, i) for i in range(1, 200001)).encode()
        src = self.file("big.csv", rows + b"x,\xff\n")
        r = run("show", src, "--head", "3", "--jsonl", "--encoding", "utf-8")
        self.assertEqual(r.status, 0, r)
        self.assertEqual(records(r), [{"1": str(i), "2": "Zeile ä %d" % i} for i in (1, 2, 3)])
        r = run("show", src, "--record", "150", "--jsonl", "--encoding", "utf-8")
        self.assertEqual(records(r), [{"1": "150", "2": "Zeile ä 150"}])
        # What reads the whole file meets the byte that is no UTF-8.
        r = run("count", src, "--encoding", "utf-8")
        self.assertFailure(r, "is not utf-8 text", "0xFF at offset %d" % (len(rows) + 2))

    def test_records_longer_than_the_first_part(self):
        long = "é" + "x" * 400000 + "\n" + "y" * 400000
        data = ('a,"%s"\n' % long + "b,c\n" * 300000).encode() + b"\xff"
        src = self.file("long.csv", data)
        # Its first 32000 bytes hold no line end: recognition cannot tell.
        r = run("show", src, "--head", "1", "--jsonl", "--encoding", "utf-8", "--from", "csv")
        self.assertEqual(r.status, 0, r)
        self.assertEqual(records(r), [{"1": "a", "2": long}])


# A table of genes whose descriptions hold commas: the engine's recognition
# takes it for comma-separated.
GENES = ("gene\tdescription\tscore\n"
         "BRCA1\tDNA repair, breast cancer\t0.9\n"
         "TP53\ttumor suppressor\t0.8\n"
         "MYC\tproto-oncogene, transcription factor, bHLH\t0.7\n")


class TabsAndCommas(Case):
    def test_lines_that_agree_on_tabs_read_as_tsv(self):
        for name, data, enc in [("genes.tsv", dos(GENES), []),
                                ("genes-lf.tsv", GENES.encode(), ["--encoding", "utf-8"])]:
            with self.subTest(name=name):
                src = self.file(name, data)
                r = run("show", src, "--names", "--jsonl", *enc)
                self.assertEqual(r.status, 0, r)
                self.assertEqual(records(r)[2], {"gene": "MYC", "score": "0.7",
                                                 "description": "proto-oncogene, transcription factor, bHLH"})
                note = r.err_lines()
                self.assertEqual(len(note), 1, r)
                self.assertIn("is read as tab-separated", note[0])
                self.assertIn("4 lines each hold 2 TABs, and from 0 to 2 commas", note[0])
                self.assertIn("--from csv", note[0])
                r = run("count", src, "--names", *enc)
                self.assertEqual(r.text(), "%s: 3 records, 3 fields\n" % src)
                r = run("convert", src, "out.csv", "--names", *enc, cwd=self.dir)
                self.assertEqual(r.status, 0, r)
                self.assertEqual((self.dir / "out.csv").read_bytes(),
                                 engine_form([l.split("\t") for l in GENES.splitlines()]))
                r = run("recognize", src, *enc)
                self.assertEqual(r.status, 0, r)
                self.assertEqual(r.text(), "%s: tab-separated (TSV), as sepatext reads it; the engine "
                                           "answers comma-separated (CSV), but its 4 lines each hold 2 "
                                           "TABs, and from 0 to 2 commas (--from csv reads it as the "
                                           "engine answers)\n" % src)
                # --from csv keeps the engine's answer, without a note.
                r = run("show", src, "--jsonl", "--from", "csv", *enc)
                self.assertEqual(r.err, b"", r)
                self.assertEqual(records(r)[1], {"1": "BRCA1\tDNA repair", "2": "breast cancer\t0.9"})

    def test_other_files_stay_comma_separated(self):
        for name, text in [("differing tabs", "a,b\tc\nd,e\n"),
                           ("commas agree too", "a\tb,c\nd\te,f\ng\th,i\n"),
                           ("no tabs", "a,b\nc,d,e\n")]:
            with self.subTest(name):
                src = self.file("x.csv", dos(text))
                r = run("show", src, "--jsonl")
                self.assertEqual(r.err, b"", r)
                self.assertEqual(records(r)[0]["1"], text.split(",")[0])
                self.assertEqual(run("recognize", src).text(), "%s: comma-separated (CSV)\n" % src)


PENGUINS = dos("species,island,bill\nAdelie,Torgersen,39.1\nGentoo,Biscoe,46.1\n")


class OneSelectionRule(Case):
    """--select means the same in show and convert."""

    def chosen(self, src, select, *args):
        """The fields show and convert choose, or their messages."""
        shown = run("show", src, "--jsonl", "--select", select, *args)
        converted = run("convert", src, "out.tsv", "--select", select, *args, cwd=self.dir)
        if shown.status != 0 or converted.status != 0:
            self.assertEqual((shown.status, converted.status), (2, 2), (shown, converted))
            messages = [r.err_lines()[0].split("--select: ", 1)[1] for r in (shown, converted)]
            self.assertEqual(messages[0], messages[1].replace("convert --help", "show --help"))
            return messages[0]
        out = (self.dir / "out.tsv").read_bytes().decode("cp850").splitlines()
        self.assertEqual([list(rec.values()) for rec in records(shown)[-2:]],
                         [l.split("\t") for l in out[-2:]])
        return list(records(shown)[-1])

    def test_numbers_names_and_blanks(self):
        src = self.file("penguins.csv", PENGUINS)
        for select, expected in [("species, island", ["species", "island"]),
                                 (" 3 , 1 ", ["bill", "species"]),
                                 ("2 - 3", ["island", "bill"]),
                                 ("island -", ["island", "bill"])]:
            with self.subTest(select=select):
                self.assertEqual(self.chosen(src, select, "--names"), expected)
        self.assertEqual(self.chosen(src, "Feld 3, 1"), ["3", "1"])

    def test_what_is_refused(self):
        src = self.file("penguins.csv", PENGUINS)
        for select, args, message in [
            ("4", ["--names"], "there is no field 4 (the file has 3 fields)"),
            ("2-4", [], "there is no field 4 (the file has 3 fields)"),
            ("0", [], "0 is no field number: fields are numbered from 1"),
            ("speces", ["--names"], "no field is named 'speces'; the closest is 'species' "
                                    "(the fields: species, island, bill)"),
            ("species", [], "no field is named 'species'; the fields are named Feld 1 to Feld 3; "
                            "--names takes the names from the first row"),
            ("1,,2", [], "an empty item in '1,,2'"),
        ]:
            with self.subTest(select=select):
                self.assertTrue(self.chosen(src, select, *args).startswith(message))


class SystemEncodings(Case):
    """Every encoding the system converts: iconv's on Linux, the code pages
    of Windows."""

    def cases(self):
        """Encodings, Python's codec of each, and text that both it and code
        page 850 hold."""
        cases = [("utf-7", "utf-7", "Name,Notiz\nA+B,\"ä\nö\"\n"),
                 ("euc-jp", "euc-jp", "Name,Wert\nTemp °C,±1\n§ 3,¶\n")]
        if not win32():
            # Windows has these code pages too, but not every system (nor
            # wine) installs them.
            cases += [("gb18030", "gb18030", "Name,Ort\nStraße,Köln\n"),
                      ("iso-2022-jp", "iso2022_jp", "Name,Wert\nTemp °C,±1\n")]
        return cases

    def test_read_and_written(self):
        for enc, codec, text in self.cases():
            with self.subTest(encoding=enc):
                src = self.file("in.csv", text.encode(codec))
                r = run("convert", src, "dos.csv", "--names", "--encoding", enc, cwd=self.dir)
                self.assertEqual(r.status, 0, r)
                shown = run("show", "dos.csv", "--names", "--jsonl", cwd=self.dir)
                self.assertEqual(shown.status, 0, shown)
                rows = list(csv.reader(io.StringIO(text)))
                self.assertEqual(records(shown), [dict(zip(rows[0], row)) for row in rows[1:]])
                r = run("convert", "dos.csv", "back.csv", "--names", "--out-encoding", enc,
                        "--eol", "lf", cwd=self.dir)
                self.assertEqual(r.status, 0, r)
                back = run("show", "back.csv", "--names", "--jsonl", "--encoding", enc, cwd=self.dir)
                self.assertEqual(records(back), records(shown))
                self.assertEqual((self.dir / "back.csv").read_bytes().decode(codec).count("\n"),
                                 text.count("\n"))

    def test_unknown_names_and_the_list(self):
        listed = "reg query" if win32() else "iconv -l"
        self.assertIn(listed, run("show", "--help").text())
        for name in ["no-such-encoding", "utf-8//IGNORE"]:
            with self.subTest(name=name):
                r = run("count", "x.csv", "--encoding", name)
                self.assertEqual(r.status, 2, r)
                self.assertIn("no encoding named '%s'" % name, r.err_lines()[0])
                self.assertIn(listed, r.err_lines()[0])


class CharactersCodePage850Lacks(Case):
    TEXT = "Preis,Notiz\n10 €,„gut“\n20 €,ok\n"

    def test_every_one_listed(self):
        src = self.file("in.csv", self.TEXT.encode())
        out = self.file("out.csv", b"old contents")
        r = run("convert", src, out, "--encoding", "utf-8")
        self.assertFailure(r, "has no place for: U+20AC '€' 2 times from line 2, U+201E '„' on line 2, "
                              "U+201C '“' on line 2", "--replace")
        self.assertEqual(out.read_bytes(), b"old contents")

    def test_counted_through_a_large_file(self):
        # Converted a piece at a time, each in parts at once: lines are
        # counted across them.
        data = ("a,b\n" * 300000 + "€,x\n" + "c,d\n" * 600000 + "y,€\n").encode() + b"a,\xff\n"
        r = run("count", self.file("big.csv", data), "--encoding", "utf-8")
        self.assertFailure(r, "line 900003 is not utf-8 text", "0xFF at offset %d" % (len(data) - 2))
        r = run("count", self.file("big.csv", data[:-5]), "--encoding", "utf-8")
        self.assertFailure(r, "U+20AC '€' 2 times from line 300001 (--replace")

    def test_a_stand_in_counted(self):
        src = self.file("in.csv", self.TEXT.encode())
        r = run("convert", src, "out.csv", "--encoding", "utf-8", "--replace", "?", cwd=self.dir)
        self.assertEqual(r.status, 0, r)
        self.assertIn("; 4 characters replaced by '?' (U+20AC '€' 2 times from line 2", r.text())
        self.assertEqual((self.dir / "out.csv").read_bytes(),
                         engine_form([["Preis", "Notiz"], ["10 ?", "?gut?"], ["20 ?", "ok"]]))
        r = run("count", src, "--encoding", "utf-8", "--replace", "¤")
        self.assertIn("3 records, 2 fields; 4 characters replaced by '¤'", r.text())
        r = run("show", src, "--jsonl", "--encoding", "utf-8", "--replace", "#")
        self.assertEqual(records(r)[1], {"1": "10 #", "2": "#gut#"})
        self.assertIn("4 characters replaced by '#'", r.err_lines()[-1])

    def test_stand_ins_refused(self):
        for value in [",", '"', "ab", "€", ""]:
            with self.subTest(value=value):
                r = run("show", "in.csv", "--encoding", "utf-8", "--replace", value, cwd=self.dir)
                self.assertEqual(r.status, 2, r)
                self.assertIn("--replace takes one character", r.err_lines()[0])
        r = run("show", "in.csv", "--replace", "?", cwd=self.dir)
        self.assertEqual(r.status, 2, r)
        self.assertIn("--replace is for text read with --encoding", r.err_lines()[0])


class TableOnATerminal(Case):
    NAMES = ["studyName", "Sample Number", "Species", "Region", "Island", "Stage", "Individual ID",
             "Clutch Completion", "Date Egg", "Culmen Length (mm)", "Culmen Depth (mm)",
             "Flipper Length (mm)", "Body Mass (g)", "Sex", "Delta 15 N (o/oo)", "Delta 13 C (o/oo)",
             "Comments"]
    ROW = ["PAL0708", "1", "Adelie Penguin (Pygoscelis adeliae)", "Anvers", "Torgersen",
           "Adult, 1 Egg Stage", "N1A1", "Yes", "11/11/07", "39.1", "18.7", "181", "3750", "MALE",
           "", "", "Not enough blood for isotopes."]

    def table(self, *args):
        src = self.file("penguins.csv", dos("\n".join(",".join('"%s"' % c for c in row)
                                                      for row in [self.NAMES] + [self.ROW] * 30) + "\n"))
        r, _ = run_on_terminal("show", src, "--names", *args, env={"COLUMNS": "120", "LINES": "20"},
                               columns=120)
        self.assertEqual(r.status, 0, r)
        return [l for l in plain(r.out).decode("utf-8").replace("\r", "").split("\n") if l]

    def test_columns_that_fit_at_a_readable_width(self):
        lines = self.table()
        header = next(l for l in lines if l.startswith("Record"))
        shown = re.split(r"  +", header.strip())[1:]
        self.assertLess(len(shown), 17, lines)
        self.assertGreaterEqual(len(shown), 6, lines)
        self.assertTrue(all(len(l) <= 120 for l in lines if l.startswith(("Record", "---", " "))), lines)
        self.assertIn("(%d more fields from field %d on: --select chooses fields" % (17 - len(shown), len(shown) + 1),
                      "\n".join(lines))
        self.assertIn("Adelie Pe...", "\n".join(lines))
        # --width sets the width a column keeps: fewer columns.
        wide = self.table("--width", "30")
        self.assertIn("Adelie Penguin (Pygoscelis ...", "\n".join(wide))
        self.assertLess(len(re.split(r"  +", next(l for l in wide if l.startswith("Record")).strip())),
                        len(shown) + 1)

    def test_all_columns(self):
        text = "\n".join(self.table("--all-columns"))
        self.assertNotIn("more fields from field", text)
        self.assertIn("Comments", text)
        self.assertIn("Not enough blood for isotopes.", text)


class Messages(Case):
    def test_standard_output_that_cannot_be_written(self):
        src = self.file("a.csv", dos("a,b\n") * 40000)
        with open(os.devnull if not os.path.exists("/dev/full") else "/dev/full", "wb") as full:
            proc = subprocess.run(command("show", src, "--all"), stdout=full, stderr=subprocess.PIPE,
                                  stdin=subprocess.DEVNULL, timeout=300)
        err = proc.stderr.decode("utf-8", "replace").replace("\r\n", "\n").strip().split("\n")
        self.assertEqual(proc.returncode, 1, err)
        self.assertTrue(re.match(r"sepatext: cannot write standard output: \S", err[-1]), err)

    def test_the_folder_for_temporary_files(self):
        if win32():
            self.skipTest("wine sets TMP and TEMP of its own")
        src = self.file("u.csv", "ä,b\nc,d\n".encode())
        missing = self.dir / "missing"
        r = run("show", src, "--encoding", "utf-8", env={"TMPDIR": str(missing)})
        self.assertFailure(r, "cannot copy %s for the engine" % src, "folder for temporary files",
                           "TMPDIR=%s" % missing)

    def test_a_nul_byte(self):
        src = self.file("zero.csv", b"a,b\r\nc\x00d,e\r\nf,g\r\n")
        r = run("show", src)
        self.assertFailure(r, "control byte 0x00 at offset 6", "--from csv or --from tsv reads the file",
                           "--cut-at-nul")

    def test_offsets_counted_in_the_file(self):
        for data, enc, offset in [("ää,b\n\x01,c\nd,e\n".encode("utf-8"), "utf-8", 7),
                                  ("a,b\n\x01,c\nd,e\n".encode("utf-16"), "utf-16", 10)]:
            with self.subTest(encoding=enc):
                src = self.file("ctl.csv", data)
                r = run("show", src, "--encoding", enc)
                self.assertFailure(r, "control byte 0x01 at offset %d" % offset)
                r = run("recognize", src, "--encoding", enc)
                self.assertIn("control byte 0x01 at offset %d" % offset, r.err_lines()[0])


if __name__ == "__main__":
    main()
