#pragma once
// The seconds at which the acquisition made its records, for the last two
// hours or so: the program's own clock tells which of two candidate
// instants a local time of the repeated autumn hour was. Written by the
// acquisition's thread (a store, never a wait), read by the publisher's.
// Pure logic.

#include <array>
#include <atomic>
#include <cstdint>

namespace publisher {

// A record is written this long after it was stamped at most, as far as
// the finder is concerned (a slow disk, a busy computer); far less than
// the half hour between two candidates.
inline constexpr std::int64_t kStampSlackSeconds = 60;

class RecentStamps {
 public:
  // A record was made at this Unix second (or a moment before it).
  void stamped(std::int64_t utc_seconds) noexcept {
    slots_[slot(utc_seconds)].store(utc_seconds, std::memory_order_relaxed);
  }
  // Whether a record was made in [from, from + kStampSlackSeconds].
  bool stamped_soon_after(std::int64_t from) const noexcept {
    for (std::int64_t s = from; s <= from + kStampSlackSeconds; ++s) {
      if (slots_[slot(s)].load(std::memory_order_relaxed) == s) return true;
    }
    return false;
  }

 private:
  static constexpr std::size_t kSlots = 8192;  // seconds: a little over two hours
  static std::size_t slot(std::int64_t s) noexcept {
    return static_cast<std::size_t>(static_cast<std::uint64_t>(s) % kSlots);
  }
  std::array<std::atomic<std::int64_t>, kSlots> slots_{};
};

}  // namespace publisher
