"""scripts/demo in a real terminal (tmux), with the program and the simulator
of this build: answers typed the moment the hint shows are the program's
answers, nothing typed is lost, and the terminal is as before at the end."""

import glob
import os
import re
import shutil
import tempfile
import unittest

from acquisition import PORT_PROMPT
from harness import Terminal, build_dir, platform, simulator, skip_unless, skip_unless_file, program, source_dir

RECORD = re.compile(r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d , +\d+\.00")


@unittest.skipIf(platform() == "win32", "the demo runs the Linux program")
class DemoTest(unittest.TestCase):
    def setUp(self):
        skip_unless("tmux")
        skip_unless_file(program(), "program")
        skip_unless_file(simulator(), "instrument simulator")
        self.tmp = tempfile.mkdtemp(prefix="crea-demo-test-")
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def test_answers_typed_at_once_reach_the_program(self):
        demo = os.path.join(source_dir(), "scripts", "demo")
        env = {"CREA_DEMO_BUILD": build_dir(), "TMPDIR": self.tmp}
        with Terminal(120, 30) as term:
            term.start(["bash", "-c", f"{demo}; stty -a > {self.tmp}/modes-after"], env=env)
            # The hint stays two seconds; on a slow machine the first look
            # may come once the program has started, which must do as well.
            term.wait_for(lambda rows: any("Demo: answer 1" in r or PORT_PROMPT.strip() in r
                                           for r in rows), timeout=30)
            # Typed at once, while the hint is still shown and before the
            # program has started.
            term.send_text("1")
            term.send_keys("Enter")
            term.send_text("0")
            term.send_keys("Enter")
            term.wait_for(lambda rows: any(RECORD.search(r) for r in rows), timeout=30)
            term.send_keys("Escape")
            self.assertEqual(term.wait_exit(30), 0)
            rows = term.capture()
        self.assertFalse(any("non disponibile" in r for r in rows), rows)
        logs = glob.glob(os.path.join(self.tmp, "crea-demo.*", "air-voltage.log"))
        self.assertEqual(len(logs), 1, logs)
        with open(logs[0], "rb") as f:
            self.assertRegex(f.read(), rb"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d , ")
        # The terminal's line editing, echo and Enter are back.
        with open(os.path.join(self.tmp, "modes-after")) as f:
            modes = f.read().split()
        for mode in ("icanon", "echo", "icrnl"):
            self.assertIn(mode, modes)


if __name__ == "__main__":
    unittest.main()
