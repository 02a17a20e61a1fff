"""Folder names beyond ASCII: every file the program writes (the log, the
rescue file, the cursor of the publisher, the metrics, the report's page and
table) goes to a folder named `Città` or `Ωmega`, and the notices name those
files as they are. On Linux names are bytes and this holds by itself; the
test is there for the Windows program under Wine, which must read its
command line and call the system in UTF-16."""

import glob
import os
import re
import signal
import subprocess
import threading
import unittest

from acquisition import CANNOT_WRITE, bad_lines, read_bytes, readings, sent_readings
from harness import Instrument, platform, program_command, wait_until
from mqtt_case import MqttTestCase

WIN32 = platform() == "win32"
FOLDERS = ("Città", "Ωmega")
RESCUED = re.compile(r"Attenzione: (\d+) dati non scritti su air-voltage\.log, salvati in (.+)")


class Feeder(threading.Thread):
    """Gives a simulator started with --stdin a line every 50 ms until
    stopped: the test then knows the last line there will be, while the
    port stays open (a pty whose other end closes drops what it holds)."""

    def __init__(self, sim):
        super().__init__(daemon=True)
        self.sim = sim
        self.given = 0
        self.halt = threading.Event()

    def run(self):
        while not self.halt.wait(0.05):
            self.given += 1
            self.sim.send(f"{self.given}\n")

    def stop(self):
        """Stops it and returns how many lines it gave."""
        self.halt.set()
        self.join(timeout=10)
        return self.given


def shown_path(path):
    """The name the program gives a file: Wine's drive Z: is the root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\") if WIN32 else os.path.abspath(path)


class FolderNamesTest(MqttTestCase):
    scratch_prefix = "crea-names-"

    def acquire_and_end(self, folder, broker):
        """A run without a screen in `folder`, publishing, with its metrics
        there; its log made unwritable, then Ctrl+C: the kept records are
        rescued beside it. Returns the records shown by then."""
        sim = Instrument.for_test(self, "--wait-open", "--hold-ms", "-1", "--stdin",
                                  "--log", self.sent, stdin=True)
        feeder = Feeder(sim)
        feeder.start()
        self.addCleanup(feeder.stop)
        consumer = self.consumer(broker)
        err = os.path.join(folder, "avvisi.txt")
        metrics = os.path.join(folder, "stato.prom")
        run = self.run_program(folder)
        args = ("--no-screen", "--port", "2", "--renew", "--mqtt", self.url(broker),
                "--station", "s1", "--metrics", shown_path(metrics))
        run.start(device=sim.device, port=2, args=args, stderr=err, wait_prompt=False)
        log = os.path.join(folder, "air-voltage.log")
        run.wait_readings(5, timeout=60, path=log)
        self.wait_delivered(consumer, 3)
        wait_until(lambda: os.path.getsize(c) > 0 if os.path.exists(c := log + ".cursor") else False,
                   20, "the cursor beside the log")
        wait_until(lambda: b"crea_" in read_bytes(metrics), 20, "the metrics file")
        moved = os.path.join(folder, "before.log")
        os.rename(log, moved)
        os.mkdir(log)
        wait_until(lambda: CANNOT_WRITE in read_bytes(err).decode("utf-8", "replace"), 20,
                   "the notice of the unwritable log")
        kept = len(sent_readings(self.sent)) + 3
        wait_until(lambda: len(sent_readings(self.sent)) >= kept, 10, "more lines sent")
        given = feeder.stop()
        wait_until(lambda: len(sent_readings(self.sent)) == given, 10, "the last lines sent")
        os.kill(run.pid(), signal.SIGINT)  # a control event under Wine
        self.assertEqual(run.term.wait_exit(20, release_hold=False),
                         0 if WIN32 else 128 + signal.SIGINT)
        return moved, err

    def test_every_file_goes_to_a_folder_with_such_a_name(self):
        broker = self.broker()
        for name in FOLDERS:
            with self.subTest(folder=name):
                folder = os.path.join(self.work, name)
                os.mkdir(folder)
                self.sent = os.path.join(folder, "sent.txt")
                moved, err = self.acquire_and_end(folder, broker)
                rescued = glob.glob(os.path.join(folder, "air-voltage-non-scritti-*.log"))
                self.assertEqual(len(rescued), 1, os.listdir(folder))
                written = read_bytes(moved) + read_bytes(rescued[0])
                self.assertEqual(bad_lines(written), [])
                self.assertEqual(readings(written), sent_readings(self.sent))
                notices = read_bytes(err).decode("utf-8")
                match = RESCUED.search(notices)
                self.assertIsNotNone(match, notices)
                self.assertEqual(match.group(2).strip(), shown_path(rescued[0]))

                # The report of that log, named on the command line, beside it.
                env = {**os.environ, **(self.wine.env if self.wine else {})}
                result = subprocess.run(
                    program_command("--report", shown_path(moved), wine=self.wine), env=env,
                    stdin=subprocess.DEVNULL, capture_output=True, timeout=120,
                )
                self.assertEqual(result.returncode, 0, result.stderr.decode("utf-8", "replace"))
                page = os.path.join(folder, "before.html")
                table = os.path.join(folder, "before.csv")
                self.assertIn(b"<html", read_bytes(page))
                self.assertGreater(len(read_bytes(table)), 0)
                self.assertIn(shown_path(page), result.stdout.decode("utf-8"))


if __name__ == "__main__":
    unittest.main()
