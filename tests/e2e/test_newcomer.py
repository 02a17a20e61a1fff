"""A newcomer's set-up on Linux, each step as the documents give it (every
line run here is first found, word for word, in README.md or docs/; only the
paths are the test's own): the demo naming what a plain user must install,
the plain build (no tests), the install and its files, the service's user,
the unit verified, and a station with --metrics and --mqtt under the unit's
umask, read by node_exporter as a user of its own, watched at the broker
with the documented line."""

import glob
import os
import pwd
import re
import shutil
import signal
import subprocess
import tempfile
import unittest
import urllib.request
import uuid

from harness import Instrument, end_process, platform, skip_unless, source_dir, wait_until
from mqtt_broker import Broker, free_port

SOURCE = source_dir()
JOBS = str(min(8, os.cpu_count() or 2))  # a shared machine: never more


def documents():
    pages = [os.path.join(SOURCE, "README.md"), *glob.glob(os.path.join(SOURCE, "docs", "*.md"))]
    text = ""
    for page in pages:
        with open(page, encoding="utf-8") as f:
            text += f.read()
    return text


@unittest.skipIf(platform() == "win32", "the set-up of a Linux station")
class NewcomerTest(unittest.TestCase):
    def setUp(self):
        self.docs = documents()
        self.tmp = tempfile.mkdtemp(prefix="crea-newcomer-")
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def documented(self, line):
        self.assertIn(line, self.docs, "the documents no longer give this line")
        return line

    def run_line(self, line, timeout=120, env=None, check=True):
        done = subprocess.run(["bash", "-c", line], cwd=SOURCE, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=timeout,
                              env={**os.environ, **(env or {})})
        if check:
            self.assertEqual(done.returncode, 0, f"{line}\n{done.stdout[-2000:]}{done.stderr[-2000:]}")
        return done

    def test_the_demo_names_what_a_plain_user_must_install(self):
        # A machine without the MQTT client library's header, seen by a user
        # who is not root: the demo names the packages and builds nothing.
        fake = os.path.join(self.tmp, "bin")
        os.makedirs(fake)
        for name, body in (("id", "echo 1000"), ("dpkg-query", "exit 1")):
            with open(os.path.join(fake, name), "w") as f:
                f.write(f"#!/bin/sh\n{body}\n")
            os.chmod(os.path.join(fake, name), 0o755)
        done = self.run_line(self.documented("scripts/demo"), timeout=60, check=False,
                             env={"PATH": fake + os.pathsep + os.environ["PATH"]})
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn("please install libmosquitto-dev first (as root: apt-get install "
                      "libmosquitto-dev)", done.stderr)

    def test_the_gnuplot_line_leaves_out_a_cut_last_line(self):
        skip_unless("gnuplot")
        line = next(l for l in self.docs.splitlines() if l.startswith("gnuplot -e "))
        self.assertIn("set output 'air-voltage.png'", line)
        with open(os.path.join(self.tmp, "air-voltage.log"), "wb") as f:
            f.write(b"2020-02-12 14:26:06 , 42.00\r\n2020-02-12 14:26:07 , ***********************\r\n"
                    b"2020-02-12 14:26:08 , -5.25\r\n2020-02-12 14:26:09 , 4")
        # The documented plot, into a table of its points instead of the picture.
        tabled = line.replace("set terminal png size 1200,500; set output 'air-voltage.png';",
                              "set table 'points.txt';")
        self.assertNotEqual(tabled, line)
        done = subprocess.run(["bash", "-c", tabled], cwd=self.tmp, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(os.path.join(self.tmp, "points.txt")) as f:
            points = [l.split('"')[-1].split()[0] for l in f if l.startswith('"')]
        self.assertEqual(points, ["42", "NaN", "-5.25"])  # no point of the cut line "4"
        # And the line as written draws its picture.
        self.run_line(f"cd {self.tmp} && {line}", timeout=60)
        self.assertGreater(os.path.getsize(os.path.join(self.tmp, "air-voltage.png")), 0)

    def test_the_documented_set_up(self):
        skip_unless("cmake", "systemd-analyze", "promtool", "prometheus-node-exporter",
                    "mosquitto", "mosquitto_sub", "setpriv")
        if os.geteuid() != 0:
            self.skipTest("the set-up makes system users: it needs root")
        build = os.path.join(self.tmp, "build")
        at_build = lambda line: line.replace(" build", " " + build)  # noqa: E731

        # The plain build: the program and the simulator, no test.
        self.run_line(at_build(self.documented("cmake -S . -B build -DCMAKE_BUILD_TYPE=Release")))
        self.run_line(at_build(self.documented('cmake --build build -j "$(nproc)"'))
                      .replace("$(nproc)", JOBS), timeout=600)
        for made in ("Crea_log_PM10", "tools/instrument_sim"):
            self.assertTrue(os.access(os.path.join(build, made), os.X_OK), made)
        self.assertEqual(glob.glob(os.path.join(build, "**", "*_test"), recursive=True), [])

        # Staged, then installed into a prefix of the test's own.
        stage = os.path.join(self.tmp, "stage")
        self.run_line(at_build(self.documented("DESTDIR=/tmp/stage cmake --install build"))
                      .replace("/tmp/stage", stage))
        for installed in ("bin/Crea_log_PM10", "lib/systemd/system/crea-log-pm10@.service",
                          "share/crea-log-pm10/crea-log-pm10-alerts.yml"):
            self.assertTrue(os.path.isfile(os.path.join(stage, "usr/local", installed)), installed)
        prefix = os.path.join(self.tmp, "prefix")
        self.run_line(f"cmake --install {build} --prefix {prefix}")

        # The service's user, without a login shell.
        user = "crea-nc-" + uuid.uuid4().hex[:6]
        self.run_line(self.documented("sudo useradd --system --shell /usr/sbin/nologin crealog")
                      .replace("sudo ", "").replace("crealog", user))
        self.addCleanup(subprocess.run, ["userdel", user], capture_output=True, timeout=30)
        self.assertEqual(pwd.getpwnam(user).pw_shell, "/usr/sbin/nologin")

        # The installed unit verifies.
        verify = self.documented(
            "systemd-analyze verify /usr/local/lib/systemd/system/crea-log-pm10@crealog.service")
        done = self.run_line(verify.replace("/usr/local", prefix).replace("crealog", user))
        self.assertEqual(done.stdout + done.stderr, "")
        rules = os.path.join(prefix, "share/crea-log-pm10/crea-log-pm10-alerts.yml")
        self.run_line(self.documented("promtool check rules FILE").replace("FILE", rules))

        # A station: metrics for node_exporter and records to the broker.
        self.documented("--metrics /var/lib/prometheus/node-exporter/crea_log_COM33.prom")
        self.documented("Crea_log_PM10 --port 1 --keep --mqtt mqtt://st07@broker.agenzia.example/agenzia "
                        "--station monte-1")
        os.chmod(self.tmp, 0o755)  # the folder's way open to node_exporter's user
        folder = os.path.join(self.tmp, "node-exporter")
        os.makedirs(folder, mode=0o755)
        exporter_user = "crea-nx-" + uuid.uuid4().hex[:6]
        self.run_line(f"useradd --system --no-create-home --shell /usr/sbin/nologin {exporter_user}")
        self.addCleanup(subprocess.run, ["userdel", exporter_user], capture_output=True, timeout=30)
        exporter_port = free_port()
        exporter = subprocess.Popen(
            ["setpriv", f"--reuid={exporter_user}", f"--regid={exporter_user}", "--clear-groups",
             "prometheus-node-exporter", f"--web.listen-address=127.0.0.1:{exporter_port}",
             "--collector.disable-defaults", "--collector.textfile",
             f"--collector.textfile.directory={folder}"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(end_process, exporter)

        broker = Broker(os.path.join(self.tmp, "broker"), users={"st07": "pw-st07", "centro": "pw-c"})
        broker.start()
        self.addCleanup(broker.stop)
        # Without a user the broker refuses the watcher, as the document says.
        refused = self.run_line(f"mosquitto_sub -h 127.0.0.1 -p {broker.port} -t 'agenzia/#' "
                                "-C 1 -W 5", timeout=30, check=False)
        self.assertNotEqual(refused.returncode, 0)
        watch = self.documented("mosquitto_sub -h broker.agenzia.example\n-u centro -P PASSWORD -v "
                                "-t 'agenzia/+/reading'").replace("\n", " ")
        watch = (watch.replace("broker.agenzia.example", f"127.0.0.1 -p {broker.port}")
                 .replace("PASSWORD", "pw-c") + " -C 1 -W 60")
        watcher = subprocess.Popen(["bash", "-c", watch], stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(end_process, watcher)

        sim = Instrument.for_test(self, "--rate", "10", "--values", "seq:1", "--wait-open")
        password = os.path.join(self.tmp, "mqtt-password")
        with open(password, "w") as f:
            f.write("pw-st07\n")
        metrics = os.path.join(folder, "crea_log_COM33.prom")
        work = os.path.join(self.tmp, "station")
        os.makedirs(work)
        errors = open(os.path.join(work, "errors.txt"), "wb")
        self.addCleanup(errors.close)
        station = subprocess.Popen(
            ["sh", "-c", 'umask 0027; exec "$@"', "sh", os.path.join(prefix, "bin/Crea_log_PM10"),
             "--no-screen", "--port", sim.device, "--keep", "--metrics", metrics,
             "--mqtt", f"mqtt://st07@127.0.0.1:{broker.port}/agenzia", "--station", "monte-1",
             "--mqtt-password-file", password],
            cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=errors)
        self.addCleanup(end_process, station)

        out, err = watcher.communicate(timeout=90)
        self.assertEqual(watcher.returncode, 0, err)
        self.assertRegex(out, r'^agenzia/monte-1/reading \{"time":"[^"]+","value":\d+\.00,"station":"monte-1","seq":\d+\}')

        def scraped():
            try:
                with urllib.request.urlopen(f"http://127.0.0.1:{exporter_port}/metrics",
                                            timeout=5) as response:
                    text = response.read().decode()
            except OSError:
                return None
            return re.search(r'(?m)^crea_log_publisher_connected\{port="COM\d+",station="monte-1"\} 1$',
                             text) and text
        text = wait_until(scraped, 60, "node_exporter serving the station's metrics")
        self.assertRegex(text, r"(?m)^node_textfile_scrape_error 0$")
        self.assertRegex(text, r'(?m)^crea_log_up\{port="COM\d+",station="monte-1"\} 1$')

        station.send_signal(signal.SIGTERM)
        self.assertEqual(station.wait(timeout=30), -signal.SIGTERM)
        with open(metrics, encoding="utf-8") as f:
            last = f.read()
        self.assertIn('crea_log_up{station="monte-1",', last)
        self.assertRegex(last, r'(?m)^crea_log_up\{[^}]*\} 0$')
        self.assertRegex(last, r'(?m)^crea_log_publisher_connected\{[^}]*\} 0$')


if __name__ == "__main__":
    unittest.main()
