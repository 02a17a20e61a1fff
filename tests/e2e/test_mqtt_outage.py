"""The broker stopped for 30 s while 20 lines a second arrive, then started
again: every record reaches the consumer, in order, and the operator read
the connection's state once per change. Also for the Windows build under
Wine."""

import re
import time
import unittest

from mqtt_case import WIN32, MqttTestCase

IN_FLIGHT = 100


class MqttOutageTest(MqttTestCase):
    def test_broker_away_for_thirty_seconds(self):
        broker = self.broker()
        consumer = self.consumer(broker)
        sim = self.instrument("--rate", "20")
        run = self.logger(sim, self.url(broker))
        run.seen("MQTT: connesso a")
        run.wait_readings(40)
        broker.stop()
        # Lost, or cut off: which one depends on whether a message was on its way.
        run.seen(re.compile(r"Attenzione: MQTT non connesso a [^ ]+ \(connessione (persa|interrotta)\)"),
                 timeout=10)
        time.sleep(30)
        broker.start()
        # The pause has grown to 32 s at most. On POSIX the pane's history
        # still has the first connection's line: the second one is awaited.
        back = "MQTT: connesso a" if WIN32 else re.compile(r"MQTT: connesso a(?s:.*)MQTT: connesso a")
        run.seen(back, timeout=70)
        # The backlog goes while the logger runs, as fast as the broker takes
        # it; the end's 2 s are for what is in flight, not for the outage.
        self.wait_delivered(consumer, len(self.records()), timeout=60)
        run.wait_readings(len(self.records()) + 20)
        self.assertEqual(run.esc(), 0)
        records = self.records()
        self.assertGreater(len(records), 600)
        self.wait_delivered(consumer, len(records), timeout=30)
        self.assert_delivered_in_order(consumer, records, repeats_allowed=IN_FLIGHT)


if __name__ == "__main__":
    unittest.main()
