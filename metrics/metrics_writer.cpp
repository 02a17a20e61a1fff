#include "metrics/metrics_writer.hpp"

#include <condition_variable>
#include <mutex>
#include <utility>

#include "metrics/metrics_text.hpp"
#include "metrics/write_schedule.hpp"
#include "threads/quiet_thread.hpp"

namespace metrics {

std::string cannot_write_metrics_notice(std::string_view path, const errors::SystemError& error) {
  return "Attenzione: impossibile scrivere le metriche su " + std::string(path) +
         errors::notice_tail(error);
}

std::string metrics_written_again_notice(std::string_view path) {
  return "Metriche di nuovo scritte su " + std::string(path);
}

// What the thread uses: shared with it, so that a thread left behind by a
// hung medium never uses a writer that is gone. The station's state is
// never destroyed (main keeps it for such threads).
struct MetricsWriter::Shared {
  Shared(station::StationState& s, std::string p, std::string name, ReplaceFile r)
      : state(s), path(std::move(p)), station_name(std::move(name)), replace(std::move(r)) {}

  station::StationState& state;
  std::string path;
  std::string station_name;
  ReplaceFile replace;
  WriteSchedule schedule;
  bool failing = false;

  std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;  // under mutex
  bool ended = false;     // under mutex: the last write is made

  void write_now(bool running) {
    const station::Snapshot snapshot = state.snapshot();
    const std::optional<errors::SystemError> error =
        replace(path, metrics_text(snapshot, station_name, running));
    schedule.written(WriteSchedule::Clock::now(), snapshot.change);
    if (error && !failing) state.post_notice(cannot_write_metrics_notice(path, *error));
    if (!error && failing) state.post_notice(metrics_written_again_notice(path));
    failing = error.has_value();
  }

  void run() {
    // The first file too is written by the thread: a medium that hangs must
    // not hold up the start of the acquisition.
    write_now(true);
    std::unique_lock lock(mutex);
    for (;;) {
      // A look once a second: the flow's thread never signals this one, so
      // a record costs it nothing here.
      if (wake.wait_for(lock, WriteSchedule::kMinGap, [this] { return stopping; })) break;
      lock.unlock();
      if (schedule.due(WriteSchedule::Clock::now(), state.changes())) write_now(true);
      lock.lock();
    }
    lock.unlock();
    write_now(false);
    lock.lock();
    ended = true;
    wake.notify_all();
  }
};

MetricsWriter::MetricsWriter(station::StationState& state, std::string path,
                             std::string station_name, ReplaceFile replace)
    : shared_(std::make_shared<Shared>(state, std::move(path), std::move(station_name),
                                       std::move(replace))) {}

MetricsWriter::~MetricsWriter() { stop(); }

void MetricsWriter::start() {
  thread_ = threads::start_quiet_thread([shared = shared_] { shared->run(); });
}

bool MetricsWriter::stop(std::chrono::milliseconds bound) {
  if (!thread_.joinable()) return true;
  Shared& shared = *shared_;
  std::unique_lock lock(shared.mutex);
  shared.stopping = true;
  shared.wake.notify_all();
  if (!shared.wake.wait_for(lock, bound, [&shared] { return shared.ended; })) {
    thread_.detach();
    return false;
  }
  lock.unlock();
  thread_.join();
  return true;
}

}  // namespace metrics
