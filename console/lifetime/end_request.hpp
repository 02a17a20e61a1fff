#pragma once
// The end of the program. Once the end is requested every wait for a key
// returns at once; the flow then leaves by throwing ProgramEnd, which only
// main catches: main runs the end sequence (kept records written or
// rescued, console restored, every port closed) and returns the status.

#include <atomic>

namespace console {

// An end asked from outside the program: on POSIX an ending signal (SIGHUP,
// SIGINT, SIGTERM), on Windows a console control event that ends the
// process (closing the window, log-off, shutdown, Ctrl+C). Raised by a
// handler on any thread or in a signal handler; read by the program's
// thread, which then ends as after Esc but keeps no record unwritten.
class OutsideEnd {
 public:
  // True for the first raise only.
  bool raise_signal(int signal_number) noexcept {
    return raise_cause(signal_number > 0 ? signal_number : kEvent);
  }
  bool raise_event() noexcept { return raise_cause(kEvent); }
  bool raised() const noexcept { return cause_.load() != 0; }
  // The signal that asked for the end, 0 when none did.
  int signal_number() const noexcept {
    const int cause = cause_.load();
    return cause == kEvent ? 0 : cause;
  }

  // Set by the program once its end sequence has run: a Windows control
  // handler holds the process until then, since the process dies as soon
  // as the handler returns.
  void mark_ended() noexcept { ended_.store(true); }
  bool ended() const noexcept { return ended_.load(); }

 private:
  static constexpr int kEvent = -1;
  bool raise_cause(int cause) noexcept {
    int none = 0;
    return cause_.compare_exchange_strong(none, cause);
  }
  static_assert(std::atomic<int>::is_always_lock_free);
  std::atomic<int> cause_{0};
  std::atomic<bool> ended_{false};
};

class EndRequest {
 public:
  EndRequest() = default;
  // Also requested once `outside` is raised.
  explicit EndRequest(const OutsideEnd& outside) : outside_(&outside) {}

  bool requested() const { return requested_ || (outside_ != nullptr && outside_->raised()); }
  // Cannot be taken back.
  void request() { requested_ = true; }

 private:
  bool requested_ = false;
  const OutsideEnd* outside_ = nullptr;
};

// How the flow leaves for the end sequence: 0 after Esc or an interruption
// key, 1 after the fatal error stop.
struct ProgramEnd {
  int exit_status = 0;
};

}  // namespace console
