"""Checks of the end-to-end harness itself, with plain shell commands."""

import os
import tempfile
import unittest

import harness


class TerminalTest(unittest.TestCase):
    def setUp(self):
        if harness.platform() != "posix":
            self.skipTest("skipped: the harness is tested with the Linux build")
        harness.skip_unless("tmux")

    def test_screen_keys_status_and_environment(self):
        with tempfile.TemporaryDirectory() as work, harness.Terminal(40, 10) as term:
            term.start('printf "\\nrow one\\n"; echo "$GREETING"; pwd; read line; echo "got:$line"; exit 3',
                       cwd=work, env={"GREETING": "hello there"})
            rows = term.wait_for(os.path.realpath(work))
            self.assertEqual(len(rows), 10)
            self.assertEqual(rows[0], "")
            self.assertEqual(rows[1:3], ["row one", "hello there"])
            self.assertIsNone(term.exit_status())
            term.send_text("-5 x")
            term.send_keys("Enter")
            term.wait_for("got:-5 x")
            self.assertEqual(term.wait_exit(5), 3)
            # The last screen stays for inspection after the end.
            self.assertIn("got:-5 x", term.capture())

    def test_kill_ends_a_program_that_ignores_hangup(self):
        term = harness.Terminal(40, 10)
        term.start("trap '' HUP; echo ready; sleep 600")
        term.wait_for("ready")
        pid = int(term._tmux("list-panes", "-F", "#{pane_pid}").stdout)
        term.kill()
        self.assertFalse(harness._group_alive(pid))
        self.assertNotEqual(term._tmux("list-sessions", check=False).returncode, 0)

    def test_wait_for_times_out_with_the_screen(self):
        with harness.Terminal(40, 5) as term:
            term.start("echo something else; sleep 600")
            with self.assertRaisesRegex(AssertionError, "something else"):
                term.wait_for("never shown", timeout=0.3)


if __name__ == "__main__":
    unittest.main()
