"""Keys, answers, interruption and the end, in a real terminal.

The keys driver asks one question the way the program asks its first one.
With the Linux build it runs in a tmux pane; with the Windows build it runs
under Wine in the pane, in a Wine prefix of this test's own.
"""

import os
import shlex
import signal
import subprocess
import time
import unittest

import harness

PROMPT = "Inserire il numero della porta seriale: "
CANCELLED_AT_FIRST_QUESTION = b"\r\nCancelled at: LINEINPUT (0)\r\nMAIN (21) in Crea_log_PM10\r\n"


class KeysAnswersTest(unittest.TestCase):
    wine = None

    @classmethod
    def setUpClass(cls):
        harness.skip_unless("tmux")
        cls.driver = harness.driver("keys_driver")
        harness.skip_unless_file(cls.driver, "keys_driver")
        if harness.platform() == "win32":
            cls.wine = harness.Wine.for_class(cls, os.path.join(harness.build_dir(), "e2e_keys"))

    def setUp(self):
        self.work, self.term = harness.terminal_and_folder(self, "crea-keys-", 100, 30)

    def path(self, name):
        return os.path.join(self.work, name)

    def command(self, *args):
        argv = self.wine.command(self.driver, *args) if self.wine else [self.driver, *args]
        return shlex.join(argv)

    def start(self, *args, stderr_to_file=True):
        """Runs the driver; its pid goes to a file (exec keeps it)."""
        redirect = f" 2> {shlex.quote(self.path('stderr'))}" if stderr_to_file else ""
        inner = f"echo $$ > {shlex.quote(self.path('pid'))}; exec {self.command(*args)}{redirect}"
        env = dict(self.wine.env) if self.wine else {}
        self.term.start(["sh", "-c", inner], cwd=self.work, env=env)
        self.term.wait_for(PROMPT.rstrip(), timeout=60 if self.wine else 10)

    def stderr_bytes(self):
        with open(self.path("stderr"), "rb") as f:
            return f.read()

    def type(self, text):
        self.term.send_text(text)

    def test_alt_c_at_the_question_reports_where_and_ends_with_0(self):
        self.start()
        self.type("12")
        self.term.wait_for(PROMPT + "12")
        self.term.send_keys("M-c")
        self.assertEqual(self.term.wait_exit(20), 0)
        self.assertEqual(self.stderr_bytes(), CANCELLED_AT_FIRST_QUESTION)
        self.assertFalse(any("Cancelled" in row for row in self.term.capture()))

    def test_alt_c_report_is_shown_when_errors_go_to_the_terminal(self):
        self.start(stderr_to_file=False)
        self.term.send_keys("M-c")
        self.assertEqual(self.term.wait_exit(20), 0)
        rows = self.term.capture()
        at = next(i for i, row in enumerate(rows) if row.startswith("Cancelled at: "))
        self.assertEqual(rows[at], "Cancelled at: LINEINPUT (0)")
        self.assertEqual(rows[at + 1], "MAIN (21) in Crea_log_PM10")

    def test_a_name_for_an_answer_then_quit_gives_the_1003_report_and_1(self):
        self.start()
        self.type("abc")
        self.term.send_keys("Enter")
        self.term.wait_for("Error BASE/1003  Variable does not exist: ABC")
        rows = self.term.wait_for(" Retry ")
        self.assertTrue(any(" Quit " in row for row in rows))
        self.type("Q")
        self.assertEqual(self.term.wait_exit(20), 1)
        self.assertEqual(
            self.stderr_bytes(),
            b"\r\nError BASE/1003  Variable does not exist: ABC\r\nCalled from MAIN(21)  ",
        )
        # The box was taken down: the answer line shows again.
        rows = self.term.capture()
        self.assertFalse(any("Variable does not exist" in row for row in rows))
        self.assertTrue(any(row.startswith(PROMPT + "abc") for row in rows))

    def test_esc_and_retry_show_the_box_again_and_the_report_names_statement_22(self):
        self.start("22")
        self.type("com3")
        self.term.send_keys("Enter")
        box = "Error BASE/1003  Variable does not exist: COM3"
        self.term.wait_for(box)
        # Esc, then Retry: each closes the box and it opens again at once.
        for keys in (["Escape"], ["Right", "Enter"]):
            self.term.send_keys(*keys)
            time.sleep(0.5)
            self.assertIsNone(self.term.exit_status())
            self.term.wait_for(box)
        self.term.send_keys("Enter")  # Quit is current again
        self.assertEqual(self.term.wait_exit(20), 1)
        self.assertEqual(self.stderr_bytes(), ("\r\n" + box + "\r\nCalled from MAIN(22)  ").encode())

    def test_syntax_error_offers_quit_only(self):
        self.start()
        self.type("12-")
        self.term.send_keys("Enter")
        rows = self.term.wait_for("Error BASE/1449  Syntax error: &")
        self.assertFalse(any("Retry" in row for row in rows))
        self.type("r")  # no such choice: ignored
        time.sleep(0.3)
        self.assertIsNone(self.term.exit_status())
        self.term.send_keys("Space")
        self.assertEqual(self.term.wait_exit(20), 1)
        self.assertEqual(self.stderr_bytes(), b"\r\nError BASE/1449  Syntax error: &\r\nCalled from MAIN(21)  ")

    def test_ctrl_c_at_the_question_does_nothing(self):
        if self.wine:
            # Wine's console on a terminal leaves the terminal's interrupt key
            # on, so Ctrl+C arrives as a control event, which a Windows
            # console in this input mode never sends for a key.
            self.skipTest("skipped: under Wine Ctrl+C is a control event, not a key")
        self.start()
        self.type("4")
        self.term.send_keys("C-c")
        self.type("2")
        self.term.send_keys("Enter")
        self.term.wait_for("Answer: 42")
        self.assertEqual(self.term.wait_exit(20), 0)
        self.assertEqual(self.stderr_bytes(), b"")

    def test_editing_keys_at_the_question(self):
        self.start()
        self.type("12")
        keys = ["BSpace", "Left", "Left", "Escape", "Up", "Right"]
        if not self.wine:  # Wine's console on a terminal reads no function keys
            keys += ["F1", "F5", "C-Left", "Delete"]
        for key in keys:  # apart, as typed: an Esc is not glued to the next key
            self.term.send_keys(key)
            time.sleep(0.1)
        self.type("7")
        self.term.wait_for(PROMPT + "7")
        self.term.send_keys("Enter")
        self.term.wait_for("Answer: 7")
        self.assertEqual(self.term.wait_exit(20), 0)

    def _signal_leaves_the_terminal_as_it_was(self, sig):
        inner = (
            f"stty -g > {shlex.quote(self.path('before'))}; "
            f"echo $$ > {shlex.quote(self.path('pid'))}; exec {self.command()}"
        )
        self.term.start(["sh", "-c", inner], cwd=self.work)
        self.term.wait_for(PROMPT.rstrip())
        tty = self.term._tmux("display-message", "-p", "-t", "main", "#{pane_tty}").stdout.decode().strip()
        with open(self.path("pid")) as f:
            pid = int(f.read())
        os.kill(pid, sig)
        status = self.term.wait_exit(20)
        if not self.wine:  # Wine ends a Windows program by its own rules
            self.assertEqual(status, 128 + sig)
        after = subprocess.run(["stty", "-g", "-F", tty], capture_output=True, timeout=10, check=True)
        with open(self.path("before"), "rb") as f:
            self.assertEqual(after.stdout, f.read())

    def test_sigterm_ends_at_once_and_leaves_the_terminal_as_it_was(self):
        self._signal_leaves_the_terminal_as_it_was(signal.SIGTERM)

    def test_sighup_ends_at_once_and_leaves_the_terminal_as_it_was(self):
        self._signal_leaves_the_terminal_as_it_was(signal.SIGHUP)

    def test_sigquit_acts_as_ctrl_break(self):
        if self.wine:
            self.skipTest("skipped: Ctrl+Break is a console control event on Windows")
        self.start()
        with open(self.path("pid")) as f:
            os.kill(int(f.read()), signal.SIGQUIT)
        self.assertEqual(self.term.wait_exit(20), 0)
        self.assertEqual(self.stderr_bytes(), CANCELLED_AT_FIRST_QUESTION)


if __name__ == "__main__":
    unittest.main()
