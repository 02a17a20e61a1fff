/*
 * Keeps one snapshot under a mutex and tells readers when it changes. Setters pass a small
 * function to change(), which runs it under the lock and, if it reports news, raises the counter
 * and wakes the waiting readers. Notices travel apart from this, in a list with its own flag, and
 * do not move the counter.
 */
#include "station/station_state.hpp"

#include <utility>

namespace station {

std::int64_t unix_seconds_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

Snapshot StationState::snapshot() const {
  const std::lock_guard lock(mutex_);
  return state_;
}

bool StationState::wait_for_change(std::uint64_t seen, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The condition is tested before sleeping, so a change already made returns at once: counter 1
  // and seen 0 give true even with a zero timeout.
  return changed_.wait_for(lock, timeout, [&] { return state_.change != seen; });
}

// `apply` changes the state and says whether anything was new.
template <typename Change>
void StationState::change(Change&& apply) {
  {
    const std::lock_guard lock(mutex_);
    // No news leaves the counter alone and wakes nobody, so each function must compare before it
    // assigns.
    if (!apply(state_)) return;
    ++state_.change;
    // Stored under the lock, so the copy that changes() reads never goes backwards.
    changes_.store(state_.change, std::memory_order_release);
  }
  changed_.notify_all();
}

void StationState::set_started(std::string version, std::int64_t start_time_seconds) {
  change([&](Snapshot& s) {
    if (s.version == version && s.start_time_seconds == start_time_seconds) return false;
    s.version = std::move(version);
    s.start_time_seconds = start_time_seconds;
    return true;
  });
}

void StationState::set_port(std::string port, std::string device) {
  change([&](Snapshot& s) {
    if (s.port == port && s.device == device) return false;
    s.port = std::move(port);
    s.device = std::move(device);
    return true;
  });
}

void StationState::record_made(std::int64_t unix_seconds, const values::CivilTime& local) {
  change([&](Snapshot& s) {
    ++s.records_total;
    s.last_record_seconds = unix_seconds;
    s.last_record_local = local;
    return true;
  });
}

void StationState::set_port_up(bool up) {
  // exchange returns the old value: false to true counts as a change, true to true does not.
  change([&](Snapshot& s) { return std::exchange(s.port_up, up) != up; });
}

void StationState::set_log(bool writable, std::uint64_t kept_records) {
  change([&](Snapshot& s) {
    if (s.log_writable == writable && s.kept_records == kept_records) return false;
    s.log_writable = writable;
    s.kept_records = kept_records;
    return true;
  });
}

void StationState::add_rescued(std::uint64_t records) {
  if (records == 0) return;
  change([&](Snapshot& s) {
    s.rescued_records_total += records;
    return true;
  });
}

void StationState::set_publisher(PublisherState publisher) {
  change([&](Snapshot& s) {
    if (s.publisher == publisher) return false;
    s.publisher = std::move(publisher);
    return true;
  });
}

void StationState::post_notice(std::string line) {
  const std::lock_guard lock(mutex_);
  notices_.push_back(std::move(line));
  notices_waiting_.store(true, std::memory_order_release);
}

std::vector<std::string> StationState::take_notices() {
  const std::lock_guard lock(mutex_);
  // Flag and list are reset under one lock, so a notice posted afterwards raises the flag again.
  notices_waiting_.store(false, std::memory_order_release);
  return std::exchange(notices_, {});
}

}  // namespace station
