"""What the tests of the network publisher share: a broker of their own, the
program started unattended with --mqtt on a simulated instrument, and the
check that the messages a consumer got are the log's records."""

import datetime
import os
import time

from acquisition import ProgramTestCase, read_bytes
from harness import Instrument, platform, wait_until
from mqtt_broker import Broker, Consumer

PREFIX = "rete"
STATION = "monte-1"
# A zone with daylight saving given as a rule, so that no time zone data is
# needed: +01:00 in winter, +02:00 in summer.
ZONE = "CET-1CEST,M3.5.0,M10.5.0/3"
WIN32 = platform() == "win32"


def log_records(data):
    """(local time text, reading text) of each record of the log."""
    out = []
    for line in data.decode(errors="replace").split("\r\n"):
        date_time, sep, reading = line.partition(" , ")
        if sep and len(date_time) == 19:
            out.append((date_time, reading))
    return out


class MqttTestCase(ProgramTestCase):
    scratch_prefix = "crea-mqtt-"

    def setUp(self):
        super().setUp()
        if not WIN32:
            # The same zone for the program and for this test's checks.
            old = os.environ.get("TZ")
            os.environ["TZ"] = ZONE
            time.tzset()

            def restore():
                if old is None:
                    os.environ.pop("TZ", None)
                else:
                    os.environ["TZ"] = old
                time.tzset()
            self.addCleanup(restore)

    def broker(self, **kw):
        broker = Broker(os.path.join(self.work, "broker"), **kw)
        broker.start()
        self.addCleanup(broker.stop)
        return broker

    def consumer(self, broker, **kw):
        consumer = Consumer(broker, f"{PREFIX}/+/reading", **kw)
        consumer.start()
        self.addCleanup(consumer.stop)
        return consumer

    def instrument(self, *options):
        return Instrument.for_test(self, "--wait-open", "--hold-ms", "-1", *options, "--log", self.sent)

    def logger(self, sim, url, *extra, renew=True, before=""):
        # A tall screen: the connection's notices stay in view a few seconds
        # among the records (under Wine a line that scrolled off is gone).
        run = self.run_program(height=120)
        zone = "" if WIN32 else f"export TZ='{ZONE}'; "
        args = ["--port", "1", "--renew" if renew else "--keep", "--mqtt", url,
                "--station", STATION, *extra]
        run.start(sim.port, args=args, before=zone + before)
        return run

    def url(self, broker, user=None, scheme="mqtt", host="127.0.0.1"):
        who = f"{user}@" if user else ""
        return f"{scheme}://{who}{host}:{broker.port}/{PREFIX}"

    def records(self):
        return log_records(read_bytes(self.log))

    def wait_delivered(self, consumer, count, timeout=30):
        """At least `count` records at the consumer, a record sent again (the
        same seq) counted once: repeats after a lost connection must not pass
        for records still on their way."""
        def distinct():
            readings = consumer.readings()
            return len({m["seq"] for m in readings}) >= count and readings
        return wait_until(distinct, timeout, f"{count} distinct readings at the consumer")

    def assert_time_matches(self, message, record):
        """The message's time is the record's local time with the offset
        that time has: the same instant, told without ambiguity."""
        stamp = datetime.datetime.fromisoformat(message["time"])
        self.assertEqual(stamp.strftime("%Y-%m-%d %H:%M:%S"), record[0])
        if not WIN32:
            local = time.localtime(stamp.timestamp())
            self.assertEqual(stamp.utcoffset().total_seconds(), local.tm_gmtoff, message)

    def assert_delivered_in_order(self, consumer, records, repeats_allowed=0):
        """Every record arrived, in the log's order, with its time and value;
        repeats (at least once) only within what may have been in flight.
        The readings of a seq: instrument are all distinct."""
        messages = consumer.readings()
        values = [f"{m['value']:.2f}" if isinstance(m["value"], float) else str(m["value"])
                  for m in messages]
        firsts, seen = [], set()
        for i, v in enumerate(values):
            if v not in seen:
                seen.add(v)
                firsts.append(i)
        self.assertEqual([values[i] for i in firsts], [r[1] for r in records])
        self.assertLessEqual(len(values) - len(firsts), repeats_allowed)
        for i, record in zip(firsts, records):
            self.assert_time_matches(messages[i], record)
        self.assert_identities(messages, values, firsts)

    def assert_identities(self, messages, values, firsts):
        """Each record's identity: the station, and a number that a repeat
        shares with its record and that grows by one from record to record
        across restarts and renewed logs (no gap when nothing was lost)."""
        numbers = {}
        for message, value in zip(messages, values):
            self.assertEqual(message["station"], STATION, message)
            self.assertEqual(numbers.setdefault(value, message["seq"]), message["seq"], message)
        seqs = [messages[i]["seq"] for i in firsts]
        self.assertEqual(seqs, list(range(seqs[0], seqs[0] + len(seqs))))
