"""The table of reading cases (read_cases.txt) for the Python tests."""
import pathlib


class ReadCase:
    def __init__(self, name):
        self.name = name
        self.data = b""
        self.comma = True
        self.rows = []      # each row with data: [(number, text bytes), ...]
        self.passed = 0
        self.blanks = 0
        self.ends_file = False


def _unquote(s):
    s = s[s.index('"') + 1:s.rindex('"')]
    out = bytearray()
    i = 0
    while i < len(s):
        c = s[i]
        if c != "\\":
            out += c.encode("latin-1")
            i += 1
            continue
        e = s[i + 1]
        if e == "x":
            out.append(int(s[i + 2:i + 4], 16))
            i += 4
            continue
        out += {"r": b"\r", "n": b"\n", "t": b"\t"}.get(e, e.encode("latin-1"))
        i += 2
    return bytes(out)


def _row(text):
    fields = []
    for part in text.split(b"|"):
        number, _, value = part.partition(b"=")
        fields.append((int(number), value))
    return fields


def read_cases():
    """Every case; a case of both modes once in each."""
    path = pathlib.Path(__file__).with_name("read_cases.txt")
    cases, modes = [], []

    def flush():
        if not cases or not modes:
            return
        c = cases.pop()
        for m in modes:
            one = ReadCase(c.name + ((" (comma mode)" if m == "csv" else " (tab mode)")
                                     if len(modes) > 1 else ""))
            one.__dict__.update({k: v for k, v in c.__dict__.items() if k != "name"})
            one.comma = m == "csv"
            cases.append(one)
        modes.clear()

    for line in path.read_text(encoding="ascii").splitlines():
        if not line or line.startswith("#"):
            continue
        if line.startswith("["):
            flush()
            cases.append(ReadCase(line[1:line.index("]")]))
            continue
        key, _, rest = line.partition(" ")
        c = cases[-1]
        if key == "mode":
            modes[:] = ["csv", "tsv"] if rest == "both" else [rest]
        elif key == "bytes":
            c.data = _unquote(rest)
        elif key == "row":
            c.rows.append(_row(_unquote(rest)))
        elif key == "passed":
            c.passed = int(rest)
        elif key == "blanks":
            c.blanks = int(rest)
        elif key == "ends-file":
            c.ends_file = True
        else:
            raise ValueError("read_cases.txt: unknown line: " + line)
    flush()
    return cases
