"""The Windows console back end under Wine, through what an operator does to
a console window: the input mode while the program runs and after it, a
resize of the buffer, the window held open after a report, and a text with
accented letters written for the console. The driver is
console/screen/tests/drivers/console_win32_driver_win32.cpp. Skipped on POSIX.
"""

import os
import shlex
import time
import unittest

import harness

ENABLE_INSERT_MODE = 0x20
ENABLE_QUICK_EDIT_MODE = 0x40
ENABLE_EXTENDED_FLAGS = 0x80
ENABLE_WINDOW_INPUT = 0x08
ENABLE_MOUSE_INPUT = 0x10
HOLD = "Premere un tasto per chiudere la finestra"


def driver_path():
    return harness.driver("console_win32_driver_win32")


class ConsoleWindowUnderWine(unittest.TestCase):
    wine = None

    @classmethod
    def setUpClass(cls):
        if harness.platform() != "win32":
            raise unittest.SkipTest("the Windows console back end")
        harness.skip_unless("tmux")
        harness.skip_unless_file(driver_path(), "console driver")
        cls.wine = harness.Wine.for_class(cls, prefix="crea-console-wine-")

    def setUp(self):
        self.work, self.term = harness.terminal_and_folder(self, "crea-console-", 60, 12)

    def start(self, *args, redirect=""):
        command = shlex.join(self.wine.command(driver_path(), *args)) + redirect
        self.term.start(command, cwd=self.work, env=dict(self.wine.env))

    def facts(self):
        with open(os.path.join(self.work, "facts.txt")) as f:
            return dict(line.split(" ", 1) for line in f.read().splitlines())

    def test_quickedit_and_insert_off_while_running_and_the_mode_back_at_the_end(self):
        self.start("resize", "facts.txt")
        self.assertEqual(self.term.wait_exit(60), 0)
        facts = self.facts()
        running = int(facts["running"], 16)
        self.assertEqual(running & (ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE), 0, hex(running))
        wanted = ENABLE_EXTENDED_FLAGS | ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT
        self.assertEqual(running & wanted, wanted, hex(running))
        # Wine's console starts with QuickEdit and insert mode on, as Windows does.
        restored = int(facts["restored"], 16)
        self.assertEqual(restored & (ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE),
                         ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE, hex(restored))

    def test_a_new_buffer_size_is_taken_and_kept_at_the_end(self):
        self.start("resize", "facts.txt")
        self.assertEqual(self.term.wait_exit(60), 0)
        facts = self.facts()
        end = facts["end"]
        if end == "60 12":
            self.skipTest("Wine kept the buffer as large as the window")
        self.assertEqual(facts["screen"], end)  # the screen took the new size
        self.assertEqual(end, "50 17")  # and the restore did not undo it
        rows = self.term.capture()
        self.assertTrue(any(row == "after" for row in rows), rows)

    def test_after_a_report_the_window_waits_for_a_key(self):
        self.start("hold")
        self.term.wait_for(HOLD, timeout=60)
        rows = self.term.capture()
        self.assertTrue(any("Variable does not exist: ABC" in row for row in rows), rows)
        time.sleep(0.5)
        self.assertIsNone(self.term.exit_status())  # still waiting
        self.term.send_keys("x")
        self.assertEqual(self.term.wait_exit(20), 1)

    def test_without_a_report_or_failure_nothing_waits(self):
        self.start("quiet")
        self.assertEqual(self.term.wait_exit(60), 1)
        self.assertFalse(any(HOLD in row for row in self.term.capture()))

    def test_reports_to_the_null_device_are_not_shown(self):
        self.start("quiet", redirect=" 2>/dev/null")
        self.assertEqual(self.term.wait_exit(60), 1)
        self.assertFalse(any("Variable does not exist" in row for row in self.term.capture()))

    def test_a_text_for_the_console_shows_its_accented_letters(self):
        self.start("text", "facts.txt")
        self.assertEqual(self.term.wait_exit(60), 0)
        # UTF-8 inside, whatever the ANSI and the console's code pages are.
        rows = self.term.capture()
        shown = any("Dati salvati in C:\\Users\\Nicol\u00f2\\salvati.log" in row for row in rows)
        self.assertTrue(shown, (rows, self.facts()["codepages"]))

    def test_the_same_text_to_a_file_keeps_its_bytes(self):
        self.start("text", "facts.txt", redirect=" 2>err.txt")
        self.assertEqual(self.term.wait_exit(60), 0)
        with open(os.path.join(self.work, "err.txt"), "rb") as f:
            data = f.read()
        wanted = "Dati salvati in C:\\Users\\Nicol\u00f2\\salvati.log\r\n".encode("utf-8")
        self.assertEqual(data, wanted)


if __name__ == "__main__":
    unittest.main()
