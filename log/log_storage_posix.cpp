#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "log/log_storage.hpp"

namespace logger {
namespace {

int fd_of(LogStorage::Handle handle) { return static_cast<int>(handle); }

// The failure the last call left in errno; `what` the file when known.
errors::SystemError failure(const std::string& what = {}) {
  return errors::SystemError{what, static_cast<std::uint32_t>(errno)};
}
// An operation asked of no handle: the system was never called.
errors::SystemError no_handle() { return errors::SystemError{}; }

class PosixLogStorage final : public LogStorage {
 public:
  PosixLogStorage() {
    // A write past RLIMIT_FSIZE must come back as EFBIG, so that the record
    // is kept and the operator told, rather than the whole logger killed.
    signal(SIGXFSZ, SIG_IGN);
  }

  bool exists(const std::string& name) override {
    struct stat st {};
    if (stat(name.c_str(), &st) == 0) return !S_ISDIR(st.st_mode);
    return errno != ENOENT && errno != ENOTDIR;  // unsure: never taken for missing
  }

  Result<Handle> create(const std::string& name) override {
    return open_retrying(name, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC);
  }

  Result<Handle> open_append(const std::string& name) override {
    return open_retrying(name, O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC);
  }

  Result<int> last_byte(Handle handle) override {
    const Result<std::int64_t> length = size(handle);
    if (!length) return length.error();
    if (*length <= 0) return -1;
    unsigned char byte = 0;
    ssize_t n = 0;
    do {
      n = pread(fd_of(handle), &byte, 1, *length - 1);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return failure();
    return n == 1 ? byte : -1;
  }

  Result<std::int64_t> append(Handle handle, std::string_view bytes) override {
    if (handle < 0) return no_handle();
    ssize_t n = 0;
    do {
      n = write(fd_of(handle), bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) return failure();
    return std::int64_t{n};
  }

  Result<std::int64_t> end_of_last_append(Handle handle) override {
    if (handle < 0) return no_handle();
    // O_APPEND leaves the offset right after the bytes this write put down,
    // whatever another writer added since.
    const off_t at = lseek(fd_of(handle), 0, SEEK_CUR);
    if (at < 0) return failure();
    return std::int64_t{at};
  }

  Result<std::int64_t> size(Handle handle) override {
    if (handle < 0) return no_handle();
    struct stat st {};
    if (fstat(fd_of(handle), &st) != 0) return failure();
    return std::int64_t{st.st_size};
  }

  Result<void> cut_back(Handle handle, std::int64_t length) override {
    if (handle < 0 || length < 0) return no_handle();
    int rc = 0;
    do {
      rc = ftruncate(fd_of(handle), length);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) return failure();
    return {};
  }

  Result<void> close(Handle handle) override {
    if (handle < 0) return no_handle();
    if (::close(fd_of(handle)) != 0) return failure();
    return {};
  }

 private:
  // Only a regular file is a log: a FIFO, a socket or a device in its place
  // would swallow records or hold the program. The open does not wait (a
  // FIFO without a reader would hold it); the check comes right after. The
  // flag may stay: reads and writes of a regular file never wait anyway.
  Result<Handle> open_retrying(const std::string& name, int flags) {
    int fd = -1;
    do {
      fd = open(name.c_str(), flags | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return failure(name);
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return errors::SystemError{name, 0};  // opened, but no file a log can be
    }
    return Handle{fd};
  }
};

}  // namespace

std::unique_ptr<LogStorage> make_system_log_storage() {
  return std::make_unique<PosixLogStorage>();
}

}  // namespace logger
