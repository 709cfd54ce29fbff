#!/usr/bin/env python3
"""Writes the example files as DOS text: code page 850, CR LF line ends.

adressen.csv  comma-separated, a row of German field names, quoted commas,
              a doubled quote and a line break inside a quoted field.
artikel.tsv   tab-separated, a row of names, a field with a TAB inside
              quotes.

orte-utf8.csv comma-separated UTF-8 text with LF line ends, as other
              programs write it: the file to convert for the engine.

All are written exactly as the engine writes them (the UTF-8 file as the
engine's comma-separated text would read in UTF-8 with LF line ends), so
converting one to another form and back gives the same bytes again.
"""
import pathlib

HERE = pathlib.Path(__file__).resolve().parent

ADRESSEN = [
    ["Name", "Straße", "Größe", "Bemerkung"],
    ["Jürgen Müller", "Hauptstraße 12", "1,82 m", "Stammkunde, zahlt bar"],
    ["Anna Bäcker", "Königsallee 3", "1,65 m", "Lieferung bitte\r\nan der Hintertür abgeben"],
    ["Özlem Kaya", "Schloßweg 7a", "1,70 m", 'sagt immer "Grüß Gott"'],
]

ARTIKEL = [
    ["Nummer", "Bezeichnung", "Preis", "Maße"],
    ["1001", "Schraubenzieher, groß", "4,95", "20 × 3 cm"],
    ["1002", "Wasserwaage", "12,50", "60 cm"],
    ["1003", "Hammer\t(500 g)", "8,00", "30 cm"],
]

ORTE = [
    ["Ort", "Land", "Einwohner", "Bemerkung"],
    ["Zürich", "Schweiz", "421.878", "größte Stadt der Schweiz"],
    ["Århus", "Dänemark", "285.273", "sagt man \"Aarhus\""],
    ["Besançon", "Frankreich", "119.198", "Uhren\nund Zitadelle"],
]


def csv_line(fields):
    return ",".join('"' + f.replace('"', '""') + '"' for f in fields) + "\r\n"


def tsv_field(f):
    if any(c in f for c in '\t\r\n",') or f.startswith(" ") or f.endswith(" "):
        return '"' + f.replace('"', '""') + '"'
    return f.replace('"', '""')


def tsv_line(fields):
    return "\t".join(tsv_field(f) for f in fields) + "\r\n"


def main():
    (HERE / "adressen.csv").write_bytes("".join(map(csv_line, ADRESSEN)).encode("cp850"))
    (HERE / "artikel.tsv").write_bytes("".join(map(tsv_line, ARTIKEL)).encode("cp850"))
    text = "".join(map(csv_line, ORTE)).replace("\r\n", "\n")
    (HERE / "orte-utf8.csv").write_bytes(text.encode("utf-8"))


if __name__ == "__main__":
    main()
