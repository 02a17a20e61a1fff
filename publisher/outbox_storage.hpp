#pragma once
// The few file operations the outbox needs (reading the log from an
// offset, knowing which file it is, keeping the cursor file), behind one
// narrow interface with one back end per platform. Each answers with its
// value or the system's reason it failed. None throws.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "errors/result.hpp"

namespace publisher {

// Which file a name leads to: a file replaced by another (renamed over,
// deleted and made again) has another identity.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

inline constexpr std::size_t kHeadBytes = 64;

struct LogExcerpt {
  FileIdentity identity;
  std::int64_t size = 0;
  std::string head;   // the first kHeadBytes bytes at most
  std::string bytes;  // from the offset asked for
};

class OutboxStorage {
 public:
  virtual ~OutboxStorage() = default;
  // One opening of the log, shared with its writer: identity, size, head
  // and up to `max` bytes from `offset` into `out` (its buffers reused).
  // A log that is not there fails as errors::is_missing() tells.
  virtual errors::Result<void> read_log(const std::string& name, std::int64_t offset,
                                        std::size_t max, LogExcerpt& out) = 0;
  // The same look through the opening kept from the last look at `name`:
  // size and bytes are read now, but the name is not looked up again nor the
  // head read again (identity and head are those the opening had when
  // made). A file renamed over the log, or its head rewritten, is seen by the
  // next read_log, which renews the kept opening. Where a kept opening
  // would hinder the log's writer, the look is read_log's.
  virtual errors::Result<void> read_log_kept(const std::string& name, std::int64_t offset,
                                             std::size_t max, LogExcerpt& out) {
    return read_log(name, offset, max, out);
  }
  // Lets go of a kept opening (a deleted log's space is freed only then).
  virtual void close_kept() {}
  // A small file whole (at most `max` bytes).
  virtual errors::Result<std::string> read_small(const std::string& name, std::size_t max) = 0;
  // Replaces the file's contents whole or not at all: a new file under a
  // random name of its own (never an existing one, never through a link
  // planted there), flushed to the disk when `durable`, renamed over the
  // old one.
  virtual errors::Result<void> replace(const std::string& name, std::string_view bytes,
                                       bool durable) = 0;
};

std::unique_ptr<OutboxStorage> make_system_outbox_storage();

}  // namespace publisher
