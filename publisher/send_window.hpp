#pragma once
// The records out to the broker and not yet acknowledged, in log order. The
// cursor may move only past a run of acknowledged records from the oldest
// on, so acknowledgements that come out of order wait for the ones before
// them. Pure logic.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

namespace publisher {

// At most this many readings wait for their acknowledgement.
inline constexpr std::size_t kMaxInFlight = 100;

// What the cursor keeps beside an entry's end once it is done: the number
// the next record gets, and the instant of the last record up to it.
struct CursorKeep {
  std::uint64_t next_sequence = 0;
  std::optional<std::int64_t> instant;
};

class SendWindow {
 public:
  bool full() const { return entries_.size() >= kMaxInFlight; }
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }

  using Keep = CursorKeep;

  // A record published under `id`; `end` is where it ends in the log.
  void sent(int id, std::int64_t end, Keep keep = {}) {
    entries_.push_back(Entry{id, end, false, true, keep});
  }
  // A line that is no record: nothing to send, done once the ones before are.
  void passed_over(std::int64_t end, Keep keep = {}) {
    entries_.push_back(Entry{-1, end, true, false, keep});
  }

  // The broker took message `id`; false when no record waits under it.
  bool acknowledged(int id) {
    for (Entry& entry : entries_) {
      if (entry.record && entry.id == id && !entry.acked) {
        entry.acked = true;
        return true;
      }
    }
    return false;
  }

  struct Done {
    std::optional<std::int64_t> end;  // where the cursor may move; none: nowhere yet
    std::uint64_t records = 0;        // records among the lines done
    std::uint64_t lines = 0;          // records and lines passed over
    Keep keep;                        // the last entry's
  };
  // The oldest entries that are acknowledged, taken out of the window.
  Done take_done() {
    Done done;
    while (!entries_.empty() && entries_.front().acked) {
      done.end = entries_.front().end;
      done.keep = entries_.front().keep;
      ++done.lines;
      if (entries_.front().record) ++done.records;
      entries_.pop_front();
    }
    return done;
  }

  // The connection is over, or the log is another: nothing comes for them.
  void clear() { entries_.clear(); }

 private:
  struct Entry {
    int id;
    std::int64_t end;
    bool acked;
    bool record;
    Keep keep;
  };
  std::deque<Entry> entries_;
};

}  // namespace publisher
