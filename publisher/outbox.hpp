#pragma once
// The log as the outbox: its complete records, read in order from the
// cursor on. Two positions: `sent`, the end of the last record handed out
// (read ahead, maybe in flight), and the cursor, the end of the records the
// broker has acknowledged.
//
// Whenever reading resumes, the bytes just before `sent` are checked to be
// the ones read there before, so that a log cut back, copied over or edited
// in place is noticed: sending then starts again from the last position
// whose bytes still prove it (an acknowledged one, or the log's beginning),
// a repeat rather than a record passed over. A log renewed, replaced or
// deleted starts both positions again at its beginning, and the records it
// still held unsent are told; the records' numbering goes on. Portable
// logic over OutboxStorage.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "publisher/cursor.hpp"
#include "publisher/outbox_storage.hpp"

namespace publisher {

// The log is read in pieces of at most this many bytes; a line longer than
// that (not a record) is passed over.
inline constexpr std::size_t kOutboxReadBytes = 64u * 1024u;

class Outbox {
 public:
  Outbox(OutboxStorage& storage, std::string log_name, std::size_t read_bytes = kOutboxReadBytes);

  // Takes the cursor from its file; without a readable one, the log's
  // beginning.
  void load();

  // The next complete line after `sent` (without its line end), and the
  // offset just after it; false when there is none yet. Reads the log when
  // what was read is used up, once per call at most (a log found changed
  // costs a few more).
  bool next(std::string& line, std::int64_t& end);

  // The next look at the log checks its name and head again; until then a
  // look reads the size and the bytes through the opening kept from the
  // last one (the bytes before `sent` are checked either way). The worker
  // asks at most once a second.
  void recheck_log() { look_kept_ = false; }

  // The number of the record just handed out, counted along the station's
  // records: a record handed out again after a rewind gets the same one.
  std::uint64_t number_record() { return sent_sequence_++; }
  // The number the next record handed out gets.
  std::uint64_t next_sequence() const { return sent_sequence_; }

  // The broker took every record up to `end` (the end of a record handed out).
  void acknowledged(std::int64_t end);
  // The same, with what the cursor keeps beside the offset: the number the
  // record after `end` gets, and the instant of the last record up to it.
  void acknowledged(std::int64_t end, std::uint64_t next_sequence,
                    std::optional<std::int64_t> instant);
  // The records handed out and not acknowledged go out again (after the
  // connection was lost); their bytes are checked again when read.
  void rewind();
  // Writes the cursor file when the cursor moved, flushed to the disk when
  // `durable`; false when it could not (told once by a notice, and once
  // more when a save works again).
  bool save(bool durable = true);

  // The log's size now (0 when it cannot be read): where the records this
  // process will write begin.
  std::int64_t log_size_now();

  // True once after the log was found renewed, replaced, deleted or changed
  // under the cursor: what was in flight belongs to the old bytes.
  bool take_restart();
  // The operator's lines waiting to be shown, taken away.
  std::vector<std::string> take_notices();

  const Cursor& cursor() const { return cursor_; }
  std::int64_t sent() const { return sent_; }
  // Bytes of complete or partial records after the cursor, as last seen.
  std::int64_t backlog_bytes() const {
    return last_size_ > cursor_.offset ? last_size_ - cursor_.offset : 0;
  }

 private:
  // A position with the digest of the bytes just before it.
  struct Mark {
    std::int64_t offset;
    std::uint64_t tail;
  };

  // The cursor to `end` with the digest taken when it was handed out;
  // false for an end that does not move it on.
  bool move_cursor(std::int64_t end);
  bool refill();
  bool read_at_sent();
  bool proves(const Mark& mark);
  void changed_under_cursor();
  void log_left();
  std::optional<std::string> moved_log();
  std::int64_t records_after(const std::string& name, std::int64_t offset);
  void start_again(const LogExcerpt* excerpt);
  std::string_view before_sent_in_buffer() const;
  void handed_out(std::size_t bytes);
  void keep_checkpoint(const Mark& mark);
  void finish_repeat_count();
  void notice(std::string line);

  OutboxStorage& storage_;
  std::string log_name_;
  std::string cursor_name_;
  std::size_t read_bytes_;
  Cursor cursor_;
  Cursor saved_;
  bool saved_valid_ = false;
  bool have_reference_ = false;  // cursor_.identity/head describe the log being read
  std::int64_t sent_ = 0;
  std::uint64_t sent_sequence_ = 0;
  std::string buffer_;  // log bytes from buffer_start_ on
  std::int64_t buffer_start_ = 0;
  std::int64_t last_size_ = 0;
  bool restarted_ = false;
  bool look_kept_ = false;  // the last look was sound: the next may use the kept opening
  LogExcerpt excerpt_;      // kept to reuse its buffers

  // The digest of the kTailBytes at most before `sent`, and whether it is
  // known (not for a cursor file that kept none).
  std::uint64_t sent_tail_ = 0;
  bool sent_tail_known_ = true;
  // Every record handed out after the cursor, for the digest the cursor
  // takes when it is acknowledged.
  std::deque<Mark> handed_;
  // Acknowledged positions of this run, the newest last, for the search of
  // the last one a changed log still proves.
  std::vector<Mark> checkpoints_;

  // While records already acknowledged are sent again after a change: up
  // to where, and how many so far.
  std::int64_t repeat_until_ = -1;
  std::int64_t repeated_ = 0;
  // For a count of records that could not be read any more.
  std::int64_t bytes_handed_ = 0;
  std::int64_t records_handed_ = 0;

  bool saved_durable_ = false;
  bool save_failing_ = false;
  std::vector<std::string> notices_;
};

}  // namespace publisher
