"""A terminal that goes away or stops: a closed terminal ends the program
within 2 s whatever the line does, with the kept records rescued and the
port released; more ending signals while it ends do not cut the rescue
short; a terminal nobody reads holds up neither the log nor an ending
signal, and shows the right screen once it drains; a job stopped and
continued in an interactive shell takes its terminal back.

POSIX terminals (tmux); every wait is bounded."""

import glob
import os
import re
import shlex
import signal
import time
import unittest

from acquisition import (
    CANNOT_WRITE, ProgramTestCase, alive, bad_lines, port_released, read_bytes, readings,
    sent_readings,
)
from harness import Instrument, platform, program_command, skip_unless, wait_until

RESCUE_GLOB = "air-voltage-non-scritti-*.log"
# A record as the screen shows it; the simulator sends 1, 2, 3...
SHOWN = re.compile(r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d , (\d+)\.00 {8}\.{5} <ESC> Per uscire")


@unittest.skipIf(platform() == "win32", "skipped: POSIX terminals")
class TerminalGoneTest(ProgramTestCase):
    scratch_prefix = "crea-gone-"

    def keeping_records(self, run, count):
        """Records kept in memory: a directory in the log's place once 5 are
        written, until all `count` lines are sent and shown. Returns the file
        the first records were moved to and the readings sent."""
        run.wait_readings(5)
        moved = os.path.join(self.work, "before.log")
        os.rename(self.log, moved)
        os.mkdir(self.log)
        run.seen(CANNOT_WRITE)
        sent = wait_until(lambda: len(s := sent_readings(self.sent)) >= count and s, 30,
                          f"{count} lines sent")
        run.seen(f" , {sent[-1]}        ")
        return moved, sent

    def assert_rescued(self, moved, sent):
        rescued = glob.glob(os.path.join(self.work, RESCUE_GLOB))
        self.assertEqual(len(rescued), 1, os.listdir(self.work))
        data = read_bytes(moved) + read_bytes(rescued[0])
        self.assertEqual(bad_lines(data), [])
        self.assertEqual(readings(data), sent)

    def tmux_server(self, run):
        return int(run.term._tmux("display-message", "-p", "#{pid}").stdout.decode())

    def stall(self, run):
        """Nobody reads the terminal from now on (its emulator is stopped)
        until the returned function is called."""
        server = self.tmux_server(run)
        os.kill(server, signal.SIGSTOP)
        resumed = []

        def resume():
            if not resumed:
                resumed.append(True)
                os.kill(server, signal.SIGCONT)
        self.addCleanup(resume)
        return resume

    # ------------------------------------------------------------------ tests

    def test_a_closed_terminal_ends_it_at_once_with_the_kept_records_rescued(self):
        for name, quiet in [("silent line", lambda sim: None), ("lost port", lambda sim: sim.stop())]:
            with self.subTest(line=name):
                self.setUp()
                sim, run = self.start_acquiring(20, "40")
                moved, sent = self.keeping_records(run, 20)
                device = sim.device
                quiet(sim)
                time.sleep(0.5)
                pid = run.pid()
                run.term._tmux("kill-pane", "-t", "main")  # as when an SSH window is closed
                wait_until(lambda: not alive(pid), 2.0, "the program to end")
                self.assert_rescued(moved, sent)
                if sim.proc is not None:
                    self.assertTrue(port_released(device))
                run.term.kill()

    def test_a_second_ending_signal_does_not_cut_the_rescue_short(self):
        for first, second in [(signal.SIGINT, signal.SIGTERM), (signal.SIGTERM, signal.SIGHUP)]:
            with self.subTest(first=first.name, second=second.name):
                self.setUp()
                _, run = self.start_acquiring(30, "50")
                moved, sent = self.keeping_records(run, 30)
                pid = run.pid()
                os.kill(pid, first)
                os.kill(pid, second)
                # Both wait for the program's next wait, which takes them in
                # the system's order: either may be the one it ends by.
                self.assertIn(run.term.wait_exit(20), (128 + first, 128 + second))
                self.assert_rescued(moved, sent)
                run.term.kill()

    def test_a_terminal_nobody_reads_holds_up_neither_the_log_nor_the_screen(self):
        _, run = self.start_acquiring(0, "20")
        run.wait_readings(5)
        resume = self.stall(run)
        # Every line sent is a record in the log within 1 s, all along.
        samples = []
        end = time.monotonic() + 30
        while time.monotonic() < end:
            samples.append((time.monotonic(), len(sent_readings(self.sent)),
                            len(readings(read_bytes(self.log)))))
            time.sleep(0.25)
        for at, _, logged in samples:
            sent_before = [sent for t, sent, _ in samples if t <= at - 1.0]
            if sent_before:
                self.assertGreaterEqual(logged, sent_before[-1], f"{at - samples[0][0]:.1f} s in")
        self.assertGreater(samples[-1][2] - samples[0][2], 20 * 25)
        logged_in_stall = samples[-1][2]
        resume()

        # Once the terminal drains, the screen shows the latest records,
        # whole and in order.
        def caught_up(rows):
            values = [int(m.group(1)) for r in rows if (m := SHOWN.fullmatch(r))]
            return (len(values) >= run.term.height - 2 and values[-1] > logged_in_stall
                    and values == list(range(values[0], values[0] + len(values))))
        run.term.wait_for(caught_up, timeout=10)
        self.assertEqual(run.esc(), 0)

    def test_an_ending_signal_acts_while_the_terminal_is_stalled(self):
        _, run = self.start_acquiring(0, "200")
        run.wait_readings(5)
        resume = self.stall(run)
        # Full by now: at full speed (some 45 records a second) the
        # terminal's buffer fills in a few hundred records.
        time.sleep(8)
        before = len(readings(read_bytes(self.log)))
        run.wait_readings(before + 100)  # still logging
        pid = run.pid()
        os.kill(pid, signal.SIGTERM)
        wait_until(lambda: not alive(pid), 2.0, "the program to end")
        # The shell reports the signal on the stalled terminal: its status
        # comes once the terminal is read again.
        resume()
        self.assertEqual(run.term.wait_exit(10), 128 + signal.SIGTERM)
        self.assertEqual(bad_lines(read_bytes(self.log)), [])

    def test_a_job_stopped_and_continued_takes_its_terminal_back(self):
        skip_unless("bash")
        for stop in (signal.SIGTSTP, signal.SIGSTOP):
            with self.subTest(stop=stop.name):
                self.setUp()
                self.stopped_and_continued(stop)

    def stopped_and_continued(self, stop):
        sim = Instrument.for_test(self, "--count", "0", "--rate", "10", "--wait-open",
                                  "--hold-ms", "-1", "--log", self.sent)
        run = self.run_program()
        run.term.start(["bash", "--norc", "--noprofile", "-i"], cwd=self.work,
                       env={"PS1": "pronto$ ", "HISTFILE": "/dev/null"})
        run.term.wait_for("pronto$")
        before, after = (os.path.join(self.work, n) for n in ("before", "after"))
        run.term.send_text(f"stty -g > {before}")
        run.term.send_keys("Enter")
        wait_until(lambda: read_bytes(before), 10, "the shell's modes")
        prog = shlex.join(program_command("--port", sim.device, "--renew"))
        run.term.send_text(f"sh -c 'echo $$ > pid; exec {prog}'")
        run.term.send_keys("Enter")
        run.wait_readings(3)
        pid = run.pid()
        os.kill(pid, stop)
        run.term.wait_for("Stopped")
        time.sleep(1.5)  # the port buffers what comes meanwhile
        stopped_at = len(sent_readings(self.sent))
        run.term.send_text("fg")
        run.term.send_keys("Enter")

        # The whole screen drawn again, the shell's lines gone, and the
        # records going on from what the port kept.
        def going_on(rows):
            values = [int(m.group(1)) for r in rows if (m := SHOWN.fullmatch(r))]
            return (values and values[-1] > stopped_at + 3
                    and not any("Stopped" in r or "pronto$" in r for r in rows))
        run.term.wait_for(going_on, timeout=10)
        # Keys as the program's: Esc ends it at once.
        run.term.send_keys("Escape")
        wait_until(lambda: not alive(pid), 2.0, "the program to end after Esc")
        run.term.wait_for("pronto$")
        run.term.send_text(f"stty -g > {after}")
        run.term.send_keys("Enter")
        wait_until(lambda: read_bytes(after), 10, "the shell's modes after")
        self.assertEqual(read_bytes(after), read_bytes(before))
        written = readings(read_bytes(self.log))
        self.assertEqual(written, sent_readings(self.sent)[:len(written)])
        self.assertGreater(len(written), stopped_at)
        run.term.kill()

    def test_closed_standard_streams_never_lead_to_the_port(self):
        sim = Instrument.for_test(self, "--count", "0", "--rate", "10", "--wait-open",
                                  "--hold-ms", "-1", "--log", self.sent)
        run = self.run_program()
        prog = shlex.join(program_command("--port", sim.device, "--renew"))
        run.term.start(["sh", "-c", f"echo $$ > pid; exec {prog} 0<&- 1>&- 2>&-"], cwd=self.work)
        run.wait_readings(3)
        pid = run.pid()
        fds = {int(n): os.readlink(f"/proc/{pid}/fd/{n}") for n in os.listdir(f"/proc/{pid}/fd")}
        self.assertEqual([fds.get(n) for n in (0, 1, 2)], ["/dev/null"] * 3)
        port = [n for n, target in fds.items() if target == os.path.realpath(sim.device)]
        self.assertEqual(len(port), 1, fds)
        self.assertGreater(port[0], 2)
        run.term.send_keys("M-c")  # its report goes to the null device, not the instrument
        self.assertEqual(run.term.wait_exit(15), 0)

    def test_a_fault_puts_the_terminal_back_before_the_process_ends(self):
        for fault in (signal.SIGSEGV, signal.SIGABRT):
            with self.subTest(fault=fault.name):
                self.setUp()
                sim = Instrument.for_test(self, "--count", "0", "--rate", "10", "--wait-open",
                                          "--hold-ms", "-1")
                run = self.run_program()
                before, after = (os.path.join(self.work, n) for n in ("before", "after"))
                prog = shlex.join(program_command("--port", sim.device, "--renew"))
                run.term.start(["sh", "-c", f"stty -g > {before}; sh -c 'echo $$ > pid; exec {prog}';"
                                f" stty -g > {after}"], cwd=self.work)
                run.wait_readings(2)
                os.kill(run.pid(), fault)
                wait_until(lambda: read_bytes(after), 20, "the shell after the program")
                self.assertEqual(read_bytes(after), read_bytes(before))
                run.term.kill()


if __name__ == "__main__":
    unittest.main()
