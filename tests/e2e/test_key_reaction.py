"""Keys while the line is silent: the acquisition's wait watches the
terminal (the console input under Wine) together with the port, so Esc acts
at once instead of after the receive's second, and a key typed shortly after
Esc is a key of its own, read when it came, never Alt plus that key.

The bounds are generous on purpose: how fast is measured by bench/run."""

import os
import time

from acquisition import ProgramRun, ProgramTestCase, read_bytes
from harness import Instrument, platform

# Well under the second of a receive that waits out its limit (the old
# reaction was 1.5 to 1.8 s); the program's end and the harness's polling
# are in it too.
ESC_BOUND_S = 0.6 if platform() == "posix" else 1.2


class KeyReactionTest(ProgramTestCase):
    scratch_prefix = "crea-keys-"

    def acquiring(self, run, sim):
        """The program started, answered, one record logged; then the line is
        silent long enough for a receive to be well into its wait."""
        run.start(sim.device, stderr=self.stderr)
        run.answer_both()
        sim.send("42\n")
        run.wait_readings(1)
        time.sleep(1.3)

    def setUp(self):
        super().setUp()
        self.stderr = os.path.join(self.work, "stderr")

    def test_esc_on_a_silent_line_ends_at_once(self):
        with Instrument("--stdin", "--wait-open", stdin=True) as sim, \
                ProgramRun(self.work, wine=self.wine) as run:
            self.acquiring(run, sim)
            start = time.monotonic()
            run.term.send_keys("Escape")
            self.assertEqual(run.term.wait_exit(10), 0)
            took = time.monotonic() - start
            self.assertLess(took, ESC_BOUND_S, f"Esc took {took:.2f} s")
            self.assertEqual(read_bytes(self.stderr), b"")

    def test_esc_while_the_port_is_away_ends_at_once(self):
        with ProgramRun(self.work, wine=self.wine) as run:
            run.start(None, port=9, stderr=self.stderr)  # no device behind COM9
            run.answer_both(port="9")
            run.term.wait_for("Attenzione: porta seriale COM9 non disponibile, nuovo tentativo ogni secondo")
            time.sleep(1.3)
            start = time.monotonic()
            run.term.send_keys("Escape")
            self.assertEqual(run.term.wait_exit(10), 0)
            took = time.monotonic() - start
            self.assertLess(took, ESC_BOUND_S, f"Esc took {took:.2f} s")

    def test_esc_then_a_key_80_ms_later_ends_quietly(self):
        # Esc then c read together would be Alt+C, the interruption with its
        # report; Esc then x would be Alt+X, and the Esc would be lost.
        for key in ("x", "c"):
            with self.subTest(key=key), Instrument("--stdin", "--wait-open", stdin=True) as sim, \
                    ProgramRun(self.work, wine=self.wine) as run:
                self.acquiring(run, sim)
                run.term.send_keys("Escape")
                time.sleep(0.08)
                run.term.send_text(key)
                self.assertEqual(run.term.wait_exit(10), 0)
                self.assertNotIn(b"Cancelled", read_bytes(self.stderr))
                self.assertEqual(read_bytes(self.stderr), b"")
