"""The records of a station to a real MQTT broker: every record once, in
order, with its time and value; the log as the outbox across a restart of
the program, a renewed log, a wrong password, a broker that is not there
yet, TLS with a test CA; a bad network option ends with status 2 before
anything is touched. The plain-MQTT cases also run for the Windows build
under Wine."""

import datetime
import json
import os
import signal
import unittest

from acquisition import read_bytes
from harness import program_command
from mqtt_broker import make_test_ca, retained
from mqtt_case import PREFIX, STATION, WIN32, MqttTestCase

import subprocess

IN_FLIGHT = 100  # the publisher's bound of messages awaiting acknowledgement


def posix_only(test):
    return unittest.skipIf(WIN32, "skipped: TLS and signals are POSIX cases here")(test)


class MqttTest(MqttTestCase):
    def test_every_record_once_in_order_then_offline(self):
        broker = self.broker()
        consumer = self.consumer(broker)
        sim = self.instrument("--count", "40", "--rate", "20")
        run = self.logger(sim, self.url(broker))
        run.seen("MQTT: connesso a 127.0.0.1:%d" % broker.port)
        run.wait_readings(40)
        self.wait_delivered(consumer, 40)
        self.assertEqual(retained(broker, f"{PREFIX}/{STATION}/status"), "online")
        health = json.loads(retained(broker, f"{PREFIX}/{STATION}/health"))
        self.assertEqual(health["station"], STATION)
        # The states and times also as numbers, for stores that take no others.
        self.assertEqual(health["port_up_value"], 1 if health["port_up"] else 0)
        self.assertEqual(health["log_writable_value"], 1 if health["log_writable"] else 0)
        if health["last_record"] is not None:
            stamp = datetime.datetime.fromisoformat(health["last_record"])
            self.assertEqual(stamp.timestamp(), health["last_record_seconds"])
        self.assertEqual(run.esc(), 0)
        self.assert_delivered_in_order(consumer, self.records())
        self.assertEqual(len(consumer.readings()), 40)  # nothing twice
        self.assertEqual(retained(broker, f"{PREFIX}/{STATION}/status"), "offline")
        cursor = read_bytes(self.log + ".cursor").decode()
        self.assertIn(f"offset {len(read_bytes(self.log))}\n", cursor)

    @posix_only
    def test_ended_by_sigterm_and_started_again_loses_nothing(self):
        broker = self.broker()
        consumer = self.consumer(broker)
        sim = self.instrument("--rate", "20")
        run = self.logger(sim, self.url(broker))
        run.wait_readings(30)
        os.kill(run.pid(), signal.SIGTERM)
        run.term.wait_exit(10)
        again = self.logger(sim, self.url(broker), renew=False)
        again.wait_readings(len(self.records()) + 30)
        self.assertEqual(again.esc(), 0)
        records = self.records()
        self.wait_delivered(consumer, len(records))
        self.assert_delivered_in_order(consumer, records, repeats_allowed=IN_FLIGHT)

    def test_renewed_log_is_sent_from_its_beginning(self):
        broker = self.broker()
        consumer = self.consumer(broker)
        sim = self.instrument("--count", "10", "--rate", "20")
        first = self.logger(sim, self.url(broker))
        first.wait_readings(10)
        self.wait_delivered(consumer, 10)
        self.assertEqual(first.esc(), 0)
        old = self.records()
        sim.stop()
        sim = self.instrument("--count", "5", "--rate", "20", "--values", "seq:101")
        second = self.logger(sim, self.url(broker), renew=True)
        second.wait_readings(5)
        self.wait_delivered(consumer, 15)
        self.assertEqual(second.esc(), 0)
        self.assert_delivered_in_order(consumer, old + self.records())

    def test_wrong_password_keeps_the_records_for_later(self):
        broker = self.broker(users={"st": "giusta"})
        consumer = self.consumer(broker, auth=("st", "giusta"))
        wrong = os.path.join(self.work, "wrong")
        right = os.path.join(self.work, "right")
        for path, text in ((wrong, "sbagliata\n"), (right, "giusta\n")):
            with open(path, "w") as f:
                f.write(text)
        sim = self.instrument("--count", "10", "--rate", "20")
        run = self.logger(sim, self.url(broker, user="st"), "--mqtt-password-file", wrong)
        run.seen(f"Attenzione: MQTT non connesso a 127.0.0.1:{broker.port} "
                 "(nome utente o password errati")
        run.wait_readings(10)
        self.assertEqual(run.esc(), 0)
        self.assertEqual(consumer.readings(), [])
        records = self.records()
        sim.stop()
        # The password from the environment this time.
        sim = self.instrument("--count", "3", "--rate", "20", "--values", "seq:11")
        again = self.logger(sim, self.url(broker, user="st"), renew=False,
                            before="export CREA_MQTT_PASSWORD=giusta; ")
        again.wait_readings(13)
        self.wait_delivered(consumer, 13)
        self.assertEqual(again.esc(), 0)
        self.assert_delivered_in_order(consumer, self.records())
        self.assertEqual(self.records()[:10], records)

    def test_unreachable_broker_then_the_backlog_in_order(self):
        broker = self.broker()
        consumer = self.consumer(broker)
        broker.stop()
        sim = self.instrument("--count", "30", "--rate", "20")
        run = self.logger(sim, self.url(broker))
        run.seen(f"Attenzione: MQTT non connesso a 127.0.0.1:{broker.port} "
                 "(connessione rifiutata: nessun broker in ascolto)")
        run.wait_readings(30)
        broker.start()
        consumer.stop()
        consumer.start()
        run.seen("MQTT: connesso a", timeout=40)
        self.wait_delivered(consumer, 30, timeout=20)
        self.assertEqual(run.esc(), 0)
        self.assert_delivered_in_order(consumer, self.records())

    @posix_only
    def test_tls_with_the_test_ca(self):
        tls = make_test_ca(os.path.join(self.work))
        broker = self.broker(tls=tls)
        consumer = self.consumer(broker, tls_ca=tls[0])
        sim = self.instrument("--count", "10", "--rate", "20")
        run = self.logger(sim, self.url(broker, scheme="mqtts", host="localhost"),
                          "--mqtt-ca", tls[0])
        run.seen(f"MQTT: connesso a localhost:{broker.port}")
        run.wait_readings(10)
        self.wait_delivered(consumer, 10)
        self.assertEqual(run.esc(), 0)
        self.assert_delivered_in_order(consumer, self.records())

    @posix_only
    def test_tls_with_another_ca_is_refused(self):
        tls = make_test_ca(os.path.join(self.work))
        other = make_test_ca(os.path.join(self.work, "other") if os.makedirs(
            os.path.join(self.work, "other")) is None else None)
        broker = self.broker(tls=tls)
        sim = self.instrument("--count", "3", "--rate", "20")
        run = self.logger(sim, self.url(broker, scheme="mqtts", host="localhost"),
                          "--mqtt-ca", other[0])
        run.seen("(certificato del broker non valido o errore TLS)")
        run.wait_readings(3)
        self.assertEqual(run.esc(), 0)

    def test_discovery_makes_the_station_a_sensor(self):
        broker = self.broker()
        consumer = self.consumer(broker)
        sim = self.instrument("--count", "3", "--rate", "20")
        # A unit beyond ASCII, on Windows too (the command line is read in UTF-16).
        unit = "µg/m³"
        run = self.logger(sim, self.url(broker), "--mqtt-discovery", "--unit", unit)
        self.wait_delivered(consumer, 3)
        sensor = f"crea-log-pm10_{PREFIX}_{STATION}"
        config = json.loads(retained(broker, f"homeassistant/sensor/{sensor}/config"))
        self.assertEqual(run.esc(), 0)
        self.assertEqual(config["state_topic"], f"{PREFIX}/{STATION}/reading")
        self.assertEqual(config["availability_topic"], f"{PREFIX}/{STATION}/status")
        self.assertEqual((config["payload_available"], config["payload_not_available"]),
                         ("online", "offline"))
        self.assertEqual(config["unique_id"], sensor)
        self.assertEqual(config["device"]["identifiers"], [sensor])
        self.assertEqual(config["state_class"], "measurement")
        self.assertEqual(config["unit_of_measurement"], unit)
        self.assertEqual(config["value_template"], "{{ value_json.value }}")
        # The template's path leads to the value of a real reading.
        self.assertIn("value", consumer.readings()[0])

    def test_bad_network_options_touch_nothing(self):
        missing = os.path.join(self.work, "missing")
        not_a_ca = os.path.join(self.work, "not-a-ca.pem")
        with open(not_a_ca, "w") as f:
            f.write("nessun certificato\n")
        cases = [
            ["--mqtt", "mqtt://h:99999/p"],
            ["--mqtt", "mqtt://st@127.0.0.1/p", "--mqtt-password-file", missing],
            ["--mqtt", "mqtt://127.0.0.1/p", "--station", "a/b"],
            ["--mqtt", "mqtt://127.0.0.1//p"],
            ["--mqtt", "mqtt://st:segretissimo@127.0.0.1/p"],
            ["--mqtt-discovery"],
            ["--mqtt", "mqtt://127.0.0.1/p", "--mqtt-discovery", "--unit", "x" * 33],
            ["--mqtt", "mqtt://127.0.0.1/p", "--mqtt-discovery", "--unit", "m\x1bV"],
        ]
        if not WIN32:
            # A FIFO nobody writes to would hold the start for ever.
            fifo = os.path.join(self.work, "fifo")
            os.mkfifo(fifo)
            cases += [
                ["--mqtt", "mqtts://127.0.0.1/p", "--mqtt-ca", missing],
                ["--mqtt", "mqtts://127.0.0.1/p", "--mqtt-ca", not_a_ca],
                ["--mqtt", "mqtts://127.0.0.1/p", "--mqtt-ca", fifo],
                ["--mqtt", "mqtt://st@127.0.0.1/p", "--mqtt-password-file", fifo],
                ["--mqtt", "mqtt://st@127.0.0.1/p", "--mqtt-password-file", "/dev/zero"],
            ]
        for args in cases:
            with self.subTest(args=args):
                argv = program_command("--port", "1", "--renew", *args, wine=self.wine)
                env = dict(os.environ, **(self.wine.env if self.wine else {}))
                done = subprocess.run(argv, cwd=self.work, env=env, stdin=subprocess.DEVNULL,
                                      capture_output=True, timeout=60)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertFalse(os.path.exists(self.log))
                self.assertNotIn(b"segretissimo", done.stdout + done.stderr)


if __name__ == "__main__":
    unittest.main()
