#pragma once
// When the metrics file is written again: at most once a second, and only
// when the state changed, but at least every 15 s, so that a collector can
// tell a live station from a file left by one that died.

#include <chrono>
#include <cstdint>
#include <optional>

namespace metrics {

class WriteSchedule {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kMinGap{1000};
  static constexpr std::chrono::milliseconds kMaxGap{15000};

  // True when a write is due at `now` for the state's change counter.
  bool due(Clock::time_point now, std::uint64_t changes) const;
  // A write was made (or tried: a failed one waits its gap too).
  void written(Clock::time_point now, std::uint64_t changes);

 private:
  std::optional<Clock::time_point> last_;
  std::uint64_t written_changes_ = 0;
};

}  // namespace metrics
