#pragma once
// The log as the outbox: its complete records, read in order from the
// cursor on. Two positions: `sent`, the end of the last record handed out
// (read ahead, maybe in flight), and the cursor, the end of the records the
// broker has acknowledged. A log renewed, replaced or deleted starts both
// again at its beginning; the records' numbering goes on. Portable logic
// over OutboxStorage.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
  // what was read is used up, once per call at most.
  bool next(std::string& line, std::int64_t& end);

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
  // connection was lost).
  void rewind();
  // Writes the cursor file when the cursor moved; false when it could not.
  bool save();

  // The log's size now (0 when it cannot be read): where the records this
  // process will write begin.
  std::int64_t log_size_now();

  // True once after the log was found renewed, replaced or deleted: what
  // was in flight belongs to the old log.
  bool take_restart();

  const Cursor& cursor() const { return cursor_; }
  std::int64_t sent() const { return sent_; }
  // Bytes of complete or partial records after the cursor, as last seen.
  std::int64_t backlog_bytes() const {
    return last_size_ > cursor_.offset ? last_size_ - cursor_.offset : 0;
  }

 private:
  bool refill();
  void start_again(const LogExcerpt* excerpt);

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
  LogExcerpt excerpt_;  // kept to reuse its buffers
};

}  // namespace publisher
