"""A broker that takes the connection but refuses the station's records (an
access list without its reading topic): nothing counts as delivered, the
operator reads why ("non autorizzato"), the attempts space out instead of
coming every second, and once the broker allows the topic every record
goes, in order. Two loggers with one station name push each other off the
broker: neither calls again every second. POSIX only:
the pane's history is read for the count of attempts."""

import os
import re
import time
import unittest

from acquisition import read_bytes
from harness import Instrument
from mqtt_case import PREFIX, STATION, WIN32, MqttTestCase

PROBE = "crea-test-probe/#"


@unittest.skipIf(WIN32, "skipped: the attempts are counted in the pane's history")
class MqttRefusalTest(MqttTestCase):
    def test_refused_records_stay_unsent_then_go_once_allowed(self):
        denied = [f"topic readwrite {PROBE}", f"topic readwrite {PREFIX}/+/status",
                  f"topic readwrite {PREFIX}/+/health", f"topic read {PREFIX}/+/reading"]
        broker = self.broker(acl=denied)
        consumer = self.consumer(broker)
        sim = self.instrument("--count", "5", "--rate", "20")
        run = self.logger(sim, self.url(broker))
        run.wait_readings(5)
        run.seen(f"Attenzione: MQTT non connesso a 127.0.0.1:{broker.port} (non autorizzato)")
        started = time.monotonic()
        time.sleep(8)
        shown = run.seen("non autorizzato")
        seconds = time.monotonic() - started + 1
        # Pauses of 1, 2, 4, 8 s...: a handful of attempts, not one a second.
        attempts = len(re.findall(r"MQTT: connesso a", shown))
        self.assertLessEqual(attempts, 5, shown)
        self.assertLess(attempts, seconds / 2, shown)
        self.assertEqual(run.esc(), 0)
        self.assertEqual(consumer.readings(), [])
        self.assertTrue(read_bytes(self.log + ".cursor").decode().startswith("offset 0\n"))

        consumer.stop()
        broker.stop()
        broker.set_acl([f"topic readwrite {PROBE}", f"topic readwrite {PREFIX}/#"])
        broker.start()
        consumer.start()
        records = self.records()
        sim.stop()
        sim = self.instrument("--count", "2", "--rate", "20", "--values", "seq:6")
        again = self.logger(sim, self.url(broker), renew=False)
        again.wait_readings(7)
        self.wait_delivered(consumer, 7)
        self.assertEqual(again.esc(), 0)
        self.assert_delivered_in_order(consumer, self.records())
        self.assertEqual(self.records()[:5], records)

    def test_two_loggers_with_one_station_name_space_out_their_attempts(self):
        broker = self.broker()
        sim = self.instrument("--rate", "2")
        first = self.logger(sim, self.url(broker))
        first.seen("MQTT: connesso a")
        other_dir = os.path.join(self.work, "other")
        os.makedirs(other_dir)
        other_sim = Instrument.for_test(self, "--wait-open", "--hold-ms", "-1", "--rate", "2",
                                        "--log", os.path.join(other_dir, "sent"))
        second = self.run_program(other_dir, height=120)
        second.start(other_sim.port, args=["--port", "1", "--renew", "--mqtt", self.url(broker),
                                           "--station", STATION])
        # The broker closes the older connection without a word: "connessione persa".
        first.seen(f"Attenzione: MQTT non connesso a 127.0.0.1:{broker.port} (connessione persa)")
        time.sleep(20)
        # Over some 25 s, pauses of 1, 2, 4, 8 s... give each a handful of
        # connections; a pause started again at each acceptance gave one
        # every two seconds.
        for run in (first, second):
            shown = run.seen("MQTT: connesso a")
            self.assertLessEqual(len(re.findall(r"MQTT: connesso a", shown)), 7, shown)
        self.assertEqual(first.esc(), 0)
        self.assertEqual(second.esc(), 0)


if __name__ == "__main__":
    unittest.main()
