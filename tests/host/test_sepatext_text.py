#!/usr/bin/env python3
"""sepatext on the files people have: UTF-8, UTF-16 and other encodings,
LF line ends, byte-order marks, standard input and output, and files read
in a format named rather than recognized.

Usage: see harness.py.
"""
import json
import os

from harness import Case, dos, main, run, setUpModule  # noqa: F401

# A file as the engine writes it in comma mode, one record with a line
# break inside a quoted field.
TEXT = ('"Name","Straße","Bemerkung"\n'
        '"Jürgen Müller","Hauptstraße 12","sagt ""Grüß Gott"""\n'
        '"Anna Bäcker","Königsallee 3","Zeile eins\nZeile zwei"\n')


class RoundTrips(Case):
    def test_there_and_back_byte_for_byte(self):
        # Python's codecs name the same encodings; "utf-16" and "utf-32" begin
        # with a byte-order mark and are little-endian.
        for enc, codec in [("utf-8", "utf-8"), ("UTF-16", "utf-16"), ("utf-16be", "utf-16-be"),
                           ("utf-32", "utf-32"), ("latin1", "latin-1"), ("cp1252", "cp1252"),
                           ("cp850", "cp850")]:
            for eol in ["lf", "crlf"]:
                with self.subTest(encoding=enc, eol=eol):
                    text = TEXT if eol == "lf" else TEXT.replace("\n", "\r\n")
                    src = self.file("in.csv", text.encode(codec))
                    r = run("convert", src, "dos.csv", "--encoding", enc, "--names", cwd=self.dir)
                    self.assertEqual(r.status, 0, r)
                    self.assertIn("2 records, 3 fields", r.text())
                    # Rows end with CR LF; the line break inside quotes
                    # keeps its bytes.
                    cell = "eins\nZeile" if eol == "lf" else "eins\r\nZeile"
                    expected = dos(TEXT).replace(b"eins\r\nZeile", cell.encode())
                    self.assertEqual((self.dir / "dos.csv").read_bytes(), expected)
                    r = run("convert", "dos.csv", "back.csv", "--names", "--out-encoding", enc,
                            "--eol", eol, cwd=self.dir)
                    self.assertEqual(r.status, 0, r)
                    self.assertEqual((self.dir / "back.csv").read_bytes(), src.read_bytes())
                    self.assertEqual(sorted(os.listdir(self.dir)), ["back.csv", "dos.csv", "in.csv"])

    def test_standard_input_and_output(self):
        src = TEXT.encode("utf-8")
        r = run("convert", "-", "-", "--encoding", "utf-8", "--out-encoding", "utf-8", "--eol", "lf",
                "--to", "csv", stdin=src)
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.out, src)
        self.assertEqual(len(r.err_lines()), 1, r)
        self.assertIn("standard input -> standard output (comma-separated): 3 records", r.err_lines()[0])
        r = run("show", "-", "--names", "--jsonl", "--encoding", "utf-8", stdin=src)
        self.assertEqual(json.loads(r.text().splitlines()[0])["values"]["Straße"], "Hauptstraße 12")
        r = run("count", "-", "--names", stdin=dos(TEXT))
        self.assertEqual((r.status, r.text()), (0, "standard input: 2 records, 3 fields\n"))
        r = run("recognize", "-", stdin=dos(TEXT))
        self.assertEqual(r.text(), "standard input: comma-separated (CSV)\n")

    def test_a_byte_order_mark_is_no_part_of_the_first_name(self):
        for enc, data in [("utf-8", b"\xef\xbb\xbf" + TEXT.encode("utf-8")),
                          ("utf-16le", b"\xff\xfe" + TEXT.encode("utf-16-le")),
                          ("utf-16", TEXT.encode("utf-16-be").join([b"\xfe\xff", b""]))]:
            with self.subTest(encoding=enc):
                src = self.file("bom.csv", data)
                r = run("show", src, "--names", "--json", "--encoding", enc)
                self.assertEqual(r.status, 0, r)
                self.assertEqual(json.loads(r.text())["fields"][0]["name"], "Name")


class WhatCannotBeConverted(Case):
    def test_input_the_engine_cannot_hold(self):
        out = self.file("out.csv", b"old contents")
        for data, enc, parts in [
            ("a,b\nc,d\n1 €,e\n".encode("utf-8"), "utf-8",
             ["code page 850, the engine's, has no place for: U+20AC '€' on line 3",
              "--replace"]),
            (b"a,b\nc,\xe9\n", "utf-8", ["line 2 is not utf-8 text", "0xE9 at offset 6"]),
            (b"\xff\xfea\x00,\x00b\x00\n\x00", "utf-8", ["line 1 is not utf-8 text",
                                                       "--encoding utf-16 reads it"]),
        ]:
            with self.subTest(data=data):
                src = self.file("in.csv", data)
                r = run("convert", src, out, "--encoding", enc)
                self.assertFailure(r, "cannot read " + str(src), *parts)
                self.assertEqual(out.read_bytes(), b"old contents")
                self.assertEqual(sorted(os.listdir(self.dir)), ["in.csv", "out.csv"])

    def test_output_the_encoding_cannot_hold(self):
        # 0xB0 is a shade block in code page 850, which latin1 lacks.
        src = self.file("in.csv", b'"a","b"\r\n"c","\xb0"\r\n')
        out = self.file("out.csv", b"old contents")
        r = run("convert", src, out, "--out-encoding", "latin1")
        self.assertFailure(r, "its line 2 would hold U+2591 '░', which latin1 has no place for")
        self.assertEqual(out.read_bytes(), b"old contents")
        r = run("convert", src, "-", "--out-encoding", "latin1", "--to", "csv")
        self.assertFailure(r, "U+2591")
        self.assertEqual(r.out, b"")
        r = run("convert", src, "-", "--out-encoding", "utf-8", "--to", "csv")
        self.assertEqual(r.out, '"a","b"\r\n"c","░"\r\n'.encode("utf-8"))


class Hints(Case):
    def test_the_option_that_reads_it(self):
        for name, data, parts in [
            ("unix.csv", b"a,b\nc,d\n", ["lines end with LF alone", "--encoding utf-8 reads it"]),
            ("latin.csv", b"a,b\nc,\xe9\n", ["LF alone", "--encoding with the file's encoding"]),
            ("line.csv", b'"Name","Ort"\r\n', ["--from csv or --from tsv reads it"]),
            ("wide.csv", "Name,Ort,Land\r\n".encode("utf-16"), ["control byte 0x00",
                                                                  "--encoding utf-16 reads it"]),
        ]:
            with self.subTest(name=name):
                src = self.file(name, data)
                r = run("show", src)
                self.assertFailure(r, "NOT_RECOGNIZED 405", *parts)

    def test_utf8_read_as_code_page_850(self):
        for data in [b"\xef\xbb\xbf" + dos("Name,Ort\nAnna,Bonn\n"), "Straße,Köln\r\nx,y\r\n".encode()]:
            with self.subTest(data=data):
                src = self.file("utf8.csv", data)
                r = run("show", src, "--jsonl")
                self.assertEqual(r.status, 0, r)
                lines = r.err_lines()
                self.assertEqual(len(lines), 1, r)
                self.assertIn("--encoding utf-8 reads it as UTF-8", lines[0])
                r = run("show", src, "--jsonl", "--encoding", "utf-8")
                self.assertEqual(r.err, b"", r)
        # Code page 850 text does not look like UTF-8.
        r = run("show", self.file("dos.csv", dos("Straße,Köln\nx,y\n")), "--jsonl")
        self.assertEqual(r.err, b"", r)


class Formats(Case):
    def test_the_format_named(self):
        tab = self.file("zone.tab", dos("AD\t+4230+00131\tEurope/Andorra\n"
                                        "AE,OM\t+2518+05518\tAsia/Dubai, Gulf\n"
                                        "AF\t+3431+06912\tAsia/Kabul\n"))
        line = self.file("line.csv", b'"Name","Ort","Land"\r\n')
        for args, expected in [
            # The engine takes it for CSV; its lines agree on TABs alone.
            ([tab], ["AD", "+4230+00131", "Europe/Andorra"]),
            ([tab, "--from", "csv"], ["AD\t+4230+00131\tEurope/Andorra"]),
            ([tab, "--from", "tsv"], ["AD", "+4230+00131", "Europe/Andorra"]),
            ([line, "--from", "csv"], ["Name", "Ort", "Land"]),
            # In tab mode the comma is text; the quotes still quote.
            ([line, "--from", "tsv"], ['Name,"Ort","Land"']),
        ]:
            with self.subTest(args=args):
                r = run("show", *args, "--jsonl")
                self.assertEqual(r.status, 0, r)
                first = json.loads(r.text().splitlines()[0])["values"]
                self.assertEqual(list(first.values()), expected)
        r = run("count", tab, "--from", "tsv")
        self.assertEqual(r.text(), "%s: 3 records, 3 fields\n" % tab)
        r = run("convert", line, "one.tsv", "--from", "csv", cwd=self.dir)
        self.assertEqual(r.status, 0, r)
        self.assertEqual((self.dir / "one.tsv").read_bytes(), b"Name\tOrt\tLand\r\n")
        # Converted input may be named too.
        r = run("show", "-", "--from", "csv", "--encoding", "utf-8", "--jsonl", stdin="ä,b\n".encode())
        self.assertEqual(json.loads(r.text())["values"], {"1": "ä", "2": "b"})

    def test_recognize_with_an_encoding(self):
        src = self.file("unix.csv", "ä,b\nc,d\n".encode())
        r = run("recognize", src, "--encoding", "utf-8")
        self.assertEqual((r.status, r.text()), (0, "%s: comma-separated (CSV)\n" % src))


if __name__ == "__main__":
    main()
