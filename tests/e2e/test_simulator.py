"""The instrument simulator, read from the port end as the program reads it."""

import os
import select
import subprocess
import tempfile
import termios
import time
import tty
import unittest

import harness


def read_text(path):
    with open(path) as f:
        return f.read()


class PortEnd:
    """The port end opened raw and flushed, as the program opens its serial device."""

    def __init__(self, path, flush=True):
        self.fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        tty.setraw(self.fd, termios.TCSANOW)
        if flush:
            termios.tcflush(self.fd, termios.TCIOFLUSH)
        self.closed_by_instrument = False

    def read(self, until, timeout=5.0):
        """Reads until the bytes end with `until`, the instrument closes, or time runs out."""
        data = b""
        deadline = time.monotonic() + timeout
        while not data.endswith(until) and time.monotonic() < deadline:
            if select.select([self.fd], [], [], 0.05)[0]:
                data += self._chunk()
                if self.closed_by_instrument:
                    break
        return data

    def _chunk(self):
        try:
            chunk = os.read(self.fd, 4096)
        except BlockingIOError:
            return b""
        except OSError:  # EIO: the instrument's end is gone
            chunk = b""
        if not chunk:
            self.closed_by_instrument = True
        return chunk

    def read_until_quiet(self, quiet=0.5, timeout=10.0):
        """Everything that arrives until nothing more comes for `quiet` seconds."""
        data = b""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and not self.closed_by_instrument:
            if not self.quiet_for(quiet):
                data += self._chunk()
            elif data:
                break
        return data

    def quiet_for(self, seconds):
        return not select.select([self.fd], [], [], seconds)[0]

    def close(self):
        os.close(self.fd)


class SimulatorTest(unittest.TestCase):
    def setUp(self):
        if harness.platform() != "posix":
            self.skipTest("skipped: the simulator is a Linux tool, tested with the Linux build")
        harness.skip_unless_file(harness.simulator(), "instrument simulator")
        self.work = tempfile.mkdtemp(prefix="crea-sim-")
        self.addCleanup(subprocess.run, ["rm", "-rf", self.work])

    def start(self, *options, stdin=False):
        return harness.Instrument.for_test(self, *options, stdin=stdin)

    def open(self, path, flush=True):
        port = PortEnd(path, flush)
        self.addCleanup(port.close)
        return port

    def test_generated_lines(self):
        cases = [
            # options, check of every byte sent
            (["--values", "seq:-1", "--count", "3"], lambda b: self.assertEqual(b, b"-1\r\n0\r\n1\r\n")),
            (["--values", "const:42", "--count", "2", "--line-end", "lf"],
             lambda b: self.assertEqual(b, b"42\n42\n")),
            (["--values", "random:5:6", "--count", "20"],
             lambda b: self.assertLessEqual(set(b.split(b"\r\n")[:-1]), {b"5", b"6"})),
            (["--values", "const:7", "--count", "3", "--noise", "4"], self.check_noise),
            (["--values", "const:42", "--count", "1", "--random-bytes", "0.1"],
             lambda b: (self.assertTrue(b.endswith(b"\r\n42\r\n")), self.assertGreater(len(b), 1000))),
        ]
        for options, check in cases:
            with self.subTest(options=options):
                log = os.path.join(self.work, "sent.log")
                sim = self.start("--rate", "0", "--wait-open", "--hold-ms", "-1", "--log", log, *options)
                port = self.open(sim.port)
                check(port.read_until_quiet())
                count = int(options[options.index("--count") + 1])
                sent = harness.wait_until(lambda: (v := read_text(log).split()) and len(v) == count and v,
                                          5, "the log")
                if "const:42" in options:
                    self.assertEqual(set(sent), {"42"})
                self.assertEqual(sim.stop(), 0)

    def check_noise(self, data):
        lines = data.split(b"7\r\n")
        self.assertEqual(lines[0], b"")
        for noise in lines[1:]:
            self.assertEqual(len(noise), 4)
            self.assertFalse(set(noise) & set(b"0123456789-\r\n"))

    def test_waits_for_the_program_to_open_and_flush_the_port(self):
        sim = self.start("--count", "2", "--rate", "0", "--wait-open", "--hold-ms", "-1")
        time.sleep(0.3)  # nothing may be sent before the port is open
        port = self.open(sim.port, flush=False)
        time.sleep(0.2)  # the program sets the port up, then discards what is pending
        termios.tcflush(port.fd, termios.TCIOFLUSH)
        self.assertEqual(port.read(b"2\r\n"), b"1\r\n2\r\n")

    def test_stdin_lines_split_inside_the_line(self):
        sim = self.start("--stdin", "--split-ms", "400", "--line-end", "lf", "--hold-ms", "-1", stdin=True)
        port = self.open(sim.port)
        sim.send("12\nAB 7\r\n")
        first = port.read(b"1", timeout=5)
        self.assertEqual(first, b"1")
        self.assertTrue(port.quiet_for(0.15), "the rest of the line came without the pause")
        self.assertEqual(port.read(b"AB 7\n", timeout=5), b"2\nAB 7\n")

    def test_raw_stdin_is_forwarded_unchanged(self):
        sim = self.start("--stdin", "--raw", "--hold-ms", "-1", stdin=True)
        port = self.open(sim.port)
        sim.send("1\r2\r\n\x00x")
        self.assertEqual(port.read(b"x"), b"1\r2\r\n\x00x")

    def test_cable_pulled_mid_line_and_plugged_back_behind_the_link(self):
        link = os.path.join(self.work, "ttyINSTR")
        log = os.path.join(self.work, "sent.log")
        sim = self.start("--link", link, "--count", "4", "--rate", "0", "--values", "seq:1",
                         "--reopen-after", "2", "--reopen-mid-line", "--reopen-gap-ms", "500",
                         "--wait-open", "--hold-ms", "-1", "--log", log)
        first_device = os.readlink(link)
        port = self.open(link)
        self.assertEqual(port.read(b"\x00", timeout=5), b"1\r\n2\r\n3")  # cut inside line 3
        self.assertTrue(port.closed_by_instrument)
        harness.wait_until(lambda: os.path.lexists(link) and os.readlink(link) != first_device,
                           10, "a new pty behind the link")
        again = self.open(link)
        self.assertEqual(again.read(b"5\r\n"), b"4\r\n5\r\n")
        # The simulator notes a line in its log after it went out on the port.
        harness.wait_until(lambda: len(read_text(log).split()) >= 4, 10,
                           "the simulator's log of the lines it sent")
        self.assertEqual(read_text(log).split(), ["1", "2", "4", "5"])
        self.assertEqual(sim.stop(), 0)
        self.assertFalse(os.path.lexists(link), "the link outlived the simulator")

    def test_bad_options_are_refused(self):
        for options in (["--bogus"], ["--values", "random:9:1"], ["--line-end", "crcr"], ["--raw"]):
            with self.subTest(options=options):
                run = subprocess.run([harness.simulator(), *options], capture_output=True, timeout=10)
                self.assertEqual(run.returncode, 2)
                self.assertIn(b"usage:", run.stderr)
        # A value beyond what it can send is refused, not sent as the
        # nearest one.
        for pattern in ("const:9223372036854775808", "const:-99999999999999999999",
                        "seq:99999999999999999999", "random:0:9223372036854775808"):
            with self.subTest(pattern=pattern):
                run = subprocess.run([harness.simulator(), "--values", pattern, "--count", "1"],
                                     capture_output=True, timeout=10)
                self.assertEqual(run.returncode, 2)
                self.assertTrue(run.stderr.startswith(b"instrument_sim: --values: value out of range"),
                                run.stderr)


if __name__ == "__main__":
    unittest.main()
