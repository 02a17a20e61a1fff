"""The faults an operator's desk sees, each tried on the real program in a
terminal with the simulated instrument: the cable pulled and plugged back, a
port that appears late, a log deleted or moved away, a directory in the way,
a full medium, another writer, kills and signals. After each, what the
simulator sent (its --log) is compared with what the log holds: nothing
missing, nothing twice, no glued or partial record.

The faults that make sense there also run for the Windows build under Wine
(CREA_PLATFORM=win32)."""

import os
import pty
import random
import select
import signal
import struct
import subprocess
import sys
import termios
import time
import fcntl
import unittest

from acquisition import (
    CANNOT_WRITE, LOG_PROMPT, PORT_PROMPT, RESTORED, ProgramRun, ProgramTestCase, bad_lines,
    port_available, port_released, port_unavailable, read_bytes, readings, sent_readings,
)
from harness import Instrument, platform, program, wait_until

WIN32 = platform() == "win32"


def posix_only(test):
    return unittest.skipIf(WIN32, "skipped: a POSIX fault (file size limit, signals, kills)")(test)


class FaultTest(ProgramTestCase):
    scratch_prefix = "crea-faults-"

    def seen(self, run, text, timeout=20):
        return run.seen(text, timeout)

    def assert_all_sent_written(self, *paths, count, timeout=30):
        """Once the simulator has sent its count of lines: every one became
        exactly one record, in order, across the files given (in their
        order), and nothing else is there."""
        def written():
            return b"".join(read_bytes(p) for p in paths)
        sent = wait_until(lambda: len(s := sent_readings(self.sent)) >= count and s, timeout,
                          f"the simulator to send {count} lines")
        wait_until(lambda: len(readings(written())) >= len(sent), timeout, f"{len(sent)} records")
        data = written()
        self.assertEqual(bad_lines(data), [])
        self.assertEqual(readings(data), sent)
        return data

    # ---------------------------------------------------------------- faults

    def test_cable_pulled_mid_line_and_plugged_back(self):
        link = self.path("ttyINSTR")
        self.instrument("--link", link, "--count", "30", "--rate", "20", "--reopen-after", "10",
                        "--reopen-mid-line", "--reopen-gap-ms", "1500", "--wait-open",
                        "--hold-ms", "-1")
        run = self.run_program()
        # Under Wine COM1 is a link to the simulator's link, so it follows
        # every new pty put behind it.
        run.start(device=link)
        run.answer_both("1", "1")
        self.seen(run, port_unavailable(1))
        self.seen(run, port_available(1))
        data = self.assert_all_sent_written(self.log, count=30, timeout=60)
        # The lines cut by the pulls (values 11 and 22) left nothing behind.
        self.assertNotIn("11.00", readings(data))
        self.assertEqual(run.esc(), 0)

    def test_port_missing_at_start_up_then_appearing(self):
        link = self.path("ttyLATE")
        run = self.run_program()
        run.start(device=link)
        run.answer_both("1", "1")
        self.seen(run, port_unavailable(1))
        time.sleep(1.5)  # a retry or two find nothing
        self.instrument("--link", link, "--count", "5", "--rate", "20", "--wait-open",
                        "--hold-ms", "-1")
        self.assert_all_sent_written(self.log, count=5)
        self.seen(run, port_available(1))
        self.assertEqual(run.esc(), 0)

    def test_log_deleted_then_moved_away_during_acquisition(self):
        _, run = self.start_acquiring(80)
        run.wait_readings(10)
        # Deleted: the old content stays reachable under a second name only,
        # so that the check can still count it.
        deleted = self.path("deleted.log")
        os.link(self.log, deleted)
        os.unlink(self.log)
        run.wait_readings(5)
        moved = self.path("moved.log")
        os.rename(self.log, moved)
        run.wait_readings(5)
        self.assert_all_sent_written(deleted, moved, self.log, count=80)
        self.assertGreater(len(readings(read_bytes(moved))), 0)
        self.assertEqual(run.esc(), 0)

    def test_a_directory_in_the_way_for_a_while(self):
        _, run = self.start_acquiring(90)
        run.wait_readings(10)
        parts = self.put_directory_in_place_of_the_log()
        self.seen(run, CANNOT_WRITE)
        held = len(readings(b"".join(read_bytes(p) for p in parts)))
        time.sleep(1.0)  # about 20 records kept meanwhile
        self.assertEqual(len(readings(b"".join(read_bytes(p) for p in parts))), held)
        os.rmdir(self.log)
        rows = self.seen(run, RESTORED)
        data = self.assert_all_sent_written(*parts, self.log, count=90)
        recovered = [int(m.group(1)) for m in RESTORED.finditer(rows)]
        self.assertEqual(len(recovered), 1, rows)
        self.assertGreaterEqual(recovered[0], 10)
        self.assertEqual(len(readings(data)), 90)
        self.assertEqual(run.esc(), 0)

    def put_directory_in_place_of_the_log(self):
        """Moves the log away and puts a directory of its name in its place;
        a log the program makes again in the moment between is moved too.
        Returns the moved files in order."""
        parts, made = [], self.path("in-the-way")
        os.mkdir(made)
        for n in range(50):
            part = self.path(f"part{n}.log")
            try:
                os.rename(self.log, part)
                parts.append(part)
            except FileNotFoundError:
                pass
            try:
                os.rename(made, self.log)  # fails while a file of that name is back
                return parts
            except OSError:
                continue
        self.fail("the log kept coming back")

    @posix_only
    def test_medium_full_then_space_back(self):
        limit = 1000
        # A soft limit only, so that it can be raised again from outside.
        _, run = self.start_acquiring(80, prefix=["prlimit", f"--fsize={limit}:unlimited"])
        self.seen(run, CANNOT_WRITE)
        time.sleep(0.5)
        data = run.log_bytes()
        self.assertLessEqual(len(data), limit)
        self.assertEqual(bad_lines(data), [])  # no half record at the limit
        subprocess.run(["prlimit", "--pid", str(run.pid()), "--fsize=unlimited:unlimited"],
                       check=True, timeout=10)
        self.seen(run, RESTORED)
        self.assert_all_sent_written(self.log, count=80)
        self.assertEqual(run.esc(), 0)

    @unittest.skipIf(WIN32, "skipped: Wine makes an append a write at the size it last saw "
                            "(pwrite), so under Wine another writer can overwrite a record; on "
                            "Windows the file system keeps FILE_APPEND_DATA whole")
    def test_another_program_appends_at_the_same_time(self):
        _, run = self.start_acquiring(60)
        run.wait_readings(5)
        # The other writer: whole lines, one write each, as fast as it can.
        writer = subprocess.run(
            [sys.executable, "-c", OTHER_WRITER, self.log, "2.0"],
            capture_output=True, timeout=30, check=True,
        )
        theirs_sent = int(writer.stdout)
        self.assertGreater(theirs_sent, 1000)
        sent = wait_until(lambda: len(s := sent_readings(self.sent)) >= 60 and s, 30, "60 lines")
        wait_until(lambda: len(readings(run.log_bytes())) >= 60, 30, "60 records")
        ours, theirs, other = [], [], []
        for line in run.log_bytes().split(b"\r\n")[:-1]:
            if line.startswith(b"other "):
                theirs.append(line)
            elif line.startswith(b"20") and readings(line + b"\r\n"):
                ours.append(line + b"\r\n")
            else:
                other.append(line)
        self.assertEqual(other, [])
        self.assertEqual(theirs, [b"other %07d xxxxxxxxxxxxxxxx" % n for n in range(theirs_sent)])
        self.assertEqual(readings(b"".join(ours)), sent)
        self.assertEqual(run.esc(), 0)

    @posix_only
    def test_killed_at_random_moments_while_records_stream_in(self):
        rng = random.Random(7)
        for n in range(100):
            base = (n + 1) * 1_000_000
            # No --wait-open, which would cost up to a second a run: the
            # simulator sends at once, so the first record of a run may be
            # the tail of a line that the program's flush cut.
            sim = Instrument("--count", "0", "--rate", "0", "--values", f"seq:{base}")
            sim.start()
            before = len(readings(read_bytes(self.log)))
            try:
                with PtyProgram(self.work, {"COM1": sim.device}) as prog:
                    prog.wait_output(PORT_PROMPT.encode())
                    prog.type(b"1\r")
                    prog.wait_output(LOG_PROMPT.encode())
                    prog.type(b"1\r" if n == 0 else b"0\r")
                    wait_until(lambda: len(readings(read_bytes(self.log))) > before + 1, 10,
                               "records to stream in")
                    prog.drain(rng.uniform(0, 0.15))
                    prog.kill(signal.SIGKILL)
            finally:
                sim.stop()
            data = read_bytes(self.log)
            self.assertEqual(bad_lines(data), [], f"after kill {n + 1}")
            # This run's records: its simulator's lines in a row, without a
            # gap or a repeat, up to the kill.
            values = [int(r[:-3]) for r in readings(data)[before + 1:]]
            self.assertEqual(values, list(range(values[0], values[0] + len(values))), n + 1)
            self.assertEqual(values[0] // 1_000_000, n + 1)

    @posix_only
    def test_sigterm_sighup_sigint_leave_the_terminal_and_release_the_port(self):
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            for moment in ("question", "acquisition"):
                with self.subTest(signal=sig.name, moment=moment):
                    sim = Instrument.for_test(self, "--count", "0", "--rate", "20", "--wait-open")
                    run = ProgramRun(self.work)
                    try:
                        before = self.path("stty-before")
                        run.start(device=sim.device, before=f"stty -g > {before}; ")
                        if moment == "acquisition":
                            run.answer_both("1", "1")
                            run.wait_readings(3)
                        os.kill(run.pid(), sig)
                        self.assertEqual(run.term.wait_exit(15), 128 + sig)
                        tty = run.term._tmux("display-message", "-p", "-t", "main",
                                             "#{pane_tty}").stdout.decode().strip()
                        after = subprocess.run(["stty", "-g", "-F", tty], capture_output=True,
                                               timeout=10, check=True).stdout
                        self.assertEqual(after, read_bytes(before))
                        self.assertTrue(port_released(sim.device))
                    finally:
                        run.term.kill()
                        sim.stop()


# Appends whole lines to the log through its own O_APPEND descriptor, one
# write per line, for the given seconds; prints how many it wrote.
OTHER_WRITER = r"""
import os, sys, time
fd = os.open(sys.argv[1], os.O_WRONLY | os.O_APPEND)
end = time.monotonic() + float(sys.argv[2])
n = 0
while time.monotonic() < end and n < 300000:
    for _ in range(100):
        os.write(fd, b"other %07d xxxxxxxxxxxxxxxx\r\n" % n)
        n += 1
os.close(fd)
print(n)
"""


class PtyProgram:
    """The program on a pty of its own, without tmux: quick enough to be
    started and killed a hundred times. Its output is read and dropped."""

    def __init__(self, work, env):
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0))
        self.master = master
        self.output = b""
        self.proc = subprocess.Popen(
            [program()], cwd=work, env={**os.environ, "TERM": "xterm", **env},
            stdin=slave, stdout=slave, stderr=slave, start_new_session=True,
            preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0),
        )
        os.close(slave)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.kill(signal.SIGKILL)
        os.close(self.master)

    def drain(self, seconds):
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return
            if select.select([self.master], [], [], left)[0]:
                try:
                    chunk = os.read(self.master, 65536)
                except OSError:
                    return
                self.output = (self.output + chunk)[-65536:]

    def wait_output(self, text, timeout=10):
        end = time.monotonic() + timeout
        while text not in self.output:
            if time.monotonic() > end:
                raise AssertionError(f"timed out waiting for {text!r}; got {self.output[-500:]!r}")
            self.drain(0.05)
        self.output = b""

    def type(self, data):
        os.write(self.master, data)

    def kill(self, sig):
        if self.proc.poll() is None:
            self.proc.send_signal(sig)
        self.proc.wait(timeout=10)


if __name__ == "__main__":
    unittest.main()
