"""The start-up files of an unattended station: the systemd unit is valid and
runs the program itself without a screen; the Windows command file starts
the program without a screen in the log's folder, its notices in a file
there."""

import getpass
import os
import shutil
import subprocess
import tempfile
import unittest

import harness

AUTOSTART = os.path.join(harness.source_dir(), "autostart")
UNIT = os.path.join(AUTOSTART, "crea-log-pm10@.service")
WINDOWS_COMMAND = os.path.join(AUTOSTART, "windows", "crea-log-pm10.cmd")


def windows_path(path):
    """The name Wine gives a Linux path (its drive Z: is the root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class UnitTest(unittest.TestCase):
    def unit_instance(self, work):
        """The unit in work as an instance for this user, whose commands
        exist: the installed program becomes this build's."""
        with open(UNIT) as f:
            text = f.read()
        self.assertIn("ExecStart=/usr/local/bin/Crea_log_PM10 --no-screen ", text)
        text = text.replace("/usr/local/bin/Crea_log_PM10", harness.program())
        with open(os.path.join(work, "crea-log-pm10@.service"), "w") as f:
            f.write(text)
        return os.path.join(work, f"crea-log-pm10@{getpass.getuser()}.service")

    def analyze(self, *args):
        return subprocess.run(["systemd-analyze", *args], stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=60)

    def test_unit_verifies(self):
        harness.skip_unless("systemd-analyze")
        with tempfile.TemporaryDirectory() as work:
            result = self.analyze("verify", self.unit_instance(work))
            # Unknown keys and bad values are only warnings: any word counts.
            self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))

    def test_unit_keeps_its_hardening(self):
        # A service that may only write its state directory: an exposure
        # above 3.0 ("OK" ends at 4.9) means a protection was dropped.
        harness.skip_unless("systemd-analyze")
        with tempfile.TemporaryDirectory() as work:
            instance = self.unit_instance(work)
            result = self.analyze("security", "--offline=yes", "--threshold=30", "--no-pager",
                                  instance)
            if "--offline" in result.stderr and "unrecognized" in result.stderr:
                self.skipTest("systemd-analyze security --offline needs systemd 250 or later")
            self.assertEqual(result.returncode, 0, result.stdout[-3000:] + result.stderr)


class WindowsCommandTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if harness.platform() != "win32":
            raise unittest.SkipTest("skipped: the Windows command file is run with the Windows build")
        cls.wine = harness.Wine.for_class(cls, prefix="crea-autostart-wine-")

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="crea-autostart-")
        self.addCleanup(shutil.rmtree, self.work, True)
        # A stub notes where it ran and what it got, and writes a record and
        # a notice as the program would.
        self.stub = os.path.join(self.work, "stub.cmd")
        with open(self.stub, "w", newline="\r\n") as f:
            f.write("@echo off\ncd > where.txt\necho %*> options.txt\n"
                    "echo 2020-02-12 14:26:06 , 1.00\necho Attenzione: avviso 1>&2\nexit /b 4\n")

    def _run(self, folder):
        env = {**os.environ, **self.wine.env, "CREA_LOG_PROGRAM": windows_path(self.stub)}
        return subprocess.run(
            ["wine", "cmd", "/c", windows_path(WINDOWS_COMMAND), windows_path(folder)],
            env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120,
        )

    def test_a_folder_given_as_the_argument_may_have_any_letters(self):
        # The task's argument reaches cmd in UTF-16, whatever its code page.
        for name in ("Città", "Ωmega"):
            with self.subTest(folder=name):
                folder = os.path.join(self.work, name)
                result = self._run(folder)
                self.assertEqual(result.returncode, 4, result.stdout + result.stderr)
                with open(os.path.join(folder, "options.txt")) as f:
                    self.assertEqual(f.read().strip(), "--no-screen --port 1 --keep")

    def test_the_program_starts_in_the_log_folder_without_a_screen(self):
        folder = os.path.join(self.work, "dati (x86) log")  # made when missing
        for run in (1, 2):
            result = self._run(folder)
            self.assertEqual(result.returncode, 4, result.stdout + result.stderr)
        with open(os.path.join(folder, "where.txt")) as f:
            self.assertEqual(f.read().strip(), windows_path(folder))
        with open(os.path.join(folder, "options.txt")) as f:
            self.assertEqual(f.read().strip(), "--no-screen --port 1 --keep")
        # The records are in the log already: only the notices are kept, and
        # a new start adds to them.
        self.assertNotIn("14:26:06", result.stdout + result.stderr)
        with open(os.path.join(folder, "crea-log-pm10-avvisi.txt")) as f:
            self.assertEqual(f.read().split("\n")[:2], ["Attenzione: avviso ", "Attenzione: avviso "])

    def test_a_folder_that_cannot_be_entered_stops_before_the_program(self):
        not_a_folder = os.path.join(self.work, "a-file")
        open(not_a_folder, "w").close()
        result = self._run(not_a_folder)
        self.assertEqual(result.returncode, 1)
        self.assertIn("Impossibile aprire la cartella del log", result.stdout)
        self.assertFalse(os.path.exists(os.path.join(self.work, "where.txt")))


if __name__ == "__main__":
    unittest.main()
