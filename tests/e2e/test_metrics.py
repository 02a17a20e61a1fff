"""--metrics FILE: the station's state in the Prometheus text format, read by
the real node_exporter's textfile collector (started here on 127.0.0.1, as a
user of its own when the test runs as root) and checked with promtool; the
file is replaced whole, readable under a service's umask, follows the port
going away and coming back, and holds the state at the end (the program no
longer up). On Linux and (CREA_PLATFORM=win32) the Windows program under
Wine, whose file the Linux tools read; the headless runs (a second writer
refused, a device path that is not UTF-8, a medium that hangs) on Linux."""

import os
import re
import signal
import socket
import subprocess
import time
import urllib.request
import uuid

from acquisition import ProgramRun, ProgramTestCase, read_bytes, readings
from harness import Instrument, end_process, platform, program, skip_unless, wait_until

WIN32 = platform() == "win32"
PORT = 5
START_TIMEOUT_S = 90 if WIN32 else 20
SAMPLE = re.compile(r"^(crea_log_\w+)(\{[^}]*\})? (\S+)$", re.MULTILINE)


def samples(text):
    """{name: value} and {name: labels} of the crea_log_ samples of a text."""
    values, labels = {}, {}
    for name, label_text, value in SAMPLE.findall(text):
        values[name] = float(value)
        labels[name] = label_text
    return values, labels


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class MetricsCase(ProgramTestCase):
    scratch_prefix = "crea-e2e-metrics-"

    def exporter_user(self):
        """A throwaway system user for node_exporter, as a site runs it:
        never the program's own user nor root (root reads any file)."""
        if os.geteuid() != 0:
            self.skipTest("node_exporter as a user of its own needs root to make that user")
        skip_unless("useradd", "userdel", "setpriv")
        name = "crea-nx-" + uuid.uuid4().hex[:8]
        subprocess.run(["useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin",
                        name], check=True, timeout=30, capture_output=True)
        self.addCleanup(subprocess.run, ["userdel", name], timeout=30, capture_output=True)
        return name

    def start_node_exporter(self, directory, user=None):
        port = free_port()
        as_user = ["setpriv", f"--reuid={user}", f"--regid={user}", "--clear-groups"] if user else []
        exporter = subprocess.Popen(
            [*as_user, "prometheus-node-exporter", f"--web.listen-address=127.0.0.1:{port}",
             "--collector.disable-defaults", "--collector.textfile",
             f"--collector.textfile.directory={directory}"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(end_process, exporter)
        return f"http://127.0.0.1:{port}/metrics"

    def scrape(self, url):
        try:
            with urllib.request.urlopen(url, timeout=5) as response:
                return response.read().decode()
        except OSError:
            return None  # not listening yet

    def file_text(self, path):
        try:
            with open(path, encoding="utf-8") as f:
                return f.read()
        except FileNotFoundError:
            return ""


class MetricsTest(MetricsCase):
    def test_node_exporter_reads_the_station_state(self):
        skip_unless("prometheus-node-exporter", "promtool")
        folder = os.path.join(self.work, "textfile")
        os.makedirs(folder)
        metrics = os.path.join(folder, "crea_log.prom")
        url = self.start_node_exporter(folder)
        sim = Instrument.for_test(self, "--rate", "10", "--values", "seq:1", "--wait-open")

        with ProgramRun(self.work, wine=self.wine) as run:
            # Under the shipped unit's umask, which alone would leave the file 0640.
            run.start(sim.device, port=PORT, before="umask 0027; ",
                      args=("--port", str(PORT), "--keep", "--metrics", metrics))
            # Every look finds the file whole: replaced, never written in place.
            def working():
                text = self.file_text(metrics)
                if text:
                    self.assertTrue(text.endswith("} 1\n"), text)
                values, _ = samples(text)
                return values.get("crea_log_records_total", 0) >= 3 and text
            text = wait_until(working, START_TIMEOUT_S, "records counted in the metrics file")

            checked = subprocess.run(["promtool", "check", "metrics"], input=text.encode(),
                                     capture_output=True, timeout=30)
            self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)

            scraped = wait_until(lambda: (t := self.scrape(url)) and "crea_log_records_total" in t
                                 and t, 20, "node_exporter serving the file")
            self.assertRegex(scraped, r"(?m)^node_textfile_scrape_error 0$")
            values, labels = samples(scraped)
            self.assertGreaterEqual(values["crea_log_records_total"], 3)
            self.assertEqual(values["crea_log_port_up"], 1)
            self.assertEqual(values["crea_log_log_writable"], 1)
            self.assertEqual(values["crea_log_kept_records"], 0)
            self.assertEqual(values["crea_log_rescued_records_total"], 0)
            self.assertLessEqual(abs(values["crea_log_last_record_timestamp_seconds"] - time.time()), 30)
            self.assertLessEqual(values["crea_log_start_time_seconds"],
                                 values["crea_log_last_record_timestamp_seconds"])
            self.assertEqual(values["crea_log_info"], 1)
            self.assertEqual(values["crea_log_up"], 1)
            self.assertIn(f'port="COM{PORT}"', labels["crea_log_info"])
            # Without --mqtt the station is the computer's name, on every series
            # (Windows gives it in capitals).
            self.assertIn(f'station="{socket.gethostname()}"'.lower(),
                          labels["crea_log_records_total"].lower())
            self.assertRegex(labels["crea_log_info"], r'version="\d+\.\d+\.\d+')

            # The port goes away: the file says so within a few seconds.
            sim.stop()
            wait_until(lambda: samples(self.file_text(metrics))[0].get("crea_log_port_up") == 0,
                       START_TIMEOUT_S, "the port away in the metrics file")

            self.assertEqual(run.esc(timeout=START_TIMEOUT_S), 0)

        # Once more at the end, with every record the log got, and stopped.
        values, _ = samples(self.file_text(metrics))
        self.assertEqual(values["crea_log_records_total"], len(readings(run.log_bytes())))
        self.assertEqual(values["crea_log_kept_records"], 0)
        self.assertEqual(values["crea_log_up"], 0)
        self.assertEqual(os.stat(metrics).st_mode & 0o777, 0o644)
        # No temporary file left; the claim's lock file stays, hidden.
        self.assertEqual(sorted(os.listdir(folder)), [".crea_log.prom.lock", "crea_log.prom"])

    def test_the_alert_rules_fire_when_they_should(self):
        """The README's alert rules (autostart/crea-log-pm10-alerts.yml) on
        series of a station: promtool's rule tests."""
        if WIN32:
            self.skipTest("the rules do not depend on the platform")
        skip_unless("promtool")
        here = os.path.dirname(os.path.abspath(__file__))
        result = subprocess.run(["promtool", "test", "rules", "alerts_test.yml"], cwd=here,
                                capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


class HeadlessMetricsTest(MetricsCase):
    """The program without a screen, as a service runs it (Linux)."""

    def setUp(self):
        super().setUp()
        if WIN32:
            self.skipTest("the Windows program's runs are in the test above")
        self.folder = os.path.join(self.work, "textfile")
        os.makedirs(self.folder)
        self.metrics = os.path.join(self.folder, "crea_log.prom")

    def start_headless(self, port, cwd=None, args=()):
        cwd = cwd or self.work
        out = open(os.path.join(cwd, "out.txt"), "wb")
        err = open(os.path.join(cwd, "err.txt"), "wb")
        self.addCleanup(out.close)
        self.addCleanup(err.close)
        proc = subprocess.Popen(
            [os.fsencode(program()), b"--no-screen", b"--port", os.fsencode(port), b"--keep",
             b"--metrics", os.fsencode(self.metrics), *args],
            cwd=cwd, stdin=subprocess.DEVNULL, stdout=out, stderr=err)

        def stop():
            if proc.poll() is None:
                proc.kill()
            proc.wait(timeout=10)
        self.addCleanup(stop)
        return proc

    def counted(self, at_least):
        wait_until(lambda: samples(self.file_text(self.metrics))[0].get("crea_log_records_total", 0)
                   >= at_least, START_TIMEOUT_S, f"{at_least} records in the metrics file")

    def test_node_exporter_as_a_user_of_its_own_reads_the_file_under_the_service_umask(self):
        skip_unless("prometheus-node-exporter")
        user = self.exporter_user()
        for up in (self.scratch, self.work, self.folder):  # the folder's way open to the collector
            os.chmod(up, 0o755)
        url = self.start_node_exporter(self.folder, user)
        sim = Instrument.for_test(self, "--rate", "10", "--values", "seq:1", "--wait-open")
        # The shipped unit's umask, which alone would leave the file 0640.
        before = os.umask(0o027)
        try:
            self.start_headless(sim.device)
        finally:
            os.umask(before)
        self.counted(1)
        self.assertEqual(os.stat(self.metrics).st_mode & 0o777, 0o644)
        scraped = wait_until(lambda: (t := self.scrape(url)) and "crea_log_up" in t and t, 20,
                             "node_exporter serving the file")
        self.assertRegex(scraped, r"(?m)^node_textfile_scrape_error 0$")
        self.assertRegex(scraped, r'(?m)^crea_log_up\{[^}]*\} 1$')

    def test_a_stopped_station_an_odd_device_path_and_a_second_writer(self):
        skip_unless("prometheus-node-exporter")
        url = self.start_node_exporter(self.folder)
        sim = Instrument.for_test(self, "--rate", "10", "--values", "seq:1", "--wait-open")
        # A device path whose bytes are not UTF-8: the collector must still
        # take the file (an invalid label value would void all of it).
        odd = os.path.join(os.fsencode(self.work), b"tty-\xff\xfe")
        os.symlink(os.fsencode(sim.device), odd)
        proc = self.start_headless(odd)
        self.counted(3)
        scraped = wait_until(lambda: (t := self.scrape(url)) and "crea_log_info" in t and t, 20,
                             "node_exporter serving the file")
        self.assertRegex(scraped, r"(?m)^node_textfile_scrape_error 0$")
        self.assertIn("device=\"" + os.fsdecode(self.work) + "/tty-\ufffd\ufffd\"",
                      samples(scraped)[1]["crea_log_info"])

        # A second program on the same file is refused before it touches
        # anything: no log, no change to the first one's file.
        other = os.path.join(self.work, "other")
        os.makedirs(other)
        second = self.start_headless(sim.device, cwd=other)
        self.assertEqual(second.wait(timeout=20), 2)
        self.assertIn(f"Errore: le metriche su {self.metrics} sono gia' scritte da un altro "
                      "programma in esecuzione", read_bytes(os.path.join(other, "err.txt")).decode())
        self.assertFalse(os.path.exists(os.path.join(other, "air-voltage.log")))

        proc.send_signal(signal.SIGTERM)
        self.assertEqual(proc.wait(timeout=20), -signal.SIGTERM)
        values, _ = samples(self.file_text(self.metrics))
        self.assertEqual((values["crea_log_up"], values["crea_log_port_up"]), (0, 0))
        self.assertEqual(values["crea_log_records_total"],
                         len(readings(read_bytes(os.path.join(self.work, "air-voltage.log")))))

    def test_a_medium_that_hangs_does_not_hold_up_the_end(self):
        sim = Instrument.for_test(self, "--rate", "10", "--values", "seq:1", "--wait-open")
        proc = self.start_headless(sim.device)
        self.counted(3)
        # A FIFO where the next temporary file goes: opening it for writing
        # waits for a reader that never comes. Between two writes the name
        # is free.
        fifo = os.path.join(self.folder, f".crea_log.prom.{proc.pid}.tmp")

        def made():
            try:
                os.mkfifo(fifo)
                return True
            except FileExistsError:
                return False
        wait_until(made, 10, "the FIFO in place of the temporary file")
        self.addCleanup(os.unlink, fifo)
        proc.send_signal(signal.SIGTERM)
        self.assertEqual(proc.wait(timeout=3), -signal.SIGTERM)
        # Every record it showed is in the log.
        shown = re.findall(rb"(?m)^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d , (\S+)\r?$",
                           read_bytes(os.path.join(self.work, "out.txt")))
        shown = [reading.decode() for reading in shown]
        self.assertGreaterEqual(len(shown), 3)
        self.assertEqual(readings(read_bytes(os.path.join(self.work, "air-voltage.log"))), shown)
