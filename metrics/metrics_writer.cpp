#include "metrics/metrics_writer.hpp"

#include <utility>

#include "metrics/metrics_text.hpp"
#include "metrics/quiet_thread.hpp"

namespace metrics {

std::string cannot_write_metrics_notice(std::string_view path, const errors::SystemError& error) {
  return "Attenzione: impossibile scrivere le metriche su " + std::string(path) +
         errors::notice_tail(error);
}

std::string metrics_written_again_notice(std::string_view path) {
  return "Metriche di nuovo scritte su " + std::string(path);
}

MetricsWriter::MetricsWriter(station::StationState& state, std::string path, ReplaceFile replace)
    : state_(state), path_(std::move(path)), replace_(std::move(replace)) {}

MetricsWriter::~MetricsWriter() { stop(); }

void MetricsWriter::start() {
  // The first file too is written by the thread: a medium that hangs (a
  // network folder) must not hold up the start of the acquisition.
  thread_ = start_quiet_thread([this] {
    write_now();
    run();
  });
}

void MetricsWriter::stop() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
  write_now();
}

void MetricsWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // A look once a second: the flow's thread never signals this one, so a
    // record costs it nothing here.
    if (wake_.wait_for(lock, WriteSchedule::kMinGap, [this] { return stopping_; })) return;
    lock.unlock();
    if (schedule_.due(WriteSchedule::Clock::now(), state_.changes())) write_now();
    lock.lock();
  }
}

void MetricsWriter::write_now() {
  const station::Snapshot snapshot = state_.snapshot();
  const std::optional<errors::SystemError> error = replace_(path_, metrics_text(snapshot));
  schedule_.written(WriteSchedule::Clock::now(), snapshot.change);
  if (error && !failing_) state_.post_notice(cannot_write_metrics_notice(path_, *error));
  if (!error && failing_) state_.post_notice(metrics_written_again_notice(path_));
  failing_ = error.has_value();
}

}  // namespace metrics
