#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Crea_log_PM10/log_storage.hpp"

namespace logger {
namespace {

int fd_of(LogStorage::Handle handle) { return static_cast<int>(handle); }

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

  Handle create(const std::string& name) override {
    return open_retrying(name, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC);
  }

  Handle open_append(const std::string& name) override {
    return open_retrying(name, O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC);
  }

  int last_byte(Handle handle) override {
    struct stat st {};
    if (handle < 0 || fstat(fd_of(handle), &st) != 0 || st.st_size <= 0) return -1;
    unsigned char byte = 0;
    ssize_t n = 0;
    do {
      n = pread(fd_of(handle), &byte, 1, st.st_size - 1);
    } while (n < 0 && errno == EINTR);
    if (n < 0) note(errno);
    return n == 1 ? byte : -1;
  }

  std::int64_t append(Handle handle, std::string_view bytes) override {
    if (handle < 0) return -1;
    ssize_t n = 0;
    do {
      n = write(fd_of(handle), bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) note(errno);
    return n;
  }

  std::int64_t end_of_last_append(Handle handle) override {
    // O_APPEND leaves the offset right after the bytes this write put down,
    // whatever another writer added since.
    return handle < 0 ? -1 : lseek(fd_of(handle), 0, SEEK_CUR);
  }

  std::int64_t size(Handle handle) override {
    struct stat st {};
    if (handle < 0 || fstat(fd_of(handle), &st) != 0) return -1;
    return st.st_size;
  }

  bool cut_back(Handle handle, std::int64_t length) override {
    if (handle < 0 || length < 0) return false;
    int rc = 0;
    do {
      rc = ftruncate(fd_of(handle), length);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) note(errno);
    return rc == 0;
  }

  bool close(Handle handle) override { return handle >= 0 && ::close(fd_of(handle)) == 0; }

  std::uint32_t last_error() const override { return last_error_; }

 private:
  void note(int error_number) { last_error_ = static_cast<std::uint32_t>(error_number); }

  // Only a regular file is a log: a FIFO, a socket or a device in its place
  // would swallow records or hold the program. The open does not wait (a
  // FIFO without a reader would hold it); the check comes right after. The
  // flag may stay: reads and writes of a regular file never wait anyway.
  Handle open_retrying(const std::string& name, int flags) {
    int fd = -1;
    do {
      fd = open(name.c_str(), flags | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      note(errno);
      return kInvalid;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      note(0);  // opened, but no file a log can be
      ::close(fd);
      return kInvalid;
    }
    return fd;
  }

  std::uint32_t last_error_ = 0;
};

}  // namespace

std::unique_ptr<LogStorage> make_system_log_storage() {
  return std::make_unique<PosixLogStorage>();
}

}  // namespace logger
