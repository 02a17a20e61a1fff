"""--list-ports on Linux finds the ports without opening any device (an open
raises DTR, which resets some boards): checked under strace. A port the
logger holds is listed "(in uso)", also as root; pty masters and consoles
are never listed."""

import os
import re
import stat
import subprocess

from acquisition import ProgramRun, ProgramTestCase
from harness import Instrument, platform, program, skip_unless

RUN_TIMEOUT_S = 30


class PortListTest(ProgramTestCase):
    scratch_prefix = "crea-e2e-ports-"

    def setUp(self):
        if platform() == "win32":
            self.skipTest("the Linux listing")
        super().setUp()

    def instrument(self):
        return Instrument.for_test(self, "--rate", "10", "--values", "seq:1", "--wait-open")

    def list_ports(self, env, prefix=()):
        result = subprocess.run(
            [*prefix, program(), "--list-ports"], env={**os.environ, **env},
            stdin=subprocess.DEVNULL, capture_output=True, timeout=RUN_TIMEOUT_S,
            start_new_session=True)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        return result.stdout.decode()

    def test_no_device_is_opened(self):
        skip_unless("strace")
        sim = self.instrument()
        env = {"COM200": sim.device, "COM201": "/dev/ptmx", "COM202": "/dev/console",
               "COM203": "/dev/tty",
               # The sanitizers' leak check cannot run under ptrace.
               "ASAN_OPTIONS": "detect_leaks=0"}
        trace = os.path.join(self.work, "trace")
        listed = self.list_ports(env, prefix=["strace", "-f", "-qq", "-o", trace, "-e",
                                              "trace=open,openat,openat2,creat"])

        self.assertRegex(listed, re.compile(rf"^COM200 +{re.escape(sim.device)}$", re.MULTILINE))
        for n in (201, 202, 203):
            self.assertNotRegex(listed, re.compile(rf"^COM{n} ", re.MULTILINE))
        with open(trace) as f:
            calls = f.read()
        opened = re.findall(r'open(?:at2?)?\((?:AT_FDCWD|\d+), "([^"]+)"|creat\("([^"]+)"', calls)
        paths = [a or b for a, b in opened]
        self.assertTrue(paths, calls)  # the trace did see the program's opens
        devices = []
        for path in paths:
            try:
                if stat.S_ISCHR(os.stat(path).st_mode):
                    devices.append(path)
            except OSError:
                pass
        self.assertEqual(devices, [], calls)
        self.assertNotIn(sim.device, calls)

    def test_a_port_the_logger_holds_is_in_use(self):
        held, free = self.instrument(), self.instrument()
        with ProgramRun(self.work) as run:
            run.start(held.device, port=200, args=("--port", "200", "--keep"))
            run.wait_readings(2)
            listed = self.list_ports({"COM200": held.device, "COM201": free.device})
            self.assertRegex(listed, re.compile(
                rf"^COM200 +{re.escape(held.device)} +\(in uso\)$", re.MULTILINE))
            self.assertRegex(listed, re.compile(
                rf"^COM201 +{re.escape(free.device)}$", re.MULTILINE))
            self.assertEqual(run.esc(), 0)
