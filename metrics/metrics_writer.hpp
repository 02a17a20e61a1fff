#pragma once
// --metrics FILE: a thread of its own keeps the file up to date with the
// station's state, so that a slow or stuck medium never holds up the
// acquisition. It looks once a second and writes when the schedule says
// (write_schedule.hpp); a failure is told once, through the station's
// notices, and so is the first write that works again.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "errors/system_error.hpp"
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
  // The time stop() gives the thread's last write: a medium that hangs (a
  // network folder gone, a FIFO where the temporary file goes) must not hold
  // up the end, whose records are written or rescued by then.
  static constexpr std::chrono::milliseconds kEndBound{1000};

  MetricsWriter(station::StationState& state, std::string path, std::string station_name,
                ReplaceFile replace);
  ~MetricsWriter();
  MetricsWriter(const MetricsWriter&) = delete;
  MetricsWriter& operator=(const MetricsWriter&) = delete;

  // Starts the thread, which writes the first file at once.
  void start();
  // Asks the thread for its last write, the state as it is at the end and
  // crea_log_up 0, and waits for it at most `bound`. False when the thread
  // did not end in time: it is left to the process's end (what it uses is
  // its own, so this object may go).
  bool stop(std::chrono::milliseconds bound = kEndBound);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace metrics
