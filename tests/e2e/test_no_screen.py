"""--no-screen, the mode of a service or a scheduled task, on the real
program started as a service manager starts it: no terminal (a session of
its own), no standard input, its streams in files. Records go to standard
output as their log lines, notices to the error stream, a signal ends it
with every record written or rescued; the notices of a missing device and
of a log that refuses writes say why. On Linux and (CREA_PLATFORM=win32) the
Windows program under Wine."""

import fcntl
import glob
import os
import re
import shutil
import signal
import subprocess
import tempfile
import unittest

from acquisition import CANNOT_WRITE, RECORD_LINE, bad_lines, readings, read_bytes, sent_readings
from harness import Instrument, Wine, class_folder, platform, program, program_command, skip_unless_file, wait_until

WIN32 = platform() == "win32"
START_TIMEOUT_S = 60 if WIN32 else 15
LINE_END = b"\r\n" if WIN32 else b"\n"
F_SETPIPE_SZ = getattr(fcntl, "F_SETPIPE_SZ", 1031)  # Linux's fcntl for a pipe's size
RESCUED = re.compile(r"Attenzione: (\d+) dati non scritti su air-voltage\.log, salvati in (\S+)")


class NoScreenTest(unittest.TestCase):
    wine = None

    @classmethod
    def setUpClass(cls):
        skip_unless_file(program(), "program")
        cls.scratch = class_folder(cls, "crea-e2e-no-screen-")
        if WIN32:
            cls.wine = Wine.for_class(cls, cls.scratch)

    def setUp(self):
        self.work = tempfile.mkdtemp(dir=self.scratch)
        os.chmod(self.work, 0o755)
        self.log = os.path.join(self.work, "air-voltage.log")
        self.out = os.path.join(self.work, "out.txt")
        self.err = os.path.join(self.work, "err.txt")
        self.sent = os.path.join(self.work, "sent.txt")

    def instrument(self, *options):
        return Instrument.for_test(self, "--log", self.sent, "--wait-open", "--hold-ms", "-1", *options)

    def start(self, *args, prefix=()):
        """The program with --no-screen and args, as a service: its own
        session (no controlling terminal), no input, streams to files."""
        env = {**os.environ, **(self.wine.env if self.wine else {})}
        with open(self.out, "wb") as out, open(self.err, "wb") as err:
            proc = subprocess.Popen(
                [*prefix, *program_command("--no-screen", *args, wine=self.wine)], cwd=self.work,
                env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=err, start_new_session=True,
            )

        def stop():
            if proc.poll() is None:
                os.killpg(proc.pid, signal.SIGKILL)
            proc.wait(timeout=30)
        self.addCleanup(stop)
        return proc

    def port_args(self, sim):
        """--port for the simulator's pty: its path on Linux, COM2 under Wine."""
        if WIN32:
            self.wine.link_com(2, sim.device)
            return ("--port", "2")
        return ("--port", sim.device)

    def shown(self):
        """Standard output with the log's line ends, to be read as records."""
        out = read_bytes(self.out)
        return out if WIN32 else out.replace(b"\n", b"\r\n")

    def err_lines(self):
        return read_bytes(self.err).decode("utf-8", "replace").splitlines()

    def wait_err(self, text, timeout=20):
        return wait_until(lambda: any(text in line for line in self.err_lines()), timeout, repr(text))

    # ------------------------------------------------------------------ tests

    def test_records_go_to_standard_output_and_notices_to_the_error_stream(self):
        sim = self.instrument("--rate", "20", "--count", "30")
        proc = self.start(*self.port_args(sim), "--keep")
        wait_until(lambda: len(readings(read_bytes(self.log))) >= 30, START_TIMEOUT_S + 10,
                   "30 records in the log")
        log = read_bytes(self.log)
        # Each record as its log line, with the platform's line end, and
        # nothing else: no banner, no questions, no screen control.
        out = wait_until(lambda: (o := read_bytes(self.out)).count(LINE_END) >= 30 and o, 10,
                         "30 lines on standard output")
        self.assertEqual(out, log.replace(b"\r\n", LINE_END))
        self.assertEqual(readings(log), sent_readings(self.sent))
        self.assertEqual(read_bytes(self.err), b"")
        self.assertIsNone(proc.poll())

    @unittest.skipIf(WIN32, "signals: POSIX only")
    def test_a_signal_ends_it_with_the_kept_records_rescued(self):
        for name, number in (("SIGTERM", signal.SIGTERM), ("SIGHUP", signal.SIGHUP)):
            with self.subTest(name):
                self.setUp()
                sim = self.instrument("--rate", "20")
                proc = self.start(*self.port_args(sim), "--renew")
                wait_until(lambda: len(readings(read_bytes(self.log))) >= 5, START_TIMEOUT_S,
                           "5 records in the log")
                # A directory in the log's place: the records are kept.
                moved = os.path.join(self.work, "before.log")
                os.rename(self.log, moved)
                os.mkdir(self.log)
                self.wait_err(CANNOT_WRITE + " (si tratta di una cartella)")
                kept = len(readings(self.shown())) + 3
                wait_until(lambda: len(readings(self.shown())) >= kept, 10, "more records")
                proc.send_signal(number)
                self.assertEqual(proc.wait(timeout=15), -number)
                sim.stop()

                rescued = glob.glob(os.path.join(self.work, "air-voltage-non-scritti-*.log"))
                self.assertEqual(len(rescued), 1, os.listdir(self.work))
                match = RESCUED.search("\n".join(self.err_lines()))
                self.assertIsNotNone(match, self.err_lines())
                self.assertEqual(os.path.realpath(match.group(2)), os.path.realpath(rescued[0]))
                # Every record shown is in the log or the rescue file, once,
                # in order; the error stream holds the two notices alone.
                written = read_bytes(moved) + read_bytes(rescued[0])
                self.assertEqual(bad_lines(written), [])
                self.assertEqual(readings(written), readings(self.shown()))
                self.assertEqual(int(match.group(1)), len(readings(read_bytes(rescued[0]))))
                self.assertEqual(len(self.err_lines()), 2, self.err_lines())

    def test_a_pipe_nobody_reads_never_holds_the_acquisition(self):
        # Standard output a small pipe that is never read: it is full after
        # about 140 lines, and every record still reaches the log at once.
        count = 300
        sim = self.instrument("--rate", "20", "--count", str(count))
        read_end, write_end = os.pipe()
        self.addCleanup(os.close, read_end)
        fcntl.fcntl(write_end, F_SETPIPE_SZ, 4096)
        env = {**os.environ, **(self.wine.env if self.wine else {})}
        with open(self.err, "wb") as err:
            proc = subprocess.Popen(
                program_command("--no-screen", *self.port_args(sim), "--keep", wine=self.wine),
                cwd=self.work, env=env, stdin=subprocess.DEVNULL, stdout=write_end, stderr=err,
                start_new_session=True,
            )
        os.close(write_end)
        self.addCleanup(lambda: (proc.poll() is None and os.killpg(proc.pid, signal.SIGKILL),
                                 proc.wait(timeout=30)))
        # All sent (15 s at 20 a second), then the last records are due
        # within a second of their lines.
        wait_until(lambda: len(sent_readings(self.sent)) >= count, START_TIMEOUT_S + count / 20 + 30,
                   f"the simulator to send {count} lines")
        wait_until(lambda: len(readings(read_bytes(self.log))) >= count, 1.0,
                   f"{count} records in the log within a second of the last line")
        self.assertEqual(readings(read_bytes(self.log)), sent_readings(self.sent))
        self.assertIsNone(proc.poll())

    def test_a_missing_device_is_named_with_the_reason(self):
        if WIN32:
            args, port = ("--port", "9"), 9
            tail = "(non esiste)"  # ERROR_FILE_NOT_FOUND for a COM port that is not there
        else:
            device = "/dev/serial/by-id/usb-crea-e2e-missing-if00-port0"
            args, port = ("--port", device), 97
            tail = f"({device}: non esiste)"
        proc = self.start(*args, "--keep")
        self.wait_err(f"Attenzione: porta seriale COM{port} non disponibile, nuovo tentativo "
                      f"ogni secondo {tail}", timeout=START_TIMEOUT_S)
        self.assertEqual(read_bytes(self.out), b"")
        self.assertIsNone(proc.poll())  # it keeps trying

    @unittest.skipIf(WIN32, "file permissions: POSIX only")
    def test_a_log_that_refuses_writes_is_told_with_the_reason(self):
        # Root writes through any permission: the program then runs as
        # nobody, for whom the read-only log is read-only.
        prefix = ()
        sim = self.instrument("--rate", "20")
        if os.geteuid() == 0:
            if not shutil.which("setpriv"):
                self.skipTest("running as root without setpriv: a read-only log cannot be made")
            prefix = ("setpriv", "--reuid=65534", "--regid=65534", "--clear-groups")
            os.chmod(sim.device, 0o666)  # the pty, for nobody too
        with open(self.log, "wb") as f:
            f.write(b"2020-02-12 14:26:06 , 1.00\r\n")
        os.chmod(self.log, 0o444)
        self.start(*self.port_args(sim), "--keep", prefix=prefix)
        self.wait_err(CANNOT_WRITE + " (permesso negato)", timeout=START_TIMEOUT_S)
        self.assertEqual(read_bytes(self.log), b"2020-02-12 14:26:06 , 1.00\r\n")
        # The records are still shown while they wait in memory.
        wait_until(lambda: RECORD_LINE.match(self.shown()), 10, "a record on standard output")

    def test_it_needs_both_answers(self):
        for args in ((), ("--port", "2"), ("--keep",)):
            with self.subTest(args=args):
                proc = self.start(*args)
                self.assertEqual(proc.wait(timeout=START_TIMEOUT_S), 2)
                self.assertIn("l'opzione --no-screen richiede --port e --keep (o --renew)",
                              read_bytes(self.err).decode())


if __name__ == "__main__":
    unittest.main()
