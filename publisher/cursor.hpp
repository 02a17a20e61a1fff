#pragma once
// Where the publisher stands in the log: the offset of the next record to
// send and which log that offset belongs to; the number the next record
// gets and the instant of the last one sent, which go on across restarts
// and renewed logs. Kept in a small text file beside the log
// ("air-voltage.log.cursor"), moved on only once the broker has
// acknowledged. Pure logic.
//
//   offset 1830
//   file 2049 1835329
//   head 8c3f0e2ab1d9a470
//   sequence 61
//   instant 1792889402
//
// The last two lines are absent from the files of earlier versions.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "publisher/outbox_storage.hpp"

namespace publisher {

struct Cursor {
  std::int64_t offset = 0;
  FileIdentity identity;
  // A digest of the log's first line: a log renewed in place (emptied and
  // written again) keeps its file identity but not its first record.
  std::uint64_t head = 0;
  std::uint64_t sequence = 0;           // the next record's number
  std::optional<std::int64_t> instant;  // Unix seconds of the last record sent
  friend bool operator==(const Cursor&, const Cursor&) = default;
};

std::string cursor_text(const Cursor& cursor);
// None for a text that is not a cursor (the publisher then starts again at
// the log's beginning: a repeat, never a loss).
std::optional<Cursor> parse_cursor(std::string_view text);

// The digest of a log's first line (or of its first bytes, while that line
// is still longer than they are).
std::uint64_t head_digest(std::string_view head);

std::string cursor_file_name(std::string_view log_name);

}  // namespace publisher
