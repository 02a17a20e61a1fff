#pragma once
// --metrics FILE: a thread of its own keeps the file up to date with the
// station's state, so that a slow or stuck medium never holds up the
// acquisition. It looks once a second and writes when the schedule says
// (write_schedule.hpp); a failure is told once, through the station's
// notices, and so is the first write that works again.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "errors/system_error.hpp"
#include "metrics/write_schedule.hpp"
#include "station/station_state.hpp"

namespace metrics {

using ReplaceFile =
    std::function<std::optional<errors::SystemError>(const std::string&, std::string_view)>;

// "Attenzione: impossibile scrivere le metriche su FILE" and the reason's tail.
std::string cannot_write_metrics_notice(std::string_view path, const errors::SystemError& error);
// "Metriche di nuovo scritte su FILE"
std::string metrics_written_again_notice(std::string_view path);

class MetricsWriter {
 public:
  MetricsWriter(station::StationState& state, std::string path, ReplaceFile replace);
  ~MetricsWriter();
  MetricsWriter(const MetricsWriter&) = delete;
  MetricsWriter& operator=(const MetricsWriter&) = delete;

  // Starts the thread, which writes the first file at once.
  void start();
  // Ends the thread and writes the state once more, as it is at the end
  // (on the caller's thread: by then every record is written or rescued).
  void stop();

 private:
  void run();
  void write_now();

  station::StationState& state_;
  std::string path_;
  ReplaceFile replace_;
  WriteSchedule schedule_;
  bool failing_ = false;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;  // under mutex_
  std::thread thread_;
};

}  // namespace metrics
