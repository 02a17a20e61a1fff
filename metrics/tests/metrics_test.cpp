// The metrics: their text as the collectors read it, when the file is
// written again, and the writer's first and last file and its notices.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "metrics/metrics_claim.hpp"
#include "metrics/metrics_file.hpp"
#include "metrics/metrics_text.hpp"
#include "metrics/metrics_writer.hpp"
#include "metrics/write_schedule.hpp"

namespace metrics {
namespace {

// Compares the whole text at once, so a changed help line, a moved metric or a new label fails it.
// No publisher is set in this snapshot, and no publisher line is expected. The device's quotes and
// backslash come out escaped.
TEST(MetricsText, EveryMetricWithItsHelpAndTypeAndTheLabelsEscaped) {
  station::Snapshot s;
  s.version = "1.2.0";
  s.port = "COM97";
  s.device = "/dev/serial/by-id/usb-\"odd\"\\name";
  s.start_time_seconds = 1'800'000'000;
  s.records_total = 42;
  s.last_record_seconds = 1'800'000'041;
  s.port_up = true;
  s.log_writable = false;
  s.kept_records = 3;
  s.rescued_records_total = 7;
  EXPECT_EQ(metrics_text(s, "nord", true),
            "# HELP crea_log_up 1 while the program runs, 0 in the last write of its end.\n"
            "# TYPE crea_log_up gauge\n"
            "crea_log_up{station=\"nord\",port=\"COM97\"} 1\n"
            "# HELP crea_log_records_total Records made since the start.\n"
            "# TYPE crea_log_records_total counter\n"
            "crea_log_records_total{station=\"nord\",port=\"COM97\"} 42\n"
            "# HELP crea_log_last_record_timestamp_seconds Unix time of the last record (0 before "
            "the first).\n"
            "# TYPE crea_log_last_record_timestamp_seconds gauge\n"
            "crea_log_last_record_timestamp_seconds{station=\"nord\",port=\"COM97\"} 1800000041\n"
            "# HELP crea_log_port_up 1 while the serial port delivers, 0 while it is away.\n"
            "# TYPE crea_log_port_up gauge\n"
            "crea_log_port_up{station=\"nord\",port=\"COM97\"} 1\n"
            "# HELP crea_log_log_writable 1 while the log takes the records, 0 while they are "
            "kept in memory.\n"
            "# TYPE crea_log_log_writable gauge\n"
            "crea_log_log_writable{station=\"nord\",port=\"COM97\"} 0\n"
            "# HELP crea_log_kept_records Records waiting in memory for the log.\n"
            "# TYPE crea_log_kept_records gauge\n"
            "crea_log_kept_records{station=\"nord\",port=\"COM97\"} 3\n"
            "# HELP crea_log_rescued_records_total Records the log could not take by the end, "
            "saved apart (a rescue file, else the error stream).\n"
            "# TYPE crea_log_rescued_records_total counter\n"
            "crea_log_rescued_records_total{station=\"nord\",port=\"COM97\"} 7\n"
            "# HELP crea_log_start_time_seconds Unix time of the start.\n"
            "# TYPE crea_log_start_time_seconds gauge\n"
            "crea_log_start_time_seconds{station=\"nord\",port=\"COM97\"} 1800000000\n"
            "# HELP crea_log_info The program's station, its version, its port and the port's "
            "device.\n"
            "# TYPE crea_log_info gauge\n"
            "crea_log_info{station=\"nord\",port=\"COM97\",version=\"1.2.0\","
            "device=\"/dev/serial/by-id/usb-\\\"odd\\\"\\\\name\"} 1\n");

  // With no last record the line stays and its value is 0.
  s.last_record_seconds.reset();
  s.publisher = station::PublisherState{true, false, 12, "", "disconnected", "", 0};
  const std::string text = metrics_text(s, "nord", true);
  EXPECT_NE(
      text.find("\ncrea_log_last_record_timestamp_seconds{station=\"nord\",port=\"COM97\"} 0\n"),
      std::string::npos);
  EXPECT_NE(text.find("\ncrea_log_publisher_connected{station=\"nord\",port=\"COM97\"} 0\n"),
            std::string::npos);
  EXPECT_NE(text.find("\ncrea_log_publisher_queued_records{station=\"nord\",port=\"COM97\"} 12\n"),
            std::string::npos);

  // Connected and stalled at once: the link is up but stalled, so both gauges read 1. The state
  // and its reason travel as labels of a line whose value is 1, and the final 3 is the refused
  // count.
  s.publisher = station::PublisherState{true, true, 12, "", "stalled", "nessuna conferma", 3};
  const std::string stalled = metrics_text(s, "nord", true);
  // Each expected text starts with a newline, so that it has to match from the beginning of a
  // line.
  for (const char* line : {
           "\ncrea_log_publisher_connected{station=\"nord\",port=\"COM97\"} 1\n",
           "\ncrea_log_publisher_stalled{station=\"nord\",port=\"COM97\"} 1\n",
           "\ncrea_log_publisher_refused_total{station=\"nord\",port=\"COM97\"} 3\n",
           "\ncrea_log_publisher_state{station=\"nord\",port=\"COM97\",state=\"stalled\","
           "reason=\"nessuna conferma\"} 1\n",
       }) {
    EXPECT_NE(stalled.find(line), std::string::npos) << line << stalled;
  }
}

// The false marks the last write. The snapshot still has the port up and the publisher connected,
// yet both must read 0 in the text; the record total and the queue length keep their values, 9 and
// 4 here.
TEST(MetricsText, TheLastWriteTellsAStoppedStation) {
  station::Snapshot s;
  s.port = "COM5";
  s.port_up = true;
  s.records_total = 9;
  s.publisher = station::PublisherState{true, true, 4, "", "connected", "", 0};
  const std::string text = metrics_text(s, "nord", false);
  for (const char* line :
       {"crea_log_up{station=\"nord\",port=\"COM5\"} 0\n",
        "crea_log_port_up{station=\"nord\",port=\"COM5\"} 0\n",
        "crea_log_publisher_connected{station=\"nord\",port=\"COM5\"} 0\n",
        // what it counted stays as it was
        "crea_log_records_total{station=\"nord\",port=\"COM5\"} 9\n",
        "crea_log_publisher_queued_records{station=\"nord\",port=\"COM5\"} 4\n"}) {
    EXPECT_NE(text.find(std::string("\n") + line), std::string::npos) << line;
  }
}

// A newline becomes a backslash and an n, the trailing carriage return is dropped, a quote or
// backslash gets a backslash in front, and a byte that is not valid UTF-8 becomes U+FFFD (EF BF
// BD). Valid text such as C3 A0 passes unchanged. The last two checks see the same through
// metrics_text().
TEST(MetricsText, LabelValuesAreValidUtf8AndEscaped) {
  const struct {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"a\nb\r", "a\\nb"},
      {"/dev/tty\xFF\"x\\", "/dev/tty\xEF\xBF\xBD\\\"x\\\\"},
      {"citt\xC3\xA0", "citt\xC3\xA0"},
  };
  for (const auto& c : cases) EXPECT_EQ(label_value(c.in), c.out) << c.in;
  station::Snapshot s;
  // C3 opens a two-byte sequence that the bracket cannot continue: C3 alone is replaced and the
  // bracket is kept.
  s.device = "/dev/serial/by-id/usb-\xC3(";
  EXPECT_NE(metrics_text(s, "st\xE9", true).find("station=\"st\xEF\xBF\xBD\""), std::string::npos);
  EXPECT_NE(metrics_text(s, "", true).find("device=\"/dev/serial/by-id/usb-\xEF\xBF\xBD(\""),
            std::string::npos);
}

TEST(WriteSchedule, AtMostOnceASecondWhenChangedAndAtLeastEveryFifteen) {
  using namespace std::chrono_literals;
  const WriteSchedule::Clock::time_point t0{};
  WriteSchedule schedule;
  EXPECT_TRUE(schedule.due(t0, 0));  // the first write, whatever the state
  // The cases below are all judged against this write, at t0 with counter 5; due() changes
  // nothing, so their order does not matter.
  schedule.written(t0, 5);
  const struct {
    std::chrono::milliseconds after;
    std::uint64_t changes;
    bool due;
  } cases[] = {
      {999ms, 6, false},    // changed, but within the second
      {1000ms, 5, false},   // a second later, nothing new
      {1000ms, 6, true},    // a second later, something new
      {14999ms, 5, false},  // unchanged, not yet 15 s
      {15000ms, 5, true},   // unchanged for 15 s: written all the same
  };
  for (const auto& c : cases) {
    EXPECT_EQ(schedule.due(t0 + c.after, c.changes), c.due) << c.after.count() << " " << c.changes;
  }
}

// The folder is kept and the file name gets a leading dot and a suffix. The temporary name also
// carries the number given, 42 in the first case; the lock's name has none, so that programs
// claiming the same file meet at the same lock. A backslash ends a folder as a slash does.
TEST(MetricsFile, TheTemporaryAndLockFilesAreHiddenBesideItAndNoCollectorReadsThem) {
  EXPECT_EQ(temporary_name("/var/lib/node/crea.prom", 42), "/var/lib/node/.crea.prom.42.tmp");
  EXPECT_EQ(temporary_name("crea.prom", 7), ".crea.prom.7.tmp");
  EXPECT_EQ(temporary_name("C:\\metriche\\crea.prom", 7), "C:\\metriche\\.crea.prom.7.tmp");
  EXPECT_EQ(lock_name("/var/lib/node/crea.prom"), "/var/lib/node/.crea.prom.lock");
  EXPECT_EQ(lock_name("C:\\metriche\\crea.prom"), "C:\\metriche\\.crea.prom.lock");
}

// Of the three results only held gives a refusal. An unusable lock gives none, and neither does an
// attempt that has not answered within the bound, 50 ms below.
TEST(MetricsClaim, RefusedOnlyWhileAnotherProgramHoldsTheLock) {
  using namespace std::chrono_literals;
  const auto answering = [](LockResult result) {
    return [result](const std::string&) { return result; };
  };
  EXPECT_EQ(metrics_file_refusal("m/c.prom", answering(LockResult::locked)), std::nullopt);
  EXPECT_EQ(metrics_file_refusal("m/c.prom", answering(LockResult::unusable)), std::nullopt);
  EXPECT_EQ(metrics_file_refusal("m/c.prom", answering(LockResult::held)),
            "Errore: le metriche su m/c.prom sono gia' scritte da un altro programma in "
            "esecuzione (il suo blocco: m/.c.prom.lock)");
  // A medium that does not answer is not waited for beyond the bound.
  auto release = std::make_shared<std::promise<void>>();
  // The lambda takes its own copy of this future, since the lock attempt may still be blocked on
  // it after metrics_file_refusal() has returned.
  std::shared_future<void> released = release->get_future().share();
  EXPECT_EQ(metrics_file_refusal(
                "m/c.prom",
                [released](const std::string&) {
                  released.wait();
                  return LockResult::held;
                },
                50ms),
            std::nullopt);
  release->set_value();
}

// A replace that records what it was given and fails while asked to.
struct FakeFile {
  // Guards the two fields below, which the writer's thread uses while the test runs. After a
  // stop() that returned true the test reads written without it.
  std::mutex mutex;
  std::vector<std::string> written;
  bool failing = false;

  // The function returned holds this object's address, so the FakeFile must outlive its last call:
  // the tests declare it before the writer and stop the writer before they end.
  ReplaceFile replace() {
    return
        [this](const std::string&, std::string_view bytes) -> std::optional<errors::SystemError> {
          const std::lock_guard lock(mutex);
          if (failing) return errors::SystemError{"/nowhere/crea.prom", 0};
          written.emplace_back(bytes);
          return std::nullopt;
        };
  }
};

// Waits (at most 10 s) until `done` holds.
template <typename Done>
bool eventually(Done done) {
  // 1000 waits of 10 ms make the bound. The condition is asked once more for the return value, so
  // it must bear being repeated.
  for (int i = 0; i < 1000 && !done(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

// The first file comes before any record; the last one has the record, the rescued count and up at
// 0. The number of writes in between is left open, as it depends on timing.
TEST(MetricsWriter, WritesAtOnceAndOnceMoreWithTheStateAtTheEnd) {
  station::StationState state;
  FakeFile file;
  MetricsWriter writer(state, "crea.prom", "nord", file.replace());
  writer.start();
  ASSERT_TRUE(eventually([&] {
    const std::lock_guard lock(file.mutex);
    return !file.written.empty();
  }));  // before anything happened: the file is there from the start
  {
    const std::lock_guard lock(file.mutex);
    EXPECT_NE(file.written[0].find("\ncrea_log_records_total{station=\"nord\",port=\"\"} 0\n"),
              std::string::npos);
    EXPECT_NE(file.written[0].find("\ncrea_log_up{station=\"nord\",port=\"\"} 1\n"),
              std::string::npos);
  }
  state.record_made(1'800'000'000, values::CivilTime{});
  state.add_rescued(4);
  // The file list is read below without the lock, which relies on the writer making no further
  // write once stop() has returned true.
  EXPECT_TRUE(writer.stop());
  ASSERT_GE(file.written.size(), 2u);
  EXPECT_NE(file.written.back().find("\ncrea_log_records_total{station=\"nord\",port=\"\"} 1\n"),
            std::string::npos);
  EXPECT_NE(
      file.written.back().find("\ncrea_log_rescued_records_total{station=\"nord\",port=\"\"} 4\n"),
      std::string::npos);
  EXPECT_NE(file.written.back().find("\ncrea_log_up{station=\"nord\",port=\"\"} 0\n"),
            std::string::npos);
  EXPECT_TRUE(state.take_notices().empty());
}

// The writer starts on a failing file; once a notice waits, the file is mended and stop() makes a
// last write that succeeds. Exactly two notices must be there, in this order, however many writes
// failed before.
TEST(MetricsWriter, AFailureIsToldOnceAndSoIsTheWriteThatWorksAgain) {
  station::StationState state;
  FakeFile file;
  file.failing = true;
  MetricsWriter writer(state, "/nowhere/crea.prom", "nord", file.replace());
  writer.start();
  // A waiting notice shows that a write has already failed. Clearing the flag earlier could let
  // the first write succeed, and no notice would come.
  ASSERT_TRUE(eventually([&] { return state.notices_waiting(); }));
  {
    const std::lock_guard lock(file.mutex);
    file.failing = false;
  }
  EXPECT_TRUE(writer.stop());
  EXPECT_EQ(state.take_notices(),
            (std::vector<std::string>{
                cannot_write_metrics_notice("/nowhere/crea.prom", {"/nowhere/crea.prom", 0}),
                metrics_written_again_notice("/nowhere/crea.prom")}));
  EXPECT_EQ(cannot_write_metrics_notice("m.prom", {"m.prom", 0}),
            "Attenzione: impossibile scrivere le metriche su m.prom (m.prom)");
}

// The first write passes and a later one blocks, so stop() must give up after 100 ms and return
// false. Destroying the writer must not wait for the blocked thread either, as the release comes
// only after the inner scope.
TEST(MetricsWriter, AMediumThatHangsHoldsUpTheEndNoLongerThanTheBound) {
  using namespace std::chrono_literals;
  station::StationState state;
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  // Counts the writes and, by its use count, tells whether the function given to the writer is
  // still held somewhere.
  auto writes = std::make_shared<std::atomic<int>>(0);
  {
    MetricsWriter writer(state, "crea.prom", "nord",
                         [released, writes](const std::string&, std::string_view) {
                           // fetch_add returns the count before this write: 0 for the first, which
                           // passes, 1 for the second, which blocks.
                           if (writes->fetch_add(1) > 0) released.wait();  // the first goes through
                           return std::optional<errors::SystemError>{};
                         });
    writer.start();
    ASSERT_TRUE(eventually([&] { return writes->load() > 0; }));
    EXPECT_FALSE(writer.stop(100ms));
  }  // the writer goes; its thread, still stuck, uses only what it owns
  release->set_value();
  // Its last write made, the thread ends and lets go of what it owned.
  EXPECT_TRUE(eventually([&] { return writes.use_count() == 1; }));
}

}  // namespace
}  // namespace metrics
