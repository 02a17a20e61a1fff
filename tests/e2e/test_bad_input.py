"""Bad input from both sides, on the real program in a terminal: an instrument
that sends random bytes at full speed before its good lines, and answers of
300 characters, of control characters and of invalid UTF-8.

CREA_RANDOM_SECONDS sets how long the random bytes go on (10 s by default)."""

import os
import time
import unittest

from acquisition import (
    LOG_PROMPT, PORT_PROMPT, ProgramTestCase, bad_lines, port_unavailable,
    read_bytes, readings, sent_readings, vm_kib,
)
from harness import Instrument, platform, wait_until

WIN32 = platform() == "win32"
MEMORY_BOUND_KIB = 32 * 1024
OLD_LOG = b"2020-02-12 14:26:06 , 123.00\r\n"


class BadInputTest(ProgramTestCase):
    scratch_prefix = "crea-bad-input-"

    def instrument(self, *options):
        return Instrument.for_test(self, *options, "--wait-open", "--hold-ms", "-1", "--log", self.sent)

    def send_bytes(self, run, data):
        """Raw bytes into the pane, as a terminal would pass them on."""
        run.term._tmux("send-keys", "-t", "main", "-H", *(f"{b:02x}" for b in data))

    def test_random_bytes_at_full_speed_then_good_lines(self):
        seconds = float(os.environ.get("CREA_RANDOM_SECONDS", "10"))
        sim = self.instrument("--random-bytes", str(seconds), "--count", "20", "--rate", "20",
                              "--values", "seq:1000001")
        run = self.run_program()
        run.start(device=sim.device)
        run.answer_both("1", "1")
        pid = None if WIN32 else run.pid()
        peak = 0
        deadline = time.monotonic() + seconds + 60
        while len(sent_readings(self.sent)) < 20:
            self.assertLess(time.monotonic(), deadline, "the good lines were not all sent")
            self.assertIsNone(run.term.exit_status(), "the program ended")
            if pid:
                peak = max(peak, vm_kib(pid, "VmHWM") or 0)
            time.sleep(0.2)
        sent = sent_readings(self.sent)
        wait_until(lambda: readings(run.log_bytes())[-20:] == sent, 20, "the good lines' records")
        data = run.log_bytes()
        # The garbage made records too (its digits), but only whole ones.
        self.assertEqual(bad_lines(data), [])
        if pid:
            peak = max(peak, vm_kib(pid, "VmHWM"))
            self.assertLess(peak, MEMORY_BOUND_KIB, f"VmHWM {peak} KiB")
        self.assertEqual(run.esc(), 0)

    def test_an_answer_of_300_characters(self):
        # 255 characters make the number 1; the 45 letters after them are
        # shown but not kept, else the answer would be a syntax error.
        kept = "0" * 254 + "1"
        text = kept + "x" * 45
        sim = self.instrument("--count", "1", "--values", "const:42")
        run = self.run_program()
        run.start(device=sim.device)
        run.term.send_text(text)
        width = run.term.width

        def answer_rows(rows):  # rows 5 to 8 as one text, the wraps undone
            return "".join(r.ljust(width) for r in rows[5:8]) + rows[8]

        rows = run.term.wait_for(lambda rows: answer_rows(rows) == PORT_PROMPT + text)
        self.assertEqual(rows[9], "")
        run.term.send_keys("Enter")
        run.term.wait_for(LOG_PROMPT.rstrip())
        run.answer(text)  # 1 again: the log is renewed
        wait_until(lambda: readings(run.log_bytes()) == ["42.00"], 20, "the record from COM1")
        self.assertEqual(run.esc(), 0)

    @unittest.skipIf(WIN32, "skipped: raw terminal bytes are the POSIX console's input")
    def test_control_characters_in_answers(self):
        controls = bytes(b for b in range(1, 32) if b not in (8, 10, 13, 19, 27, 28))
        with open(self.log, "wb") as f:
            f.write(OLD_LOG)
        sim = self.instrument("--count", "1", "--values", "const:5")
        run = self.run_program()
        run.start(device=sim.device)
        # Control characters around a digit: ignored, the answer is 1.
        self.send_bytes(run, controls + b"1" + controls)
        run.term.wait_for(PORT_PROMPT + "1")
        self.send_bytes(run, b"\r")
        run.term.wait_for(LOG_PROMPT.rstrip())
        # Only control characters: a blank answer, which keeps the log.
        self.send_bytes(run, controls + b"\r")
        wait_until(lambda: readings(run.log_bytes()) == ["123.00", "5.00"], 20, "the record")
        rows = run.term.capture()
        self.assertIn(PORT_PROMPT + "1", rows)
        self.assertIn(LOG_PROMPT.rstrip(), rows)
        self.assertEqual(run.esc(), 0)

    @unittest.skipIf(WIN32, "skipped: invalid UTF-8 is a POSIX terminal's affair")
    def test_invalid_utf8_in_answers(self):
        with open(self.log, "wb") as f:
            f.write(OLD_LOG)
        stderr = os.path.join(self.work, "stderr")
        run = self.run_program()
        run.start(device=os.path.join(self.work, "no-such-port"), stderr=stderr)
        # Bytes that make no character (stray continuation bytes, bytes that
        # never occur, an overlong form, a surrogate) are dropped: the answer is 1.
        self.send_bytes(run, b"\xff\xfe\x801\xc0\xaf\xed\xa0\x80\xf8\r")
        run.term.wait_for(LOG_PROMPT.rstrip())
        self.assertIn(PORT_PROMPT + "1", run.term.capture())
        # A valid character that is no digit (e acute) after a cut one: a
        # syntax error, and the fatal error stop before the log is touched.
        self.send_bytes(run, b"1\xc3\xc3\xa9\r")
        run.term.wait_for("Error BASE/1449  Syntax error: &")
        run.term.send_keys("Enter")
        self.assertEqual(run.term.wait_exit(20), 1)
        self.assertEqual(read_bytes(stderr),
                         b"\r\nError BASE/1449  Syntax error: &\r\nCalled from MAIN(22)  ")
        self.assertEqual(read_bytes(self.log), OLD_LOG)
        self.assertFalse(any(port_unavailable(1) in r for r in run.term.capture()))


if __name__ == "__main__":
    unittest.main()
