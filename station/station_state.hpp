#pragma once
// The station's live state: what the title, the metrics file and the
// network publisher tell about a running acquisition. The flow's thread
// writes it; any thread reads it as a snapshot, taken whole under one lock,
// so that no reader sees a record counted without its time. The change
// counter lets a reader see, without the lock, whether there is anything new
// to show.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "values/clock.hpp"

namespace station {

// The network publisher's side of the state (kept by the publisher itself).
struct PublisherState {
  bool enabled = false;      // a publisher was asked for
  bool connected = false;    // its connection to the broker is up
  std::uint64_t queued = 0;  // records in the log not yet acknowledged
  std::string detail;        // a few words for the title, in Italian ("" when none)
  // "connecting" (the first attempt under way), "connected", "stalled"
  // (connected, nothing acknowledged for a while), "disconnected".
  std::string state;
  std::string reason;               // why not connected or stalled ("" when none)
  std::uint64_t refused_total = 0;  // acknowledgements that carried a refusal

  friend bool operator==(const PublisherState&, const PublisherState&) = default;
};

struct Snapshot {
  std::uint64_t change = 0;  // the change counter when the snapshot was taken
  std::string version;
  std::string port;                     // "COM33"; empty until the port is answered
  std::string device;                   // what the port opens: "/dev/ttyUSB0", a by-id path, "COM3"
  std::int64_t start_time_seconds = 0;  // Unix time of the start
  std::uint64_t records_total = 0;      // records made since the start
  std::optional<std::int64_t> last_record_seconds;     // Unix time; none before the first
  std::optional<values::CivilTime> last_record_local;  // the same, as the record shows it
  bool port_up = false;
  bool log_writable = true;
  std::uint64_t kept_records = 0;           // waiting in memory for the log
  std::uint64_t rescued_records_total = 0;  // written to rescue files at the end
  PublisherState publisher;
};

// The time now as the metrics give it: whole seconds since 1970 (UTC).
std::int64_t unix_seconds_now();

class StationState {
 public:
  StationState() = default;
  StationState(const StationState&) = delete;
  StationState& operator=(const StationState&) = delete;

  // The whole state, consistent.
  Snapshot snapshot() const;
  // Grows by one at every change; read without the lock.
  std::uint64_t changes() const { return changes_.load(std::memory_order_acquire); }
  // Waits until the counter differs from `seen` or `timeout` passed; true
  // when it differs. For a reader's thread of its own.
  bool wait_for_change(std::uint64_t seen, std::chrono::milliseconds timeout) const;

  // Each setter counts a change only when the value is new.
  void set_started(std::string version, std::int64_t start_time_seconds);
  void set_port(std::string port, std::string device);
  void record_made(std::int64_t unix_seconds, const values::CivilTime& local);
  void set_port_up(bool up);
  void set_log(bool writable, std::uint64_t kept_records);
  void add_rescued(std::uint64_t records);
  void set_publisher(PublisherState publisher);

  // Notices of the parts that run on threads of their own (the metrics
  // writer, the publisher): the flow's thread shows them, as only it may
  // touch the screen. The look is one atomic load while there is none.
  void post_notice(std::string line);
  bool notices_waiting() const { return notices_waiting_.load(std::memory_order_acquire); }
  std::vector<std::string> take_notices();

 private:
  template <typename Change>
  void change(Change&& apply);

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  Snapshot state_;
  std::atomic<std::uint64_t> changes_{0};
  std::vector<std::string> notices_;  // under mutex_
  std::atomic<bool> notices_waiting_{false};
};

}  // namespace station
