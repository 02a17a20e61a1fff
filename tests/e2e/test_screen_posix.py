"""The console's screen side in a real terminal: the screen_driver program
(console/screen/tests/drivers/screen_driver.cpp) runs screen operations in a tmux
pane, and what tmux shows is compared with the expected screen.

With CREA_PLATFORM=win32 the same checks drive screen_driver.exe under Wine
(CREA_WINE_PREFIX names the prefix; default: a prefix in a temporary
directory). The driver is CREA_DRIVER_SCREEN_DRIVER, else the build's.
"""

import os
import shlex
import subprocess
import tempfile
import unittest

import harness

RECORD = "2020-02-12 14:26:06 , 42.00"
REPORT = "\r\nCancelled at: LINEINPUT (0)\r\nMAIN (21) in Crea_log_PM10\r\n"


def win32():
    return harness.platform() == "win32"


def driver_path():
    path = harness.driver("screen_driver")
    if path:
        return path
    if win32():
        return os.path.join(harness.source_dir(), "build-win-console", "console", "screen_driver.exe")
    return os.path.join(harness.build_dir(), "console", "screen_driver")


def escaped(text):
    """The driver's escapes for a text with control bytes."""
    return "".join(
        c if 32 <= ord(c) < 127 and c != "\\" else "\\x%02x" % ord(c) for c in text
    )


class ScreenInTerminal(unittest.TestCase):
    wine = None

    @classmethod
    def setUpClass(cls):
        harness.skip_unless("tmux")
        harness.skip_unless_file(driver_path(), "screen driver")
        if win32():
            cls.wine = harness.Wine.for_class(cls, os.environ.get("CREA_WINE_PREFIX_DIR"),
                                              prefix="crea-screen-wine-")

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="crea-screen-")

    def tearDown(self):
        subprocess.run(["rm", "-rf", self.work], check=False)

    def path(self, name):
        return os.path.join(self.work, name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def driver_command(self, *ops):
        """The driver with its operations, as shell text."""
        if win32():
            return shlex.join(self.wine.command(driver_path(), *ops))
        return shlex.join([driver_path(), *ops])

    def run_in_terminal(self, term, shell_text, timeout=30):
        env = dict(self.wine.env) if self.wine else {}
        term.start(shell_text, cwd=self.work, env=env)
        status = term.wait_exit(timeout)
        return status

    def test_screen_after_scrolling_wrapping_backspace_and_control_bytes(self):
        ops = ["clear", "cursor:0,0"] + [f"line:{w}" for w in ("one", "two", "three", "four", "five", "six")]
        ops += ["line:seven\\e[2J\\x01", "write:abcdefghijklmnopqrstuvwxyz0123456789", "write:\\b\\b"]
        with harness.Terminal(30, 6) as term:
            self.assertEqual(self.run_in_terminal(term, self.driver_command(*ops)), 0)
            self.assertEqual(
                term.capture(),
                ["three", "four", "five", "six", "seven\u2190[2J\u263aabcdefghijklmnopqrst", "uvwxyz01234567"],
            )
            self.assertEqual(term.cursor(), (14, 5))

    def test_redirected_stdout_stays_empty_and_the_terminal_shows_the_output(self):
        with harness.Terminal(40, 6) as term:
            command = self.driver_command("clear", "cursor:0,0", "line:shown") + " </dev/null >stdout.txt"
            self.assertEqual(self.run_in_terminal(term, command), 0)
            self.assertEqual(term.capture()[:2], ["", "shown"])
        self.assertEqual(self.read("stdout.txt"), b"")

    def test_error_output_to_a_file_is_byte_for_byte_and_not_shown(self):
        with harness.Terminal(40, 6) as term:
            command = self.driver_command("clear", "cursor:0,0", "line:visible", "error:" + escaped(REPORT))
            self.assertEqual(self.run_in_terminal(term, command + " 2>stderr.bin"), 0)
            rows = term.capture()
            self.assertEqual(rows[:2], ["", "visible"])
            self.assertFalse(any("Cancelled" in r for r in rows), rows)
        self.assertEqual(self.read("stderr.bin"), REPORT.encode())

    def test_error_output_on_the_terminal_goes_to_the_screen(self):
        with harness.Terminal(40, 6) as term:
            command = self.driver_command("clear", "cursor:0,0", "line:visible", "error:" + escaped(REPORT))
            self.assertEqual(self.run_in_terminal(term, command), 0)
            self.assertEqual(
                term.capture()[:4], ["", "visible", "Cancelled at: LINEINPUT (0)", "MAIN (21) in Crea_log_PM10"]
            )

    def test_terminal_modes_are_the_same_before_and_after(self):
        with harness.Terminal(40, 6) as term:
            command = "stty -g >before.txt; " + self.driver_command("clear", "line:x") + "; stty -g >after.txt"
            self.assertEqual(self.run_in_terminal(term, command), 0)
        self.assertEqual(self.read("before.txt"), self.read("after.txt"))
        self.assertNotEqual(self.read("before.txt"), b"")

    def test_a_resize_takes_the_new_size_at_the_next_output(self):
        if win32():
            self.skipTest("Wine's console on a terminal keeps its buffer size when the terminal is resized")
        with harness.Terminal(40, 8) as term:
            term.start(self.driver_command("clear", "cursor:0,0", "line:first", "sleep:1500", "line:second"),
                       cwd=self.work)
            term.wait_for("first")
            term._tmux("resize-window", "-t", "main", "-x", "20", "-y", "4")
            self.assertEqual(term.wait_exit(20), 0)
            self.assertEqual(term.capture()[:4], ["", "first", "second", ""])
            self.assertEqual(term.cursor(), (6, 2))

    def test_a_buffer_taller_than_its_window_scrolls_whole(self):
        if not win32():
            self.skipTest("a terminal has no buffer apart from its window")
        tall = harness.driver("screen_tall_driver_win32") or os.path.join(
            os.path.dirname(driver_path()), "screen_tall_driver_win32.exe")
        harness.skip_unless_file(tall, "tall-buffer driver")
        with harness.Terminal(30, 6) as term:
            command = shlex.join(self.wine.command(tall, "40", "50")) + " 2>sizes.txt"
            self.assertEqual(self.run_in_terminal(term, command), 0)
            if self.read("sizes.txt").split()[:4] != [b"buffer", b"40", b"window", b"6"]:
                self.skipTest("Wine kept the buffer as tall as the window: " + self.read("sizes.txt").decode())
            # 50 line outputs from row 0 of a 40-row buffer: 11 scrolls, and
            # the window follows the cursor to the buffer's last rows.
            self.assertEqual(term.capture(), [f"line {i}" for i in range(45, 51)])
            self.assertEqual(term.cursor(), (7, 5))

    def test_no_terminal_is_the_start_up_failure(self):
        if win32():
            self.skipTest("a Windows process without a console gets one allocated")
        result = subprocess.run(
            [driver_path(), "line:x"], stdin=subprocess.DEVNULL, capture_output=True,
            start_new_session=True, timeout=20,
        )
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, b"\r\nUnrecoverable error 10001: Could not allocate console\r\n")
        self.assertEqual(result.stdout, b"")


if __name__ == "__main__":
    unittest.main()
