"""--metrics FILE: the station's state in the Prometheus text format, read by
the real node_exporter's textfile collector (started here on 127.0.0.1) and
checked with promtool; the file is replaced whole, follows the port going
away and coming back, and holds the state at the end. On Linux and
(CREA_PLATFORM=win32) the Windows program under Wine, whose file the Linux
tools read."""

import os
import re
import socket
import subprocess
import time
import urllib.request

from acquisition import ProgramRun, ProgramTestCase, readings
from harness import Instrument, platform, skip_unless, wait_until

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


class MetricsTest(ProgramTestCase):
    scratch_prefix = "crea-e2e-metrics-"

    def start_node_exporter(self, directory):
        port = free_port()
        exporter = subprocess.Popen(
            ["prometheus-node-exporter", f"--web.listen-address=127.0.0.1:{port}",
             "--collector.disable-defaults", "--collector.textfile",
             f"--collector.textfile.directory={directory}"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def stop():
            exporter.terminate()
            try:
                exporter.wait(timeout=10)
            except subprocess.TimeoutExpired:
                exporter.kill()
                exporter.wait(timeout=10)
        self.addCleanup(stop)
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

    def test_node_exporter_reads_the_station_state(self):
        skip_unless("prometheus-node-exporter", "promtool")
        folder = os.path.join(self.work, "textfile")
        os.makedirs(folder)
        metrics = os.path.join(folder, "crea_log.prom")
        url = self.start_node_exporter(folder)
        sim = Instrument("--rate", "10", "--values", "seq:1", "--wait-open")
        sim.start()
        self.addCleanup(sim.stop)

        with ProgramRun(self.work, wine=self.wine) as run:
            run.start(sim.device, port=PORT,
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
            self.assertIn(f'port="COM{PORT}"', labels["crea_log_info"])
            self.assertRegex(labels["crea_log_info"], r'version="\d+\.\d+\.\d+')

            # The port goes away: the file says so within a few seconds.
            sim.stop()
            wait_until(lambda: samples(self.file_text(metrics))[0].get("crea_log_port_up") == 0,
                       START_TIMEOUT_S, "the port away in the metrics file")

            self.assertEqual(run.esc(timeout=START_TIMEOUT_S), 0)

        # Once more at the end, with every record the log got.
        values, _ = samples(self.file_text(metrics))
        self.assertEqual(values["crea_log_records_total"], len(readings(run.log_bytes())))
        self.assertEqual(values["crea_log_kept_records"], 0)
        self.assertEqual(sorted(os.listdir(folder)), ["crea_log.prom"])  # no temporary file left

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
