"""The station's state in the window's title (tmux shows a pane's title):
the port, the records since the start and the time of the last one, a
warning while the port is away, and the title the terminal had before once
the program ends. The screen itself shows what it always showed."""

import re

from acquisition import ProgramRun, ProgramTestCase, port_unavailable
from harness import Instrument, platform, wait_until

PORT = 5
OLD_TITLE = "titolo di prima"
WAIT_S = 20


class TitleTest(ProgramTestCase):
    scratch_prefix = "crea-e2e-title-"

    def setUp(self):
        if platform() == "win32":
            self.skipTest("the Windows console's title is not a tmux pane's")
        super().setUp()

    def title(self, run):
        out = run.term._tmux("display-message", "-p", "-t", "main", "#{pane_title}").stdout
        return out.decode("utf-8", "replace").strip()

    def test_the_title_follows_the_station_and_comes_back_at_the_end(self):
        sim = Instrument.for_test(self, "--rate", "10", "--values", "seq:1", "--wait-open")
        with ProgramRun(self.work) as run:
            run.start(sim.device, port=PORT, args=("--port", str(PORT), "--keep"),
                      before=f"printf '\\033]2;{OLD_TITLE}\\007'; ")
            working = re.compile(
                rf"^Crea_log_PM10 COM{PORT}: (\d+) dat[io], ultimo alle \d\d:\d\d:\d\d$")
            title = wait_until(lambda: (t := self.title(run)) and working.match(t)
                               and int(working.match(t).group(1)) >= 3 and t, WAIT_S,
                               "the records in the title")
            run.wait_readings(3)
            # The screen shows the records as ever: the title is not on it.
            rows = run.term.capture()
            self.assertFalse(any("Crea_log_PM10 COM" in row for row in rows), rows)

            sim.stop()
            run.seen(port_unavailable(PORT))
            away = wait_until(lambda: (t := self.title(run)).endswith(
                " - ATTENZIONE: porta non disponibile") and t, WAIT_S, "the port away in the title")
            self.assertTrue(away.startswith(f"Crea_log_PM10 COM{PORT}: "), away)

            self.assertEqual(run.esc(), 0)
            wait_until(lambda: self.title(run) == OLD_TITLE, WAIT_S, "the old title back")
        self.assertTrue(title)
