// The metrics: their text as the collectors read it, when the file is
// written again, and the writer's first and last file and its notices.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "metrics/metrics_file.hpp"
#include "metrics/metrics_text.hpp"
#include "metrics/metrics_writer.hpp"
#include "metrics/write_schedule.hpp"

namespace metrics {
namespace {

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
  EXPECT_EQ(metrics_text(s),
            "# HELP crea_log_records_total Records made since the start.\n"
            "# TYPE crea_log_records_total counter\n"
            "crea_log_records_total 42\n"
            "# HELP crea_log_last_record_timestamp_seconds Unix time of the last record (0 before "
            "the first).\n"
            "# TYPE crea_log_last_record_timestamp_seconds gauge\n"
            "crea_log_last_record_timestamp_seconds 1800000041\n"
            "# HELP crea_log_port_up 1 while the serial port delivers, 0 while it is away.\n"
            "# TYPE crea_log_port_up gauge\n"
            "crea_log_port_up 1\n"
            "# HELP crea_log_log_writable 1 while the log takes the records, 0 while they are "
            "kept in memory.\n"
            "# TYPE crea_log_log_writable gauge\n"
            "crea_log_log_writable 0\n"
            "# HELP crea_log_kept_records Records waiting in memory for the log.\n"
            "# TYPE crea_log_kept_records gauge\n"
            "crea_log_kept_records 3\n"
            "# HELP crea_log_rescued_records_total Records the log could not take by the end, "
            "saved apart (a rescue file, else the error stream).\n"
            "# TYPE crea_log_rescued_records_total counter\n"
            "crea_log_rescued_records_total 7\n"
            "# HELP crea_log_start_time_seconds Unix time of the start.\n"
            "# TYPE crea_log_start_time_seconds gauge\n"
            "crea_log_start_time_seconds 1800000000\n"
            "# HELP crea_log_info The program's version, its port and the port's device.\n"
            "# TYPE crea_log_info gauge\n"
            "crea_log_info{version=\"1.2.0\",port=\"COM97\","
            "device=\"/dev/serial/by-id/usb-\\\"odd\\\"\\\\name\"} 1\n");

  s.last_record_seconds.reset();
  s.publisher = station::PublisherState{true, true, 12, "", "stalled", "nessuna conferma", 3};
  const std::string text = metrics_text(s);
  EXPECT_NE(text.find("\ncrea_log_last_record_timestamp_seconds 0\n"), std::string::npos);
  for (const char* line : {
           "\ncrea_log_publisher_connected 1\n",
           "\ncrea_log_publisher_queued_records 12\n",
           "\ncrea_log_publisher_stalled 1\n",
           "\ncrea_log_publisher_refused_total 3\n",
           "\ncrea_log_publisher_state{state=\"stalled\",reason=\"nessuna conferma\"} 1\n",
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  }
  EXPECT_EQ(label_value("a\nb\r"), "a\\nb");
}

TEST(WriteSchedule, AtMostOnceASecondWhenChangedAndAtLeastEveryFifteen) {
  using namespace std::chrono_literals;
  const WriteSchedule::Clock::time_point t0{};
  WriteSchedule schedule;
  EXPECT_TRUE(schedule.due(t0, 0));  // the first write, whatever the state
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

TEST(MetricsFile, TheTemporaryFileIsHiddenBesideItAndNoCollectorReadsIt) {
  EXPECT_EQ(temporary_name("/var/lib/node/crea.prom", 42), "/var/lib/node/.crea.prom.42.tmp");
  EXPECT_EQ(temporary_name("crea.prom", 7), ".crea.prom.7.tmp");
  EXPECT_EQ(temporary_name("C:\\metriche\\crea.prom", 7), "C:\\metriche\\.crea.prom.7.tmp");
}

// A replace that records what it was given and fails while asked to.
struct FakeFile {
  std::mutex mutex;
  std::vector<std::string> written;
  bool failing = false;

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
  for (int i = 0; i < 1000 && !done(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

TEST(MetricsWriter, WritesAtOnceAndOnceMoreWithTheStateAtTheEnd) {
  station::StationState state;
  FakeFile file;
  MetricsWriter writer(state, "crea.prom", file.replace());
  writer.start();
  ASSERT_TRUE(eventually([&] {
    const std::lock_guard lock(file.mutex);
    return !file.written.empty();
  }));  // before anything happened: the file is there from the start
  {
    const std::lock_guard lock(file.mutex);
    EXPECT_NE(file.written[0].find("\ncrea_log_records_total 0\n"), std::string::npos);
  }
  state.record_made(1'800'000'000, values::CivilTime{});
  state.add_rescued(4);
  writer.stop();
  ASSERT_GE(file.written.size(), 2u);
  EXPECT_NE(file.written.back().find("\ncrea_log_records_total 1\n"), std::string::npos);
  EXPECT_NE(file.written.back().find("\ncrea_log_rescued_records_total 4\n"), std::string::npos);
  EXPECT_TRUE(state.take_notices().empty());
}

TEST(MetricsWriter, AFailureIsToldOnceAndSoIsTheWriteThatWorksAgain) {
  station::StationState state;
  FakeFile file;
  file.failing = true;
  MetricsWriter writer(state, "/nowhere/crea.prom", file.replace());
  writer.start();
  ASSERT_TRUE(eventually([&] { return state.notices_waiting(); }));
  {
    const std::lock_guard lock(file.mutex);
    file.failing = false;
  }
  writer.stop();
  EXPECT_EQ(state.take_notices(),
            (std::vector<std::string>{
                cannot_write_metrics_notice("/nowhere/crea.prom", {"/nowhere/crea.prom", 0}),
                metrics_written_again_notice("/nowhere/crea.prom")}));
  EXPECT_EQ(cannot_write_metrics_notice("m.prom", {"m.prom", 0}),
            "Attenzione: impossibile scrivere le metriche su m.prom (m.prom)");
}

}  // namespace
}  // namespace metrics
