#pragma once
// The few file operations the log needs, behind one narrow interface so that
// the log's logic holds no OS type and tests can put files anywhere.
// Every operation reports through its result: a handle or -1, a count or -1,
// a flag. None throws.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace logger {

class LogStorage {
 public:
  using Handle = std::intptr_t;
  static constexpr Handle kInvalid = -1;

  virtual ~LogStorage() = default;

  // True when an entry of that name exists and is not a directory, whatever
  // marks it carries (hidden, system, read-only); also when the system cannot
  // say, so that a log that may be there is never taken for a missing one.
  virtual bool exists(const std::string& name) = 0;

  // Opens for reading and writing, made empty: created when missing,
  // truncated when present, even while another program that shares it has
  // it open; kInvalid when the file cannot be emptied (its old contents
  // then stay as they were).
  virtual Handle create(const std::string& name) = 0;

  // Opens for atomic appends (each write lands whole at the end of the file,
  // whatever other writers do), readable so the last byte can be checked,
  // shared for reading and writing with others; a missing file is created.
  virtual Handle open_append(const std::string& name) = 0;

  // The last byte of the file (0..255), or -1 when the file is empty or
  // cannot be read.
  virtual int last_byte(Handle handle) = 0;

  // One write at the end of the file; the count written (possibly short) or -1.
  virtual std::int64_t append(Handle handle, std::string_view bytes) = 0;

  // Where the last append through this handle ended, or -1.
  virtual std::int64_t end_of_last_append(Handle handle) = 0;

  // The current size of the file, or -1.
  virtual std::int64_t size(Handle handle) = 0;

  // Cuts the file back to `length` bytes.
  virtual bool cut_back(Handle handle, std::int64_t length) = 0;

  virtual bool close(Handle handle) = 0;

  // Why the last operation that failed did, as the system said it (errno on
  // POSIX, GetLastError() on Windows), for the operator's notice; 0 when the
  // system gave no reason (a FIFO where the log should be).
  virtual std::uint32_t last_error() const { return 0; }
};

// The storage of this platform, on the files of the working directory. On
// POSIX, first use also makes a file size limit fail the write (EFBIG)
// instead of killing the process with SIGXFSZ.
std::unique_ptr<LogStorage> make_system_log_storage();

}  // namespace logger
