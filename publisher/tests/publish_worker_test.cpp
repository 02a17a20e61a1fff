// The publisher's decisions on a broker in memory, turn by turn on a clock
// of the test's own: the window, acknowledgements out of order or refused,
// lines passed over, the rewind after a lost connection, the back-off, the
// states it tells, the backlog in records and the end's budget.

#include "publisher/publish_worker.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fake_link.hpp"

namespace publisher {
namespace {

using namespace std::chrono_literals;
using fake::Clock;

constexpr const char* kLog = "air-voltage.log";
constexpr const char* kCursor = "air-voltage.log.cursor";

std::string record(int n) {
  const int s = n % 60;
  const int m = n / 60 % 60;
  auto two = [](int v) { return std::string(v < 10 ? "0" : "") + std::to_string(v); };
  return "2021-05-01 10:" + two(m) + ":" + two(s) + " , " + std::to_string(n) + ".00\r\n";
}

class Rig {
 public:
  Clock::time_point now{std::chrono::hours(100)};
  fake::Broker broker;
  fake::MemoryStorage storage;
  fake::UtcZone zone;
  fake::Wait wait{now, broker};
  fake::Connector connector{broker, now};
  station::StationState station;
  std::vector<std::string> notices;
  std::unique_ptr<PublishWorker> worker;

  void start() {
    PublisherSettings settings;
    settings.broker.host = "127.0.0.1";
    settings.broker.port = 1883;
    settings.broker.prefix = "crea";
    settings.station = "st1";
    settings.log_name = kLog;
    settings.station_state = &station;
    worker = std::make_unique<PublishWorker>(
        WorkerParts{storage, wait, zone, connector, nullptr, [this] { return now; },
                    [this](std::string line) { notices.push_back(std::move(line)); }},
        settings);
    worker->begin();
  }
  // Records first..last appended by the logger, which then wakes the worker.
  void log(int first, int last, bool told = true) {
    for (int n = first; n <= last; ++n) storage.files[kLog] += record(n);
    if (!told) return;
    worker->records += static_cast<std::uint64_t>(last - first + 1);
    wait.wake();
  }
  std::int64_t bytes_of(int records) const {
    std::int64_t bytes = 0;
    for (int n = 1; n <= records; ++n) bytes += static_cast<std::int64_t>(record(n).size());
    return bytes;
  }
  // Turns until `done` or `limit` passed on the clock; whether it was done.
  template <typename Done>
  bool turn_until(Done done, Clock::duration limit = 30s) {
    const Clock::time_point until = now + limit;
    while (!done()) {
      if (now >= until || !worker->turn()) return done();
    }
    return true;
  }
  void turn_for(Clock::duration span) {
    turn_until([] { return false; }, span);
  }
  // Asks for the end and turns to it; how long it took on the clock.
  Clock::duration end() {
    worker->stop = true;
    wait.wake();
    const Clock::time_point from = now;
    for (int turns = 0; worker->turn(); ++turns) {
      if (turns > 100000) ADD_FAILURE() << "the end never came";
    }
    return now - from;
  }
  std::vector<fake::Published> readings() const { return broker.on("/reading"); }
  std::string cursor() const {
    const auto found = storage.files.find(kCursor);
    return found == storage.files.end() ? std::string() : found->second;
  }
  station::PublisherState state() const { return station.snapshot().publisher; }
  bool noticed(const std::string& part) const {
    return std::any_of(notices.begin(), notices.end(),
                       [&](const std::string& n) { return n.find(part) != std::string::npos; });
  }
  void ack_all(const std::string& leaf) {
    for (const fake::Published& p : broker.on(leaf)) broker.ack(p.id);
  }
};

TEST(PublishWorker, EveryRecordOnceInOrderThenOfflineAcknowledgedAndAnIdleEndIsQuick) {
  Rig rig;
  rig.start();
  rig.log(1, 5);
  ASSERT_TRUE(rig.turn_until([&] { return rig.readings().size() == 5; }));
  rig.turn_for(2s);
  EXPECT_EQ(rig.state().state, "connected");
  EXPECT_EQ(rig.state().queued, 0u);
  ASSERT_EQ(rig.readings().size(), 5u);
  EXPECT_NE(rig.readings()[0].payload.find("\"value\":1.00"), std::string::npos);
  EXPECT_NE(rig.readings()[4].payload.find("\"value\":5.00"), std::string::npos);
  EXPECT_EQ(rig.broker.on("/status").front().payload, "online");
  const std::string health = rig.broker.on("/health").front().payload;
  for (const char* field : {"\"station\":\"st1\"", "\"publisher\":\"connected\"", "\"queued\":",
                            "\"refused\":0", "\"backlog_bytes\":", "\"log\":\"air-voltage.log\""}) {
    EXPECT_NE(health.find(field), std::string::npos) << field << " in " << health;
  }

  EXPECT_LT(rig.end(), 300ms);
  EXPECT_EQ(rig.broker.on("/status").back().payload, "offline");
  EXPECT_EQ(rig.broker.disconnects, 1);
  EXPECT_NE(rig.cursor().find("offset " + std::to_string(rig.bytes_of(5)) + "\n"),
            std::string::npos)
      << rig.cursor();
}

TEST(PublishWorker, AtMostTheWindowInFlightAndOneMoreForEachAcknowledgement) {
  Rig rig;
  rig.broker.auto_ack = false;
  rig.start();
  rig.log(1, 250);
  ASSERT_TRUE(rig.turn_until([&] { return rig.readings().size() >= kMaxInFlight; }));
  rig.turn_for(5s);
  EXPECT_EQ(rig.readings().size(), kMaxInFlight);
  rig.broker.ack(rig.readings()[0].id);
  rig.broker.ack(rig.readings()[1].id);
  ASSERT_TRUE(rig.turn_until([&] { return rig.readings().size() == kMaxInFlight + 2; }));
  rig.turn_for(2s);
  EXPECT_EQ(rig.readings().size(), kMaxInFlight + 2);
}

TEST(PublishWorker, TheCursorMovesOnlyPastTheOldestAcknowledgedRecords) {
  const struct {
    std::vector<int> acked;  // which of the three readings, in the order acknowledged
    int cursor_records;
  } cases[] = {
      {{3, 2}, 0},
      {{3, 2, 1}, 3},
      {{1, 3}, 1},
      {{2, 1}, 2},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.broker.auto_ack = false;
    rig.start();
    rig.log(1, 3);
    ASSERT_TRUE(rig.turn_until([&] { return rig.readings().size() == 3; }));
    rig.ack_all("/status");
    for (const int n : c.acked) rig.broker.ack(rig.readings()[static_cast<std::size_t>(n - 1)].id);
    rig.turn_for(2s);
    rig.end();
    const std::string expected = "offset " + std::to_string(rig.bytes_of(c.cursor_records)) + "\n";
    EXPECT_EQ(rig.cursor().rfind(expected, 0), 0u) << rig.cursor();
  }
}

// A line that is no record is passed over without an acknowledgement of its
// own; it must not count as the goodbye's, which the end waits for.
TEST(PublishWorker, TheEndWaitsForOfflinesAcknowledgementEvenAfterALinePassedOver) {
  for (const bool offline_acked : {true, false}) {
    Rig rig;
    rig.start();
    rig.storage.files[kLog] = record(1) + "rumore sulla linea\r\n";
    rig.worker->records += 1;
    rig.wait.wake();
    ASSERT_TRUE(rig.turn_until([&] { return rig.readings().size() == 1; }));
    rig.turn_for(1s);
    if (!offline_acked) rig.broker.unanswered = {"/status"};
    const Clock::duration took = rig.end();
    EXPECT_EQ(rig.broker.on("/status").back().payload, "offline");
    EXPECT_EQ(rig.broker.disconnects, 1);
    if (offline_acked) {
      EXPECT_LT(took, 300ms);
    } else {
      EXPECT_GE(took, kFinishBudget - 100ms);
      EXPECT_LE(took, kFinishBudget + 100ms);
    }
    // Both lines are done: the next start goes on after them.
    EXPECT_NE(rig.cursor().find("offset " + std::to_string(rig.storage.files[kLog].size())),
              std::string::npos);
  }
}

// Lines the program never writes (a date that does not exist, second 60,
// asterisks other than the field's) are passed over: not sent, no number
// used, and the cursor goes on past them.
TEST(PublishWorker, LinesTheProgramNeverWritesArePassedOverWithoutANumber) {
  Rig rig;
  rig.start();
  rig.storage.files[kLog] = record(1) + "2021-02-29 10:00:00 , 1.00\r\n" +
                            "2021-03-01 23:59:60 , 1.00\r\n" + "2021-03-01 10:00:00 , ****\r\n" +
                            record(2);
  rig.worker->records += 2;
  rig.wait.wake();
  ASSERT_TRUE(rig.turn_until([&] { return rig.readings().size() == 2; }));
  rig.turn_for(1s);
  ASSERT_EQ(rig.readings().size(), 2u);
  EXPECT_NE(rig.readings()[1].payload.find("\"value\":2.00"), std::string::npos);
  const auto seq = [](const std::string& payload) {
    return payload.substr(payload.find("\"seq\":"));
  };
  EXPECT_EQ(seq(rig.readings()[0].payload), "\"seq\":0}");
  EXPECT_EQ(seq(rig.readings()[1].payload), "\"seq\":1}");
  rig.end();
  EXPECT_NE(rig.cursor().find("offset " + std::to_string(rig.storage.files[kLog].size())),
            std::string::npos)
      << rig.cursor();
}

TEST(PublishWorker, ALostConnectionSendsWhatWasInFlightAgain) {
  Rig rig;
  rig.broker.auto_ack = false;
  rig.start();
  rig.log(1, 3);
  ASSERT_TRUE(rig.turn_until([&] { return rig.readings().size() == 3; }));
  rig.broker.ack(rig.readings()[0].id);
  rig.turn_for(100ms);
  rig.broker.drop("connessione persa");
  ASSERT_TRUE(rig.turn_until([&] { return rig.broker.link == nullptr; }));
  EXPECT_TRUE(rig.noticed("Attenzione: MQTT non connesso a 127.0.0.1:1883 (connessione persa)"));
  EXPECT_EQ(rig.state().state, "disconnected");
  EXPECT_FALSE(rig.state().connected);
  rig.broker.auto_ack = true;
  ASSERT_TRUE(rig.turn_until([&] { return rig.readings().size() == 5; }, 5s));
  EXPECT_EQ(rig.readings()[3].payload, rig.readings()[1].payload);
  EXPECT_EQ(rig.readings()[4].payload, rig.readings()[2].payload);
  rig.turn_for(2s);
  EXPECT_EQ(rig.readings().size(), 5u);
}

// The pauses between attempts, in whole seconds.
std::vector<long> pauses(const Rig& rig) {
  std::vector<long> out;
  for (std::size_t i = 1; i < rig.broker.connect_times.size(); ++i) {
    const auto gap = rig.broker.connect_times[i] - rig.broker.connect_times[i - 1];
    out.push_back(static_cast<long>(std::chrono::round<std::chrono::seconds>(gap).count()));
  }
  return out;
}

TEST(PublishWorker, ThePauseBuildsUpUnlessAConnectionHeld) {
  {
    Rig rig;  // no broker listening
    rig.broker.fail_connect = "connessione rifiutata: nessun broker in ascolto";
    rig.start();
    rig.turn_for(200s);
    EXPECT_EQ(pauses(rig), (std::vector<long>{1, 2, 4, 8, 16, 32, 60, 60}));
  }
  {
    Rig rig;  // accepted, then dropped at once each time
    rig.start();
    for (int i = 0; i < 5; ++i) {
      ASSERT_TRUE(rig.turn_until(
          [&] { return rig.broker.link != nullptr && rig.state().connected; }, 100s));
      rig.broker.disconnect_with("un'altra connessione con lo stesso nome di stazione");
      ASSERT_TRUE(rig.turn_until([&] { return rig.broker.link == nullptr; }));
    }
    EXPECT_EQ(pauses(rig), (std::vector<long>{1, 2, 4, 8}));
    EXPECT_TRUE(rig.noticed("(un'altra connessione con lo stesso nome di stazione)"));
    // The retained status: once "online" per connection.
    EXPECT_EQ(rig.broker.on("/status").size(), 5u);
  }
  {
    Rig rig;  // a connection that held starts the steps again
    rig.start();
    for (const auto held : {1s, 1s, 40s, 1s}) {
      ASSERT_TRUE(rig.turn_until(
          [&] { return rig.broker.link != nullptr && rig.state().connected; }, 100s));
      rig.turn_for(held);
      rig.broker.drop("connessione persa");
      ASSERT_TRUE(rig.turn_until([&] { return rig.broker.link == nullptr; }));
    }
    ASSERT_TRUE(rig.turn_until([&] { return rig.broker.connect_times.size() == 5; }, 100s));
    // 1 s held + pause 1, 1 s + pause 2, 40 s + pause 1 (reset), 1 s + pause 2.
    EXPECT_EQ(pauses(rig), (std::vector<long>{2, 3, 41, 3}));
  }
}

TEST(PublishWorker, ARefusedRecordStaysUnsentAndIsTold) {
  Rig rig;
  rig.broker.refuse["/reading"] = "non autorizzato";
  rig.start();
  rig.log(1, 3);
  rig.turn_for(30s);
  ASSERT_FALSE(rig.readings().empty());
  EXPECT_EQ(rig.state().state, "disconnected");
  EXPECT_EQ(rig.state().reason, "non autorizzato");
  EXPECT_GE(rig.state().refused_total, 1u);
  EXPECT_EQ(rig.state().queued, 3u);
  EXPECT_TRUE(rig.noticed("Attenzione: MQTT non connesso a 127.0.0.1:1883 (non autorizzato)"));
  // Attempts after 1, 2, 4, 8 s...: not one a second.
  EXPECT_LE(rig.broker.connect_times.size(), 5u);
  rig.end();
  EXPECT_EQ(rig.cursor().rfind("offset 0\n", 0), 0u) << rig.cursor();
}

TEST(PublishWorker, ABrokerOfTheOlderProtocolIsSpokenToInItAtOnceAndTheOperatorTold) {
  Rig rig;
  rig.broker.next_answers = {Answer::protocol_unsupported};
  rig.start();
  rig.log(1, 2);
  ASSERT_TRUE(rig.turn_until([&] { return rig.readings().size() == 2; }));
  EXPECT_EQ(rig.broker.newer_protocol, (std::vector<bool>{true, false}));
  EXPECT_EQ(pauses(rig), (std::vector<long>{0}));
  EXPECT_TRUE(rig.noticed("uso MQTT 3.1.1"));
  EXPECT_FALSE(rig.noticed("non connesso"));
}

TEST(PublishWorker, StatesWhileConnectingAndWhenNothingIsAcknowledged) {
  {
    Rig rig;  // a broker that never answers the connection
    rig.broker.answer.reset();
    rig.start();
    rig.turn_for(1s);
    EXPECT_EQ(rig.state().state, "connecting");
    EXPECT_EQ(rig.state().detail, "MQTT connessione in corso");
    rig.turn_for(kAnswerTime);
    EXPECT_EQ(rig.state().state, "disconnected");
    EXPECT_EQ(rig.state().reason, "il broker non risponde");
    EXPECT_LT(rig.end(), 300ms);
  }
  {
    Rig rig;  // connected, keeps the connection, acknowledges nothing
    rig.broker.auto_ack = false;
    rig.start();
    // Timed from the record's moment: the wait after a lone record may be
    // longer than the turn that sent it.
    const Clock::time_point logged = rig.now + 100ms;
    rig.wait.at(logged, [&rig] { rig.log(1, 1); });
    ASSERT_TRUE(
        rig.turn_until([&] { return rig.now >= logged + kStallTime - 1s; }, 2 * kStallTime));
    EXPECT_EQ(rig.readings().size(), 1u);
    EXPECT_EQ(rig.state().state, "connected");
    rig.turn_for(2s);
    EXPECT_EQ(rig.state().state, "stalled");
    EXPECT_TRUE(rig.state().connected);
    EXPECT_TRUE(rig.noticed("ma nessuna conferma dal broker da 60 s"));
    rig.ack_all("/reading");
    rig.turn_for(1s);
    EXPECT_EQ(rig.state().state, "connected");
  }
}

TEST(PublishWorker, QueuedCountsTheRecordsInTheLogNotYetAcknowledged) {
  Rig rig;
  rig.broker.fail_connect = "connessione rifiutata: nessun broker in ascolto";
  rig.storage.files[kLog];
  rig.log(1, 300, false);  // a backlog from an earlier run
  rig.start();
  rig.turn_for(1s);
  EXPECT_EQ(rig.state().queued, 300u);
  rig.log(301, 305);
  rig.worker->kept = 2;  // two of them still in memory, not in the log
  rig.turn_for(1s);
  EXPECT_EQ(rig.state().queued, 303u);
  rig.worker->kept = 0;
  rig.broker.fail_connect.clear();
  ASSERT_TRUE(rig.turn_until([&] { return rig.readings().size() == 305; }, 120s));
  rig.turn_for(2s);
  EXPECT_EQ(rig.state().queued, 0u);
}

TEST(PublishWorker, TheEndGivesWhatIsInFlightItsBudgetAndNoMore) {
  Rig rig;
  rig.broker.auto_ack = false;
  rig.start();
  rig.log(1, 500);
  ASSERT_TRUE(rig.turn_until([&] { return rig.readings().size() == kMaxInFlight; }));
  const Clock::duration took = rig.end();
  EXPECT_GE(took, kFinishBudget - 100ms);
  EXPECT_LE(took, kFinishBudget + 100ms);
  EXPECT_EQ(rig.broker.on("/status").back().payload, "offline");
  EXPECT_EQ(rig.cursor().rfind("offset 0\n", 0), 0u) << rig.cursor();
}

// A record a second, as a station sends them: the logger's word brings one
// read of the log, and the second's look finds the log as it was.
TEST(PublishWorker, OneLookAtTheLogPerRecordTheLoggerTellsOf) {
  Rig rig;
  rig.start();
  rig.turn_for(2s);
  int before = 0;
  const Clock::time_point from = rig.now + 300ms;
  for (int n = 1; n <= 10; ++n) {
    rig.wait.at(from + n * 1s, [&rig, &before, n] {
      if (n == 1) before = rig.storage.log_reads;
      rig.log(n, n);
    });
  }
  // Counted as the tenth goes out: the turn's wait that follows may reach
  // the look for other writers, two seconds on.
  ASSERT_TRUE(rig.turn_until([&] { return rig.readings().size() == 10; }));
  // Ten records, ten reads: the look for writers other than the logger is
  // put off by each of the logger's.
  EXPECT_EQ(rig.storage.log_reads - before, 10);
}

// Between the checks of the log's name (a file renamed over it, a deleted
// log) the looks read through the opening kept from the last one; a check
// comes at most, and at least, once a second while records come, so that a
// replaced log is noticed within about a second.
TEST(PublishWorker, TheLogsNameCheckedAboutOnceASecond) {
  Rig rig;
  rig.start();
  rig.turn_for(2s);
  int reads = 0;
  int kept = 0;
  const Clock::time_point from = rig.now + 300ms;
  for (int n = 1; n <= 20; ++n) {
    rig.wait.at(from + n * 500ms, [&rig, &reads, &kept, n] {
      if (n == 1) {
        reads = rig.storage.log_reads;
        kept = rig.storage.kept_looks;
      }
      rig.log(n, n);
    });
  }
  ASSERT_TRUE(rig.turn_until([&] { return rig.readings().size() == 20; }));
  const int looks = rig.storage.log_reads - reads;
  const int checks = looks - (rig.storage.kept_looks - kept);
  EXPECT_EQ(looks, 20);
  EXPECT_GE(checks, 9);  // 9.5 s from the first record to the last
  EXPECT_LE(checks, 11);
}

// At a record a second each record costs the worker one wake-up, its own:
// its acknowledgement is read, and the cursor saved, in the next record's.
// Records closer together are gathered. Either way everything is
// acknowledged and the cursor reaches the end.
TEST(PublishWorker, WakeUpsPerRecordAtAStationsRates) {
  struct Case {
    std::chrono::milliseconds apart;
    int most_waits;  // for 30 records
  } const cases[] = {
      {1000ms, 30 + 3},  // one per record, and one for a save every ten seconds
      // Four records a gathering (200 ms), and the wait that finds the
      // wake-up given meanwhile, which does not sleep.
      {50ms, 2 * (30 / 4) + 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.apart.count());
    Rig rig;
    rig.start();
    rig.turn_for(3s);
    const Clock::time_point from = rig.now + 300ms;
    int before = 0;
    for (int n = 1; n <= 30; ++n) {
      rig.wait.at(from + n * c.apart, [&rig, &before, n] {
        if (n == 1) before = rig.wait.waits;
        rig.log(n, n);
      });
    }
    ASSERT_TRUE(rig.turn_until([&] { return rig.readings().size() == 30; }, 60s));
    EXPECT_LE(rig.wait.waits - before, c.most_waits);
    rig.turn_for(3s);
    EXPECT_EQ(rig.state().queued, 0u);
    rig.end();
    EXPECT_EQ(rig.cursor().rfind("offset " + std::to_string(rig.bytes_of(30)) + "\n", 0), 0u)
        << rig.cursor();
  }
}

TEST(CursorSchedule, EveryThousandRecordsOrEachPeriodAndTheDiskOnceAMinute) {
  const Clock::time_point t0{};
  CursorSchedule schedule(t0);
  bool durable = true;
  EXPECT_FALSE(schedule.due(t0 + 2s, durable));  // nothing moved: no save, no wake-up
  EXPECT_EQ(schedule.next(), Clock::time_point::max());
  schedule.acknowledged(999);
  EXPECT_FALSE(schedule.due(t0 + 10ms, durable));
  schedule.acknowledged(1);
  EXPECT_TRUE(schedule.due(t0 + 10ms, durable));
  EXPECT_FALSE(durable);
  schedule.saved(t0 + 10ms, durable);
  schedule.acknowledged(1);
  const Clock::time_point next = t0 + 10ms + CursorSchedule::kPeriod;
  EXPECT_EQ(schedule.next(), next);
  // Within the early share the save rides on a wake-up the worker has anyway.
  EXPECT_FALSE(schedule.due(next - CursorSchedule::kEarly - 1ms, durable));
  EXPECT_TRUE(schedule.due(next - CursorSchedule::kEarly, durable));
  EXPECT_TRUE(schedule.due(t0 + 60s, durable));
  EXPECT_TRUE(durable);
  schedule.saved(t0 + 60s, durable);
  EXPECT_FALSE(schedule.due(t0 + 200s, durable));  // standing and on the disk
  EXPECT_EQ(schedule.next(), Clock::time_point::max());
  // A save not synced is synced a minute after the last that was, even
  // when the cursor no longer moves.
  schedule.acknowledged(1);
  schedule.saved(t0 + 70s, false);
  EXPECT_EQ(schedule.next(), t0 + 120s);
  EXPECT_FALSE(schedule.due(t0 + 119s, durable));
  EXPECT_TRUE(schedule.due(t0 + 120s, durable));
  EXPECT_TRUE(durable);
}

}  // namespace
}  // namespace publisher
