#pragma once
// The few file operations the log needs, behind one narrow interface so that
// the log's logic holds no OS type and tests can put files anywhere.
// Every operation reports through its result: its value, or the system's
// reason it failed (errno on POSIX, GetLastError() on Windows; code 0 when
// the system gave none, as for a FIFO where the log should be). None throws.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "errors/result.hpp"

namespace logger {

class LogStorage {
 public:
  using Handle = std::intptr_t;
  static constexpr Handle kInvalid = -1;  // never a handle: its operations fail
  template <typename T>
  using Result = errors::Result<T>;

  virtual ~LogStorage() = default;

  // True when an entry of that name exists and is not a directory, whatever
  // marks it carries (hidden, system, read-only); also when the system cannot
  // say, so that a log that may be there is never taken for a missing one.
  virtual bool exists(const std::string& name) = 0;

  // Opens for reading and writing, made empty: created when missing,
  // truncated when present, even while another program that shares it has
  // it open; a failure when the file cannot be emptied (its old contents
  // then stay as they were).
  virtual Result<Handle> create(const std::string& name) = 0;

  // Opens for atomic appends (each write lands whole at the end of the file,
  // whatever other writers do), readable so the last byte can be checked,
  // shared for reading and writing with others; a missing file is created.
  virtual Result<Handle> open_append(const std::string& name) = 0;

  // The last byte of the file (0..255), or -1 when the file is empty.
  virtual Result<int> last_byte(Handle handle) = 0;

  // One write at the end of the file; the count written (possibly short).
  virtual Result<std::int64_t> append(Handle handle, std::string_view bytes) = 0;

  // Where the last append through this handle ended.
  virtual Result<std::int64_t> end_of_last_append(Handle handle) = 0;

  // The current size of the file.
  virtual Result<std::int64_t> size(Handle handle) = 0;

  // Cuts the file back to `length` bytes.
  virtual Result<void> cut_back(Handle handle, std::int64_t length) = 0;

  virtual Result<void> close(Handle handle) = 0;
};

// The storage of this platform, on the files of the working directory. On
// POSIX, first use also makes a file size limit fail the write (EFBIG)
// instead of killing the process with SIGXFSZ.
std::unique_ptr<LogStorage> make_system_log_storage();

}  // namespace logger
