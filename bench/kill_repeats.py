#!/usr/bin/env python3
"""How many records a station sends again after it was killed (SIGKILL) in
the middle of a backlog: the bound the network page gives (the cursor saved
after every 1000 acknowledged records, plus the window of 100 in flight).

A log of N records and no cursor, the program started with --keep --mqtt on
a silent instrument against a broker of its own on 127.0.0.1; a consumer
subscribed (QoS 1) before it counts every reading by its seq. Once the
consumer has a third of the log, the program is killed with SIGKILL and
started again; once every record has arrived, the repeats are the messages
beyond N. Rounds of that, each on a fresh log.

    bench/kill_repeats.py [--records N] [--rounds R] [--program P --simulator S]
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import mqtt  # noqa: E402  (the bench's broker, station and log helpers)


class Consumer:
    def __init__(self, broker, topic, path):
        self.path = path
        self.out = open(path, "wb")
        self.proc = subprocess.Popen(["mosquitto_sub", "-h", "127.0.0.1", "-p", str(broker.port),
                                      "-q", "1", "-t", topic], stdin=subprocess.DEVNULL,
                                     stdout=self.out)

    def seqs(self):
        found = []
        with open(self.path, "rb") as f:
            for line in f:
                try:
                    found.append(json.loads(line)["seq"])
                except (ValueError, KeyError):
                    pass  # a line still being written
        return found

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)
        self.out.close()


def one_round(program, simulator, scratch, broker, records, index):
    work = os.path.join(scratch, f"station-{index}")
    os.makedirs(work)
    mqtt.day_log(os.path.join(work, "air-voltage.log"), records)
    url = f"mqtt://127.0.0.1:{broker.port}/bench"
    consumer = Consumer(broker, f"bench/{os.path.basename(work)}/reading",
                        os.path.join(scratch, f"consumer-{index}.txt"))
    time.sleep(0.3)
    try:
        first = mqtt.Station(program, simulator, work, ["--stdin"], mqtt=url)
        mqtt.wait(lambda: len(consumer.seqs()) >= records // 3, 120, "a third of the backlog")
        first.proc.kill()  # SIGKILL: no end sequence, the cursor as last saved
        first.proc.wait()
        at_kill = len(set(consumer.seqs()))
        first.stop()
        again = mqtt.Station(program, simulator, work, ["--stdin"], mqtt=url)
        mqtt.wait(lambda: len(set(consumer.seqs())) >= records, 300, "every record")
        time.sleep(0.5)  # the last acknowledgements' messages
        again.stop()
        seqs = consumer.seqs()
        return at_kill, len(seqs) - len(set(seqs)), len(set(seqs))
    finally:
        consumer.stop()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--records", type=int, default=150000)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--build-dir", default=os.path.join(mqtt.ROOT, "build-bench"))
    ap.add_argument("--program")
    ap.add_argument("--simulator")
    args = ap.parse_args()
    program, simulator = ((args.program, args.simulator) if args.program and args.simulator
                          else mqtt.build(args.build_dir))
    program, simulator = os.path.abspath(program), os.path.abspath(simulator)
    scratch = tempfile.mkdtemp(prefix="crea-bench-kill-")
    try:
        with mqtt.Broker(os.path.join(scratch, "broker")) as broker:
            for i in range(args.rounds):
                at_kill, repeats, distinct = one_round(program, simulator, scratch, broker,
                                                       args.records, i)
                print(f"round {i + 1}: killed with {at_kill} of {args.records} records delivered; "
                      f"after the restart {distinct} distinct, {repeats} sent again "
                      f"(bound about 1100: {'kept' if repeats <= 1100 else 'exceeded'})")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
