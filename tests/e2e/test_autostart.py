"""The start-up files of an unattended station: the systemd unit is valid, and
the session script runs the program in a detached tmux session in its working
directory, stops it with a signal and returns its exit status; the Windows
command file starts the program in the log's folder."""

import getpass
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import harness

AUTOSTART = os.path.join(harness.source_dir(), "autostart")
SESSION_SCRIPT = os.path.join(AUTOSTART, "crea-log-pm10-session")
UNIT = os.path.join(AUTOSTART, "crea-log-pm10@.service")
WINDOWS_COMMAND = os.path.join(AUTOSTART, "windows", "crea-log-pm10.cmd")


def windows_path(path):
    """The name Wine gives a Linux path (its drive Z: is the root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class UnitTest(unittest.TestCase):
    def test_unit_verifies(self):
        harness.skip_unless("systemd-analyze")
        with tempfile.TemporaryDirectory() as work:
            # verify insists that the commands exist: the installed paths
            # become the source tree's script and this build's program.
            with open(UNIT) as f:
                text = f.read()
            self.assertIn("ExecStart=/usr/local/bin/crea-log-pm10-session ", text)
            text = text.replace("/usr/local/bin/crea-log-pm10-session", SESSION_SCRIPT)
            with open(os.path.join(work, "crea-log-pm10@.service"), "w") as f:
                f.write(text)
            instance = os.path.join(work, f"crea-log-pm10@{getpass.getuser()}.service")
            result = subprocess.run(
                ["systemd-analyze", "verify", instance], stdin=subprocess.DEVNULL,
                capture_output=True, text=True, timeout=60,
            )
            # Unknown keys and bad values are only warnings: any word counts.
            self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))


class SessionScriptTest(unittest.TestCase):
    def setUp(self):
        harness.skip_unless("tmux")
        self.socket = f"crea-autostart-{os.getpid()}-{time.monotonic_ns() % 100000}"
        self.session = "crea-log-test"
        self.work = tempfile.mkdtemp(prefix="crea-autostart-")
        self.script = None
        self.addCleanup(self._clean_up)

    def _tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.socket, *args], stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=20)

    def _clean_up(self):
        if self.script and self.script.poll() is None:
            os.killpg(self.script.pid, signal.SIGKILL)
            self.script.wait(timeout=10)
        self._tmux("kill-server")
        shutil.rmtree(self.work, ignore_errors=True)

    def _start(self, program, *options):
        env = {**os.environ, "CREA_LOG_TMUX_SOCKET": self.socket,
               "CREA_LOG_SESSION": self.session, "CREA_LOG_PROGRAM": program,
               "COM7": "/dev/serial/by-id/usb-test"}
        self.script = subprocess.Popen(
            [SESSION_SCRIPT, *options], cwd=self.work, env=env, stdin=subprocess.DEVNULL,
            start_new_session=True,
        )

    def _screen(self):
        return self._tmux("capture-pane", "-p", "-t", self.session).stdout

    def test_runs_in_the_working_directory_and_a_stop_reaches_the_program(self):
        # The program does not take options yet: a stub shows what it got.
        stub = "sh -c 'echo started; pwd; echo \"options: $* COM7=$COM7\"; sleep 30' stub"
        self._start(stub, "--port", "33", "--keep")
        screen = harness.wait_until(lambda: "started" in (s := self._screen()) and s, 10,
                                    "the stub to start in the session")
        harness.wait_until(lambda: "options:" in (screen := self._screen()), 5, "the options")
        screen = self._screen()
        self.assertIn(os.path.realpath(self.work), screen.splitlines())
        self.assertIn("options: --port 33 --keep COM7=/dev/serial/by-id/usb-test", screen)
        pane = int(self._tmux("display-message", "-p", "-t", self.session, "#{pane_pid}").stdout)
        self.assertIsNone(self.script.poll())  # stays while the program runs

        self.script.send_signal(signal.SIGTERM)
        self.assertEqual(self.script.wait(timeout=15), 128 + signal.SIGTERM)
        harness.wait_until(lambda: not harness._group_alive(pane), 5, "the stub to end")
        self.assertFalse(harness._group_alive(self.script.pid))
        self.assertNotEqual(self._tmux("has-session", "-t", self.session).returncode, 0)

    def test_the_program_status_is_the_script_status(self):
        self._start("sh -c 'echo failing; sleep 0.3; exit 3' stub")
        self.assertEqual(self.script.wait(timeout=15), 3)
        self.assertNotEqual(self._tmux("has-session", "-t", self.session).returncode, 0)

    def test_a_session_closed_from_outside_is_a_failure(self):
        self._start("sh -c 'echo started; sleep 30' stub")
        harness.wait_until(lambda: "started" in self._screen(), 10, "the stub to start")
        pane = int(self._tmux("display-message", "-p", "-t", self.session, "#{pane_pid}").stdout)
        self._tmux("kill-session", "-t", self.session)
        self.assertEqual(self.script.wait(timeout=15), 1)
        # The hang-up ends the program too: nothing is left to hold the port.
        harness.wait_until(lambda: not harness._group_alive(pane), 5, "the stub to end")


class WindowsCommandTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if harness.platform() != "win32":
            raise unittest.SkipTest("skipped: the Windows command file is run with the Windows build")
        cls.prefix_dir = tempfile.mkdtemp(prefix="crea-autostart-wine-")
        cls.addClassCleanup(shutil.rmtree, cls.prefix_dir, True)
        cls.wine = harness.Wine(cls.prefix_dir)
        cls.addClassCleanup(cls.wine.close)
        cls.wine.prepare()

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="crea-autostart-")
        self.addCleanup(shutil.rmtree, self.work, True)
        # The program does not take options yet: a stub notes where it ran and what it got.
        self.stub = os.path.join(self.work, "stub.cmd")
        with open(self.stub, "w", newline="\r\n") as f:
            f.write("@echo off\ncd > where.txt\necho %*> options.txt\nexit /b 4\n")

    def _run(self, folder):
        env = {**os.environ, **self.wine.env, "CREA_LOG_PROGRAM": windows_path(self.stub)}
        return subprocess.run(
            ["wine", "cmd", "/c", windows_path(WINDOWS_COMMAND), windows_path(folder)],
            env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120,
        )

    def test_the_program_starts_in_the_log_folder_with_its_options(self):
        folder = os.path.join(self.work, "dati (x86) log")  # made when missing
        result = self._run(folder)
        self.assertEqual(result.returncode, 4, result.stdout + result.stderr)
        with open(os.path.join(folder, "where.txt")) as f:
            self.assertEqual(f.read().strip(), windows_path(folder))
        with open(os.path.join(folder, "options.txt")) as f:
            self.assertEqual(f.read().strip(), "--port 1 --keep")

    def test_a_folder_that_cannot_be_entered_stops_before_the_program(self):
        not_a_folder = os.path.join(self.work, "a-file")
        open(not_a_folder, "w").close()
        result = self._run(not_a_folder)
        self.assertEqual(result.returncode, 1)
        self.assertIn("Impossibile aprire la cartella del log", result.stdout)
        self.assertFalse(os.path.exists(os.path.join(self.work, "where.txt")))


if __name__ == "__main__":
    unittest.main()
