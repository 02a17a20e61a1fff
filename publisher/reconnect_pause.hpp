#pragma once
// How long the worker waits before the next connection attempt: 1 s after
// the first failure, doubled at each further one, at most 60 s. Only a
// connection that held for a while without a refusal starts the steps
// again: a broker that accepts and then drops the station at once (an ACL
// without its topics, two loggers with one name) must not be hammered
// every second. Pure logic.

#include <algorithm>
#include <chrono>
#include <optional>

namespace publisher {

class ReconnectPause {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kFirst{1};
  static constexpr std::chrono::seconds kLongest{60};
  // A connection this long counts as one that worked.
  static constexpr std::chrono::seconds kSteady{30};

  // The broker accepted the connection.
  void accepted(Clock::time_point when) { accepted_at_ = when; }

  // The connection is over, or the attempt failed: the pause before the
  // next attempt. `refused`: the broker refused something on it.
  std::chrono::seconds after_end(Clock::time_point now, bool refused) {
    if (accepted_at_ && !refused && now - *accepted_at_ >= kSteady) next_ = kFirst;
    accepted_at_.reset();
    const std::chrono::seconds pause = next_;
    next_ = std::min<std::chrono::seconds>(next_ * 2, kLongest);
    return pause;
  }

 private:
  std::optional<Clock::time_point> accepted_at_;
  std::chrono::seconds next_ = kFirst;
};

}  // namespace publisher
