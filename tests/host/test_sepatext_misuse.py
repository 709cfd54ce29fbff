#!/usr/bin/env python3
"""sepatext's files under hostile and careless use: links and files of other
users in shared folders, results read or torn while they are written, two
commands writing at once, read-only files, devices and streams as IN, an IN
that grows while it is converted, file names that hold terminal controls,
and the smaller things around them.

Users other than the one running the tests are numbers without an account
(a file is given to one with chown); a test that needs that, or a process
run as such a user, runs as root and skips with a message otherwise.

Usage: see harness.py.
"""
import os
import re
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time

from harness import (EXAMPLE_CSV, Case, command, dos, example, main, run, run_on_terminal,
                     setUpModule, win32)  # noqa: F401

OTHER = 12345  # a user id with no account, standing for another user
OTHER_RUN = ("setpriv", "--reuid=%d" % OTHER, "--regid=%d" % OTHER, "--clear-groups", "--")

BIG = None  # some tens of MB, made once


def big_rows(tag=b"x", rows=450000):
    row = b'"%d","' + tag * 80 + b'","end"\r\n'
    return b"".join(row % i for i in range(rows))


def big_file():
    global BIG
    if BIG is None:
        folder = tempfile.mkdtemp(prefix="sepatext-big-")
        BIG = os.path.join(folder, "big.csv")
        with open(BIG, "wb") as f:
            f.write(big_rows())
    return BIG


def tearDownModule():
    if BIG:
        shutil.rmtree(os.path.dirname(BIG), True)


def converted(src, tmp):
    """What convert makes of src (into a file of its own)."""
    out = os.path.join(tmp, "expected-%d.tsv" % os.getpid())
    r = run("convert", src, out)
    assert r.status == 0, r
    with open(out, "rb") as f:
        data = f.read()
    os.remove(out)
    return data


def wait_for(test, seconds=60, step=0.001):
    deadline = time.time() + seconds
    while not test():
        if time.time() > deadline:
            return False
        time.sleep(step)
    return True


def leftovers(folder):
    """The temporary files and folders convert makes beside OUT."""
    return sorted(n for n in os.listdir(folder) if n.startswith("."))


def needs_root(case):
    if os.geteuid() != 0:
        case.skipTest("needs root: files are given to another user with chown")


def needs_other_user(case):
    """Processes run as another user: root, setpriv, and a build that user
    may run."""
    if win32():
        case.skipTest("wine runs as the user who owns its prefix")
    if os.geteuid() != 0 or not shutil.which("setpriv"):
        case.skipTest("needs root and setpriv to run a process as another user")
    probe = subprocess.run(list(OTHER_RUN) + command("--help"), stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    if probe.returncode != 0:
        case.skipTest("the build cannot be run as another user (folder permissions)")


def can_read_as_other(path):
    """Whether another user may open path (a file, or a folder to list)."""
    probe = ("import os, sys\np = sys.argv[1]\n"
             "os.listdir(p) if os.path.isdir(p) else open(p, 'rb').read(1)")
    r = subprocess.run(list(OTHER_RUN) + [sys.executable, "-c", probe, path],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return r.returncode == 0


def writes_at_most(n):
    """For a command that copies a device: no file it writes grows beyond n
    bytes (a copy without an end fails instead of filling the disk)."""
    def limit():
        resource.setrlimit(resource.RLIMIT_FSIZE, (n, n))
    return limit


class Stoppable:
    """A command started in the background, its standard error read as it
    comes."""

    def __init__(self, args, cwd=None, env=None, preexec_fn=None):
        self.proc = subprocess.Popen(command(*args), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=cwd,
                                     env=env, preexec_fn=preexec_fn)
        self.err = []
        self.out = []
        self.readers = [threading.Thread(target=lambda: self.err.extend(iter(self.proc.stderr.readline, b""))),
                        threading.Thread(target=lambda: self.out.append(self.proc.stdout.read()))]
        for t in self.readers:
            t.start()

    def stderr(self):
        return b"".join(self.err)

    def signal(self, sig):
        self.proc.send_signal(sig)

    def finish(self, timeout=300):
        self.proc.wait(timeout=timeout)
        for t in self.readers:
            t.join(timeout=60)
        self.proc.stdout.close()
        self.proc.stderr.close()
        return self.proc.returncode


class SharedFolders(Case):
    """OUT in a sticky folder everyone may write to: links and files there
    are treated as the kernel's protections for such folders treat them."""

    def setUp(self):
        super().setUp()
        needs_root(self)
        self.shared = self.dir / "shared"
        self.shared.mkdir()
        os.chmod(self.shared, 0o1777)
        secret = self.dir / "secret"
        secret.mkdir()
        self.important = secret / "important.conf"
        self.important.write_bytes(b"important\n")

    def convert_to(self, name):
        return run("convert", example(EXAMPLE_CSV), self.shared / name)

    def test_what_another_user_put_there_is_not_written(self):
        link = self.shared / "x.tsv"
        os.symlink(self.important, link)
        os.lchown(link, OTHER, OTHER)
        theirs = self.shared / "theirs.tsv"
        theirs.write_bytes(b"their contents")
        os.chown(theirs, OTHER, OTHER)
        for name, part in [("x.tsv", "such a link is not followed"),
                           ("theirs.tsv", "belongs to another user")]:
            with self.subTest(out=name):
                r = self.convert_to(name)
                self.assertFailure(r, "will not write", name, part)
        self.assertEqual(self.important.read_bytes(), b"important\n")
        self.assertEqual(theirs.read_bytes(), b"their contents")
        self.assertTrue(os.path.islink(link))
        self.assertEqual(leftovers(self.shared), [])

    def test_no_file_is_made_through_a_link_to_nothing(self):
        missing = self.important.parent / "new.conf"
        os.symlink(missing, self.shared / "dangling.tsv")
        r = self.convert_to("dangling.tsv")
        self.assertFalse(os.path.exists(missing))
        self.assertEqual(leftovers(self.shared), [])
        if not win32():
            # Under wine a link to nothing looks like no file: the result
            # takes the link's own place, as a rename does.
            self.assertFailure(r, "will not write", "dangling.tsv", "no file is created through a link")
            self.assertTrue(os.path.islink(self.shared / "dangling.tsv"))

    def test_links_of_the_user_or_the_folder_owner_are_followed(self):
        want = converted(example(EXAMPLE_CSV), self.dir)
        os.symlink(self.important, self.shared / "mine.tsv")
        r = self.convert_to("mine.tsv")
        if win32():
            # Windows shows no owner of a link: none is followed there.
            self.assertFailure(r, "will not write", "mine.tsv", "not followed")
            self.assertEqual(self.important.read_bytes(), b"important\n")
            return
        self.assertEqual(r.status, 0, r)
        self.assertEqual(self.important.read_bytes(), want)
        self.assertTrue(os.path.islink(self.shared / "mine.tsv"))
        # A folder of another user's, and that user's link in it.
        theirs = self.dir / "theirs"
        theirs.mkdir()
        os.chmod(theirs, 0o1777)
        os.chown(theirs, OTHER, OTHER)
        self.important.write_bytes(b"important\n")
        os.symlink(self.important, theirs / "owner.tsv")
        os.lchown(theirs / "owner.tsv", OTHER, OTHER)
        r = run("convert", example(EXAMPLE_CSV), theirs / "owner.tsv")
        self.assertEqual(r.status, 0, r)
        self.assertEqual(self.important.read_bytes(), want)


class HardLinks(Case):
    """A file with other names gets the whole result in place: not torn by
    a signal, nor by a second command writing it at the same time."""

    def linked_out(self):
        out = self.file("out.tsv", b"old contents")
        os.link(out, self.dir / "other.tsv")
        return out

    def stop_while_copying(self, sig):
        """Starts a conversion into OUT and stops it with sig once OUT is
        being written (the process frozen meanwhile)."""
        out = self.linked_out()
        cmd = Stoppable(["convert", big_file(), out])

        def copying():
            with open(out, "rb") as f:
                return not f.read(12).startswith(b"old contents")
        self.assertTrue(wait_for(lambda: copying() or cmd.proc.poll() is not None))
        cmd.signal(signal.SIGSTOP)
        cmd.signal(sig)
        cmd.signal(signal.SIGCONT)
        cmd.finish()
        return out, cmd

    def test_a_stop_does_not_tear_it(self):
        want = converted(big_file(), self.dir)
        sigs = [signal.SIGINT, signal.SIGTERM, signal.SIGKILL]
        for sig in sigs:
            with self.subTest(signal=sig):
                out, cmd = self.stop_while_copying(sig)
                # A copy that goes on when the command is gone ends soon.
                self.assertTrue(wait_for(lambda: out.read_bytes() == want and not leftovers(self.dir),
                                         seconds=60, step=0.05),
                                "%d of %d bytes, %s left; %r" % (len(out.read_bytes()), len(want),
                                                                leftovers(self.dir), cmd.stderr()))
                self.assertEqual((self.dir / "other.tsv").read_bytes(), want)
                os.remove(out)
                os.remove(self.dir / "other.tsv")

    def test_two_commands_do_not_mix(self):
        second = self.file("second.csv", big_rows(b"y", 300000))
        want = converted(second, self.dir)
        out = self.linked_out()
        first = Stoppable(["convert", big_file(), out])
        self.assertTrue(wait_for(lambda: not out.read_bytes()[:12].startswith(b"old contents")
                                 or first.proc.poll() is not None))
        first.signal(signal.SIGSTOP)
        later = Stoppable(["convert", second, out])
        time.sleep(1)
        first.signal(signal.SIGCONT)
        self.assertEqual(first.finish(), 0, first.stderr())
        self.assertEqual(later.finish(), 0, later.stderr())
        self.assertEqual(out.read_bytes(), want)
        self.assertEqual((self.dir / "other.tsv").read_bytes(), want)
        self.assertEqual(leftovers(self.dir), [])


class WhileWritten(Case):
    """Nobody else can read the result while it is written, and OUT keeps
    its mode."""

    def test_the_result_is_the_users_alone_until_it_is_in_place(self):
        needs_other_user(self)
        os.chmod(self.dir, 0o755)
        tmp = self.dir / "tmp"
        tmp.mkdir(mode=0o1777)
        os.chmod(tmp, 0o1777)
        env = dict(os.environ, TMPDIR=str(tmp))
        for args in [[], ["--out-encoding", "utf-8"]]:
            with self.subTest(args=args):
                out = self.file("secret.tsv", b"old secret")
                os.chmod(out, 0o600)
                cmd = Stoppable(["convert", big_file(), out] + args, env=env)
                self.assertTrue(wait_for(lambda: leftovers(self.dir) or cmd.proc.poll() is not None))
                cmd.signal(signal.SIGSTOP)
                try:
                    made = [self.dir / n for n in leftovers(self.dir)]
                    made += [p for n in made if p_isdir(n) for p in (n / m for m in os.listdir(n))]
                    made += [tmp / n for n in os.listdir(tmp)]
                    self.assertTrue(made)
                    for p in made:
                        self.assertFalse(can_read_as_other(str(p)), p)
                finally:
                    cmd.signal(signal.SIGCONT)
                self.assertEqual(cmd.finish(), 0, cmd.stderr())
                self.assertEqual(stat.S_IMODE(os.stat(out).st_mode), 0o600)
                self.assertEqual(leftovers(self.dir), [])

    def test_out_keeps_its_mode(self):
        for mode in [0o600, 0o640]:
            with self.subTest(mode=oct(mode)):
                out = self.file("out.tsv", b"old contents")
                os.chmod(out, mode)
                r = run("convert", example(EXAMPLE_CSV), out)
                self.assertEqual(r.status, 0, r)
                self.assertEqual(stat.S_IMODE(os.stat(out).st_mode), mode)


def p_isdir(p):
    return os.path.isdir(p) and not os.path.islink(p)


class ReadOnly(Case):
    """A file that may not be written is refused, as the shell refuses to
    redirect into it."""

    def test_a_read_only_out_is_refused(self):
        src = self.file("w.csv", example(EXAMPLE_CSV).read_bytes())
        out = self.file("ro.tsv", b"read only")
        os.chmod(out, 0o444)
        wrapper = ()
        if not win32():
            needs_other_user(self)
            # root writes every file: the command runs as the file's owner.
            os.chown(self.dir, OTHER, OTHER)
            os.chown(out, OTHER, OTHER)
            os.chmod(src, 0o644)
            wrapper = OTHER_RUN
        r = run("convert", src, out, wrapper=wrapper)
        self.assertFailure(r, "cannot write", "ro.tsv", "Permission denied" if not win32() else "read-only")
        self.assertEqual(out.read_bytes(), b"read only")
        self.assertEqual(sorted(os.listdir(self.dir)), ["ro.tsv", "w.csv"])


def copy_folder(err):
    """The run's folder, from the note --verbose gives of IN's copy."""
    m = re.search(rb"through the DOS copy (\S+)\r?\n", err)
    if not m:
        return None
    copy = m.group(1).decode()
    if win32():
        from harness import wine_temp_folder
        return wine_temp_folder() / copy.split("\\")[-2]
    return os.path.dirname(copy)


class Streams(Case):
    """A device or a stream as IN is copied up to what the engine can read,
    recognize reads only what it looks at, and the copy goes when the
    command is stopped."""

    def test_recognize_reads_only_its_sample(self):
        for args in [[], ["--encoding", "latin1"]]:
            with self.subTest(args=args):
                with open("/dev/zero", "rb") as zero:
                    proc = subprocess.run(command("recognize", "-", "--verbose", *args), stdin=zero,
                                          stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                          preexec_fn=writes_at_most(64 << 20), timeout=120)
                self.assertEqual(proc.returncode, 1, proc.stderr)
                self.assertIn(b"a control byte 0x00 at offset 0", proc.stderr)
                folder = copy_folder(proc.stderr)
                self.assertIsNotNone(folder, proc.stderr)
                self.assertFalse(os.path.exists(folder))

    def test_a_device_is_copied_up_to_the_engines_limit(self):
        free = shutil.disk_usage(tempfile.gettempdir()).free
        if free < (6 << 30):
            self.skipTest("the copy takes 4 GiB of the temporary folder's disk, which has %d MB free"
                          % (free >> 20))
        proc = subprocess.run(command("count", "/dev/zero", "--verbose"), stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              preexec_fn=writes_at_most(9 << 29), timeout=300)
        self.assertEqual(proc.returncode, 1, proc.stderr[-300:])
        last = proc.stderr.decode().splitlines()[-1]
        self.assertIn("cannot read /dev/zero: the file is too large: the engine reads files of less "
                      "than 4 GiB", last)
        self.assertFalse(os.path.exists(copy_folder(proc.stderr)))

    def test_a_stop_removes_the_copy(self):
        for sig in [signal.SIGINT, signal.SIGTERM]:
            with self.subTest(signal=sig):
                cmd = Stoppable(["count", "/dev/zero", "--verbose"], preexec_fn=writes_at_most(9 << 29))
                self.assertTrue(wait_for(lambda: copy_folder(cmd.stderr()) or cmd.proc.poll() is not None))
                folder = copy_folder(cmd.stderr())
                time.sleep(0.5)
                cmd.signal(sig)
                cmd.finish()
                # Under wine the run's keeper removes it once the program is gone.
                self.assertTrue(wait_for(lambda: not os.path.exists(folder), seconds=60, step=0.05),
                                folder)


class GrowingInput(Case):
    """An IN that changes while it is converted is reported; --strict
    refuses it."""

    def test_rows_added_meanwhile(self):
        for strict in [False, True]:
            with self.subTest(strict=strict):
                src = self.file("growing.csv", big_rows(rows=300000))
                out = self.file("out.tsv", b"old contents")
                cmd = Stoppable(["convert", src, out] + (["--strict"] if strict else []))
                self.assertTrue(wait_for(lambda: leftovers(self.dir) or cmd.proc.poll() is not None))
                cmd.signal(signal.SIGSTOP)
                with open(src, "ab") as f:
                    f.write(b'"300000","half a row')
                cmd.signal(signal.SIGCONT)
                status = cmd.finish()
                err = cmd.stderr().decode("utf-8", "replace")
                self.assertIn("growing.csv changed while it was read (its size went from", err)
                self.assertIn("the last row read may be incomplete", err)
                if strict:
                    self.assertEqual(status, 1, err)
                    self.assertIn("--strict", err)
                    self.assertEqual(out.read_bytes(), b"old contents")
                else:
                    self.assertEqual(status, 0, err)
                    self.assertIn(b"300000 records", b"".join(cmd.out))
                self.assertEqual(leftovers(self.dir), [])


class ControlCharactersInNames(Case):
    """A file name's control characters never reach the terminal as they
    are."""

    NAME = "esc\x1b]0;pwned\x07\x1b[2J.csv"

    def assertEscaped(self, r):
        for stream in (r.out, r.err):
            self.assertNotIn(b"\x1b", stream, r)
            self.assertNotIn(b"\x07", stream, r)
        self.assertIn(b"esc\\x1B]0;pwned\\x07\\x1B[2J.csv", r.out + r.err, r)

    def test_names_in_messages(self):
        # Names that are not there, on both builds.
        missing = str(self.dir / self.NAME)
        for args in [["recognize", missing], ["count", missing], ["show", missing],
                     ["convert", missing, self.dir / "out.tsv"],
                     ["convert", example(EXAMPLE_CSV), self.dir / ("nowhere\x1b[2J") / "out.tsv"],
                     ["show", missing, "--bogus\x1b[2J"]]:
            with self.subTest(args=args[0]):
                r = run(*args)
                self.assertNotEqual(r.status, 0, r)
                for stream in (r.out, r.err):
                    self.assertNotIn(b"\x1b", stream, r)
                    self.assertNotIn(b"\x07", stream, r)

    def test_names_of_files_that_are_there(self):
        if win32():
            self.skipTest("Windows file names hold no control characters")
        src = self.file(self.NAME, example(EXAMPLE_CSV).read_bytes())
        for args in [["recognize", src], ["count", src], ["show", src, "--head", "1"],
                     ["convert", src, self.dir / ("out" + self.NAME)], ["convert", src, "-"]]:
            with self.subTest(args=args[0]):
                r = run(*args)
                self.assertEqual(r.status, 0, r)
                self.assertEscaped(r)
        # The progress bar names the file too.
        r, _ = run_on_terminal("count", src, stdout_tty=False, stderr_tty=True)
        self.assertEqual(r.status, 0, r)
        self.assertNotIn(b"\x1b]", r.err)
        self.assertNotIn(b"\x07", r.err)


class Smaller(Case):
    def test_a_field_too_large_for_memory_is_one_clean_line(self):
        # A sparse file: a field of 1.2 GB of zeros after what recognition
        # examines, taking no room on the disk.
        src = self.dir / "huge-field.csv"
        with open(src, "wb") as f:
            f.write(b'"a","b"\r\n' * 4000 + b'"')
            f.seek(1200 << 20, os.SEEK_CUR)
            f.write(b'","c"\r\n')
        r = run("show", src)
        self.assertFailure(r, "cannot read", "not enough memory", "memFullErr -108")
        self.assertNotIn(b"ASSERT", r.err)
        if not win32():
            # With --verbose the engine's own assertions are listed.
            r = run("show", src, "--verbose")
            self.assertIn(b"the engine's support library: Corvane KT ASSERT", r.err)

    def test_no_hint_to_the_encoding_already_given(self):
        # A byte-order mark, and then bytes that are no UTF-16.
        src = self.file("u16.csv", b"\xff\xfea\x00,\x00b\x00\n\x00\x00\xd8x\x00")
        r = run("show", src, "--encoding", "utf-16")
        self.assertFailure(r, "is not utf-16 text")
        self.assertNotIn("--encoding utf-16 reads it", r.err_lines()[0])
        r = run("show", src, "--encoding", "utf-8")
        self.assertFailure(r, "--encoding utf-16 reads it")


if __name__ == "__main__":
    main()
