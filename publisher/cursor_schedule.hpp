#pragma once
// When the worker saves the cursor: after every kRecords acknowledged
// records, or each second when it moved, whichever comes first, so that a
// SIGKILL in a backlog repeats at most about kRecords records (plus what is
// in flight). A save reaches the disk (fsync) at most once a minute and at
// the end: a SIGKILL keeps the page cache, so only a power cut can lose the
// saves in between, and then the records since the last one are sent again,
// never lost. Pure logic.

#include <chrono>
#include <cstdint>

namespace publisher {

class CursorSchedule {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::uint64_t kRecords = 1000;
  static constexpr std::chrono::seconds kPeriod{1};
  static constexpr std::chrono::seconds kDurablePeriod{60};

  explicit CursorSchedule(Clock::time_point start)
      : next_(start + kPeriod), next_durable_(start + kDurablePeriod) {}

  void acknowledged(std::uint64_t records) { since_save_ += records; }

  // Whether a save is due at `now`; `durable` says whether it must reach
  // the disk.
  bool due(Clock::time_point now, bool& durable) const {
    durable = now >= next_durable_;
    return since_save_ >= kRecords || now >= next_;
  }
  void saved(Clock::time_point now, bool durable) {
    since_save_ = 0;
    next_ = now + kPeriod;
    if (durable) next_durable_ = now + kDurablePeriod;
  }
  Clock::time_point next() const { return next_; }

 private:
  std::uint64_t since_save_ = 0;
  Clock::time_point next_;
  Clock::time_point next_durable_;
};

}  // namespace publisher
