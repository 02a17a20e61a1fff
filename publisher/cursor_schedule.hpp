#pragma once
// When the worker saves the cursor: after every kRecords acknowledged
// records, or every kPeriod when it moved, whichever comes first, so that a
// SIGKILL repeats at most about kRecords records (plus what is in flight):
// in a backlog the count rules, at an instrument's rate (at most about 50
// records a second) the period, and a save (a file written and renamed)
// costs more than a record, so at one record a second it is not made for
// each. A save reaches the disk (fsync) at most once a minute and at
// the end: a SIGKILL keeps the page cache, so only a power cut can lose the
// saves in between, and then the records since the last one are sent again,
// never lost. Pure logic.

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace publisher {

class CursorSchedule {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::uint64_t kRecords = 1000;
  static constexpr std::chrono::seconds kPeriod{10};
  static constexpr std::chrono::seconds kDurablePeriod{60};
  // A save due this soon is made by a wake-up the worker has anyway (the
  // acknowledgements read after a record): the save then costs no wake-up
  // of its own. As long as an instrument's second, so that at one record a
  // second the save always rides on a record's wake-up (a save at its own
  // time, between two records, cost a wake-up from idle beside the file's
  // work). Saving early only tightens the bound.
  static constexpr std::chrono::milliseconds kEarly{1000};

  explicit CursorSchedule(Clock::time_point start)
      : next_(start + kPeriod), next_durable_(start + kDurablePeriod) {}

  void acknowledged(std::uint64_t records) {
    since_save_ += records;
    if (records > 0) moved_ = true;
  }

  // Whether a save is due at `now`; `durable` says whether it must reach
  // the disk. Nothing is due while the cursor stands and is on the disk:
  // an idle worker is not woken for it.
  bool due(Clock::time_point now, bool& durable) const {
    durable = now >= next_durable_;
    if (durable && unsynced_) return true;
    return moved_ && (since_save_ >= kRecords || now >= next_ - kEarly);
  }
  void saved(Clock::time_point now, bool durable) {
    since_save_ = 0;
    moved_ = false;
    next_ = now + kPeriod;
    if (durable) next_durable_ = now + kDurablePeriod;
    unsynced_ = !durable;
  }
  // A save that failed is tried again a period later.
  void failed(Clock::time_point now) { next_ = now + kPeriod; }
  // When the worker must wake for a save (none: the time_point's maximum).
  Clock::time_point next() const {
    Clock::time_point at = Clock::time_point::max();
    if (moved_) at = next_;
    if (unsynced_) at = std::min(at, next_durable_);
    return at;
  }

 private:
  std::uint64_t since_save_ = 0;
  bool moved_ = false;
  bool unsynced_ = false;
  Clock::time_point next_;
  Clock::time_point next_durable_;
};

}  // namespace publisher
