"""What the tests of the sepatext command share: running the built program
(for the Windows build under wine, through --runner), on pipes or on a
terminal, and fixtures in a folder of each test's own.

Each test script is run as: SCRIPT --exe PROGRAM --holder HOLD_OPEN
--examples DIR [--runner SCRIPT --runner-arg ARG] [unittest args]
"""
import argparse
import atexit
import os
import pathlib
import pty
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest


class Options:
    exe = None
    holder = None
    examples = None
    runner = None
    runner_arg = None


OPTS = Options()


def win32():
    return OPTS.runner is not None


def prefix():
    """The command that runs a program of the build under test."""
    if OPTS.runner:
        return [OPTS.runner, OPTS.runner_arg]
    return []


def wine_temp_folder():
    """The folder for temporary files of programs under wine."""
    return pathlib.Path(OPTS.runner_arg) / "drive_c" / "users" / os.environ.get("USER", "root") / "Temp"


class Result:
    def __init__(self, proc):
        self.status = proc.returncode
        self.out = proc.stdout
        self.err = proc.stderr

    def text(self):
        return self.out.decode("utf-8").replace("\r\n", "\n")

    def err_lines(self):
        return [l for l in self.err.decode("utf-8", "replace").replace("\r\n", "\n").split("\n") if l]

    def __repr__(self):
        return "status %d\nstdout: %r\nstderr: %r" % (self.status, self.out, self.err)


def command(*args):
    return prefix() + [OPTS.exe] + [str(a) for a in args]


def run(*args, wrapper=(), cwd=None, stdin=None, env=None):
    """Runs the program to its end; stdin: bytes for standard input."""
    full_env = None
    if env:
        full_env = dict(os.environ)
        full_env.update(env)
    proc = subprocess.run(list(wrapper) + command(*args), input=stdin,
                          stdin=None if stdin is not None else subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=cwd,
                          env=full_env, timeout=300)
    return Result(proc)


ESCAPES = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]")


def run_on_terminal(*args, stdout_tty=True, stderr_tty=False, env=None, columns=0):
    """Runs the program with standard output and/or error on a terminal of
    its own (under wine: a console). Returns the Result (with what reached
    the terminal as out or err, cursor controls left in) and the number of
    writes a wine console made (it hides the cursor for each)."""
    leader, follower = pty.openpty()
    if columns:
        import fcntl
        import struct
        import termios
        fcntl.ioctl(follower, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
    seen = []

    def drain():
        while True:
            try:
                chunk = os.read(leader, 65536)
            except OSError:
                return
            if not chunk:
                return
            seen.append(chunk)

    reader = threading.Thread(target=drain)
    reader.start()
    full_env = dict(os.environ)
    full_env.setdefault("LANG", "C.UTF-8")
    full_env.update(env or {})
    try:
        proc = subprocess.run(command(*args), stdin=subprocess.DEVNULL,
                              stdout=follower if stdout_tty else subprocess.PIPE,
                              stderr=follower if stderr_tty else subprocess.PIPE,
                              env=full_env, timeout=300)
    finally:
        os.close(follower)
        reader.join(timeout=30)
        os.close(leader)
    shown = b"".join(seen)
    if stdout_tty:
        proc.stdout = shown
    if stderr_tty:
        proc.stderr = shown
    return Result(proc), shown.count(b"\x1b[?25l")


def plain(shown):
    """What a terminal showed, without cursor controls."""
    return ESCAPES.sub(b"", shown)


def dos(text):
    """Text as the bytes of a DOS file: code page 850, CR LF line ends."""
    return text.replace("\n", "\r\n").encode("cp850")


def example(name):
    return pathlib.Path(OPTS.examples) / name


EXAMPLE_CSV = "adressen.csv"
EXAMPLE_TSV = "artikel.tsv"


class Case(unittest.TestCase):
    def setUp(self):
        self.dir = pathlib.Path(tempfile.mkdtemp(prefix="sepatext-test-"))
        self.addCleanup(shutil.rmtree, self.dir, True)

    def file(self, name, data):
        p = self.dir / name
        p.write_bytes(data)
        return p

    def assertFailure(self, r, *parts):
        """Status 1 and exactly one line on stderr that holds every part."""
        self.assertEqual(r.status, 1, r)
        lines = r.err_lines()
        self.assertEqual(len(lines), 1, r)
        for part in parts:
            self.assertIn(part, lines[0], r)
        return lines[0]


def setUpModule():
    # The first start of a program may have to prepare the wine prefix; it
    # is not charged to any one test.
    subprocess.run(command("--version"), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=900)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--holder", required=True)
    parser.add_argument("--examples", required=True)
    parser.add_argument("--runner")
    parser.add_argument("--runner-arg")
    parsed, rest = parser.parse_known_args()
    for key, value in vars(parsed).items():
        setattr(OPTS, key, value)
    # The engine opens a file it reads without sharing it, so test programs
    # that run at the same time each read their own copy of the examples.
    copies = tempfile.mkdtemp(prefix="sepatext-examples-")
    atexit.register(shutil.rmtree, copies, True)
    OPTS.examples = shutil.copytree(OPTS.examples, pathlib.Path(copies) / "examples")
    unittest.main(module="__main__", argv=[sys.argv[0]] + rest, verbosity=2)
