"""Connections made again at once: a broker restarted within a fraction of
a second, several times, and a login refused until the broker takes the
station's password. Every record logged meanwhile reaches the consumer, in
order. Also for the Windows build under Wine, where a new connection's
socket often gets the number of the one just closed."""

import os
import unittest

from mqtt_broker import Broker
from mqtt_case import MqttTestCase

IN_FLIGHT = 100


class MqttReconnectTest(MqttTestCase):
    def delivered_so_far(self, consumer, timeout=60):
        """Every record logged up to now reaches the consumer: the logger is
        connected again (records keep coming, 20 a second)."""
        self.wait_delivered(consumer, len(self.records()), timeout=timeout)

    def test_broker_restarted_at_once(self):
        broker = self.broker()
        consumer = self.consumer(broker)
        sim = self.instrument("--rate", "20")
        run = self.logger(sim, self.url(broker))
        run.seen("MQTT: connesso a")
        run.wait_readings(20)
        for _ in range(3):
            broker.stop()
            broker.start()  # listening again at once
            run.wait_readings(len(self.records()) + 10)
            self.delivered_so_far(consumer)
        self.assertEqual(run.esc(), 0)
        records = self.records()
        self.wait_delivered(consumer, len(records))
        self.assert_delivered_in_order(consumer, records, repeats_allowed=3 * IN_FLIGHT)

    def test_refused_login_then_the_right_one(self):
        broker = self.broker(users={"st": "giusta", "lettore": "leggo"})
        consumer = self.consumer(broker, auth=("lettore", "leggo"))
        password = os.path.join(self.work, "password")
        with open(password, "w") as f:
            f.write("nuova\n")
        sim = self.instrument("--rate", "20")
        run = self.logger(sim, self.url(broker, user="st"), "--mqtt-password-file", password)
        run.seen(f"Attenzione: MQTT non connesso a 127.0.0.1:{broker.port} "
                 "(nome utente o password errati")
        run.wait_readings(20)
        # The broker's administrator gives the station its new password.
        broker.stop()
        fixed = Broker(broker.dir, users={"st": "nuova", "lettore": "leggo"}, port=broker.port)
        fixed.start()
        self.addCleanup(fixed.stop)
        run.seen("MQTT: connesso a", timeout=60)
        self.delivered_so_far(consumer)
        self.assertEqual(run.esc(), 0)
        records = self.records()
        self.wait_delivered(consumer, len(records))
        self.assert_delivered_in_order(consumer, records, repeats_allowed=IN_FLIGHT)


if __name__ == "__main__":
    unittest.main()
