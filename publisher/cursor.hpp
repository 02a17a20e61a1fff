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
//   tail 51d2c0a9e4f38b17
//
// Fields after head are optional (absent from the files of earlier
// versions) and a reader passes over the ones it does not know, so that a
// cursor written by a newer program still reads here.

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
  // A digest of the log's bytes just before `offset` (tail_digest of the
  // last kTailBytes at most): a log cut back, copied over or edited in place
  // keeps its identity and its first line, not these bytes. None from a
  // cursor file written before it was kept: the offset is then taken on trust.
  std::optional<std::uint64_t> tail;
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

// How many bytes before an offset its tail digest covers.
inline constexpr std::size_t kTailBytes = 64;
// The digest of those bytes: taken for every record sent, so eight bytes at
// a time (the head's stays as it was, for the cursor files written with it).
std::uint64_t tail_digest(std::string_view bytes);

std::string cursor_file_name(std::string_view log_name);

}  // namespace publisher
