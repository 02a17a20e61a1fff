"""Nothing lost at the edges: a line waiting in the port when the program is
asked to end becomes a record first; records the log could not take yet
when the program ends (Esc, Alt+C, a signal) are written once more, else
rescued to a file of their own and announced; a silent line does not hold them in memory;
a closed error-stream reader does not kill the program; the shell's prompt
starts on a line of its own.

The log is kept from being written by a directory in its place (as in
test_faults); the cases that Wine can show also run for the Windows build."""

import errno
import fcntl
import glob
import os
import re
import shlex
import signal
import struct
import subprocess
import termios
import time
import unittest

from acquisition import (
    CANNOT_WRITE, RESTORED, ProgramTestCase, bad_lines, read_bytes, readings,
    sent_readings,
)
from harness import Instrument, platform, program_command, wait_until

WIN32 = platform() == "win32"
UNWRITTEN = re.compile(r"Attenzione: (\d+) dati non ancora scritti su air-voltage\.log: "
                       r"premere di nuovo Esc per uscire comunque")
RESCUED = re.compile(r"Attenzione: (\d+) dati non scritti su air-voltage\.log, salvati in (\S+)")
RESCUE_GLOB = "air-voltage-non-scritti-*.log"


def process_state(pid):
    """The state letter of a process in /proc ("T" stopped), "" when gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return ""


def waiting_bytes(fd):
    """How many received bytes wait unread in the terminal device of fd."""
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]


def posix_only(test):
    return unittest.skipIf(WIN32, "skipped: POSIX signals and pipes")(test)


class EndsTest(ProgramTestCase):
    scratch_prefix = "crea-ends-"

    def block_log(self, run):
        """A directory in the log's place, once some records are written;
        returns the file the records so far were moved to."""
        run.wait_readings(5)
        moved = self.path("before.log")
        os.rename(self.log, moved)
        os.mkdir(self.log)
        self.seen(run, CANNOT_WRITE)
        return moved

    def seen(self, run, text, timeout=20):
        return run.seen(text, timeout)

    def sent_lines(self, count, timeout=30):
        return wait_until(lambda: len(s := sent_readings(self.sent)) >= count and s, timeout,
                          f"the simulator to send {count} lines")

    def assert_every_record_once(self, sent, *paths):
        data = b"".join(read_bytes(p) for p in paths)
        self.assertEqual(bad_lines(data), [])
        self.assertEqual(readings(data), sent)

    # ------------------------------------------------------------------ tests

    def test_a_silent_line_does_not_hold_kept_records(self):
        _, run = self.start_acquiring(30)
        moved = self.block_log(run)
        sent = self.sent_lines(30)
        time.sleep(1.5)  # the line is silent from here on
        os.rmdir(self.log)
        # No new line comes, yet the records reach the log within seconds.
        rows = self.seen(run, RESTORED, timeout=10)
        self.assertEqual(len(RESTORED.findall(rows)), 1)
        self.assert_every_record_once(sent, moved, self.log)
        self.assertEqual(run.esc(), 0)

    def test_esc_with_records_unwritten_asks_again_then_rescues_them(self):
        stderr = self.path("stderr")
        _, run = self.start_acquiring(40, stderr=stderr)
        moved = self.block_log(run)
        sent = self.sent_lines(40)
        run.term.send_keys("Escape")
        rows = self.seen(run, UNWRITTEN)
        # Not ended: acquisition and retries go on.
        time.sleep(1.0)
        self.assertIsNone(run.term.exit_status())
        self.assertGreater(int(UNWRITTEN.search(rows).group(1)), 0)
        self.assertEqual(run.esc(), 0)
        rescued = glob.glob(self.path(RESCUE_GLOB))
        self.assertEqual(len(rescued), 1, os.listdir(self.work))
        # Every record is either in the log (before the outage) or rescued,
        # once, in order; the report names the file.
        self.assert_every_record_once(sent, moved, rescued[0])
        report = read_bytes(stderr).decode()
        match = RESCUED.search(report)
        self.assertIsNotNone(match, report)
        self.assertEqual(int(match.group(1)), len(readings(read_bytes(rescued[0]))))
        shown = match.group(2)
        if WIN32 and shown.startswith("Z:\\"):  # Wine's drive for the root of the file system
            shown = shown[2:].replace("\\", "/")
        self.assertEqual(os.path.realpath(shown), os.path.realpath(rescued[0]))

    @unittest.skipUnless(WIN32, "skipped: a console control event")
    def test_a_control_event_rescues_the_kept_records_and_never_holds_the_window(self):
        # Wine turns SIGINT (Ctrl+C at its terminal) into a control event,
        # which ends the program as a closed window does: nobody is there to
        # answer a hold. Sent to the program alone: the tty's Ctrl+C would end
        # the pane's shell too.
        _, run = self.start_acquiring(30)
        moved = self.block_log(run)
        sent = self.sent_lines(30)
        self.seen(run, f" , {sent[-1]}        ")  # the last line is a record
        os.kill(run.pid(), signal.SIGINT)
        self.assertEqual(run.term.wait_exit(15, release_hold=False), 0)
        self.assertFalse(run.screen_has("Premere un tasto per chiudere la finestra"), run.term.capture())
        rescued = glob.glob(self.path(RESCUE_GLOB))
        self.assertEqual(len(rescued), 1, os.listdir(self.work))
        self.assert_every_record_once(sent, moved, rescued[0])

    @unittest.skipUnless(WIN32, "skipped: a console control event")
    def test_a_control_event_without_a_screen_rescues_the_kept_records_too(self):
        # A run without a screen that has a console (a command file started
        # by hand): its Ctrl+C ends it as one with a screen, not by the
        # platform's default, which would lose the kept records.
        sim = self.instrument("--count", "30", "--rate", "20", "--wait-open", "--hold-ms", "-1")
        run = self.run_program()
        run.start(device=sim.device, port=2, args=("--no-screen", "--port", "2", "--renew"),
                  wait_prompt=False)
        moved = self.block_log(run)
        sent = self.sent_lines(30)
        self.seen(run, f" , {sent[-1]}")  # the last line is a record
        os.kill(run.pid(), signal.SIGINT)
        self.assertEqual(run.term.wait_exit(15, release_hold=False), 0)
        rescued = glob.glob(self.path(RESCUE_GLOB))
        self.assertEqual(len(rescued), 1, os.listdir(self.work))
        self.assert_every_record_once(sent, moved, rescued[0])

    def test_an_interruption_or_signal_writes_the_kept_records_when_it_can(self):
        ends = [("Alt+C", lambda run: run.term.send_keys("M-c"), 0)]
        if not WIN32:
            ends += [("SIGTERM", lambda run: os.kill(run.pid(), signal.SIGTERM), 128 + signal.SIGTERM),
                     ("SIGHUP", lambda run: os.kill(run.pid(), signal.SIGHUP), 128 + signal.SIGHUP)]
        for name, end, status in ends:
            with self.subTest(end=name):
                self.setUp()
                _, run = self.start_acquiring(30, rate="50")
                moved = self.block_log(run)
                sent = self.sent_lines(30)
                self.seen(run, f" , {sent[-1]}        ")  # the last line is a record
                os.rmdir(self.log)
                end(run)  # before a retry could get there, most of the time
                self.assertEqual(run.term.wait_exit(20), status)
                self.assert_every_record_once(sent, moved, self.log)
                self.assertEqual(glob.glob(self.path(RESCUE_GLOB)), [])
                run.term.kill()

    @posix_only
    def test_with_no_file_to_be_had_the_records_go_to_the_error_stream(self):
        # The working directory removed under the program: neither the log
        # nor a rescue file beside it can be made, and the temporary folder
        # is missing too.
        stderr = self.path("stderr")
        where = self.path("run")
        os.mkdir(where)
        sim = self.instrument("--count", "20", "--rate", "40", "--wait-open", "--hold-ms", "-1")
        run = self.run_program(where)
        run.start(device=sim.device, stderr=stderr, before="export TMPDIR=/nonexistent-crea; ")
        run.answer_both("1", "1")
        run.wait_readings(5)
        moved = self.path("before.log")
        os.rename(run.log, moved)
        os.mkdir(run.log)
        self.seen(run, CANNOT_WRITE)
        run.pid()

        def removed():
            for name in os.listdir(where):
                entry = os.path.join(where, name)
                (os.rmdir if os.path.isdir(entry) else os.unlink)(entry)
            try:
                os.rmdir(where)
                return True
            except OSError:  # the program made its log again meanwhile
                return False
        wait_until(removed, 10, "the working directory to go")
        sent = self.sent_lines(20)
        time.sleep(0.5)
        run.term.send_keys("M-c")
        self.assertEqual(run.term.wait_exit(20), 0)
        report = read_bytes(stderr)
        self.assertIn(b"nessun file di salvataggio possibile; eccoli:\r\n", report)
        printed = report.split(b"eccoli:\r\n", 1)[1]
        written = read_bytes(moved)
        self.assertEqual(bad_lines(written + printed), [])
        self.assertEqual(readings(written + printed), sent)

    @posix_only
    def test_a_closed_error_stream_reader_does_not_kill_it_nor_leave_the_terminal_raw(self):
        sim = self.instrument("--count", "0", "--rate", "10", "--wait-open")
        run = self.run_program()
        before, status = self.path("stty-before"), self.path("status")
        prog = shlex.join(program_command())
        inner = (f"stty -g > {shlex.quote(before)}; "
                 f"{{ {prog} 2>&1 >/dev/null; echo $? > {shlex.quote(status)}; }} | true")
        run.term.start(["sh", "-c", inner], cwd=self.work, env={"COM1": sim.device})
        run.term.wait_for("Inserire il numero della porta seriale:")
        time.sleep(0.3)  # the reader `true` is long gone
        run.term.send_keys("M-c")  # the report goes to the closed pipe
        wait_until(lambda: read_bytes(status).strip(), 20, "the program to end")
        self.assertEqual(read_bytes(status).strip(), b"0")
        tty = run.term._tmux("display-message", "-p", "-t", "main", "#{pane_tty}").stdout.decode().strip()
        after = subprocess.run(["stty", "-g", "-F", tty], capture_output=True, timeout=10, check=True)
        self.assertEqual(after.stdout, read_bytes(before))

    def test_a_line_in_the_port_when_the_end_comes_becomes_a_record(self):
        # The program is held (SIGSTOP) while the line is sent and until the
        # port has it whole, the end is asked, and only then does it go on:
        # so the line is in the port, unread, when the end comes. Under Wine
        # SIGINT is the outside end: it turns it into a console control
        # event, as a closed window.
        if WIN32:
            ends = [("SIGINT", lambda run: os.kill(run.pid(), signal.SIGINT), 0)]
        else:
            ends = [("SIGTERM", lambda run: os.kill(run.pid(), signal.SIGTERM),
                     128 + signal.SIGTERM)]
        # (Esc is no case here: a lone Esc completes only once no byte
        # follows it, so the line is read before it anyway.)
        ends.append(("Alt+C", lambda run: run.term.send_keys("M-c"), 0))
        for name, end, status in ends:
            with self.subTest(end=name):
                self.setUp()
                sim = Instrument.for_test(self, "--stdin", "--wait-open", "--hold-ms", "-1", stdin=True)
                run = self.run_program()
                run.start(device=sim.device)
                run.answer_both("1", "1")
                sim.send("14\n")
                run.wait_readings(1)
                watch = self.port_watch(sim.device)
                pid = run.pid()
                os.kill(pid, signal.SIGSTOP)
                self.addCleanup(self.resume, pid)
                wait_until(lambda: process_state(pid) in ("T", "t"), 10, "the program to stop")
                sim.send("15\n")
                wait_until(lambda: waiting_bytes(watch) >= 4, 10, "the line in the port")
                end(run)
                os.kill(pid, signal.SIGCONT)
                self.assertEqual(run.term.wait_exit(20, release_hold=name != "SIGINT"), status)
                self.assertEqual(readings(run.log_bytes()), ["14.00", "15.00"])
                self.assertEqual(bad_lines(run.log_bytes()), [])
                run.term.kill()

    def port_watch(self, device):
        """A descriptor of the port of its own, to see how many bytes wait
        in it. The program holds the port for itself: only root opens it
        beside the program on Linux (Wine's program does not hold it so)."""
        try:
            fd = os.open(device, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
        except OSError as error:
            if error.errno == errno.EBUSY:
                self.skipTest("skipped: the port held by the program opens for root only")
            raise
        self.addCleanup(os.close, fd)
        return fd

    @staticmethod
    def resume(pid):
        try:
            os.kill(pid, signal.SIGCONT)
        except ProcessLookupError:
            pass

    def test_after_the_end_the_cursor_starts_a_fresh_line(self):
        _, run = self.start_acquiring(3)
        run.wait_readings(3)
        rows = run.term.wait_for(lambda rows: sum("Per uscire" in r for r in rows) == 3)
        last = max(i for i, r in enumerate(rows) if "Per uscire" in r)
        self.assertEqual(run.esc(), 0)
        x, y = run.term.cursor()
        self.assertEqual(x, 0)
        self.assertGreater(y, last)


if __name__ == "__main__":
    unittest.main()
