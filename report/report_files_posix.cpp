#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "report/report_files.hpp"

namespace report {
namespace {

FileIdentity identity_from(const struct stat& st) {
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

errors::SystemError failure_of(const std::string& path, int error_number) {
  return errors::SystemError{path, static_cast<std::uint32_t>(error_number)};
}

}  // namespace

errors::Result<OpenedLog> open_log(const std::string& path) {
  OpenedLog log;
  // O_NONBLOCK: opening a FIFO nobody writes returns at once instead of
  // waiting for a writer; for a regular file it changes nothing.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return failure_of(path, errno);
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    const int error_number = errno;
    close(fd);
    return failure_of(path, error_number);
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return not_regular_file(path);
  }
  // The log is read once from start to end: the kernel may read far ahead.
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  log.file = fdopen(fd, "rb");
  if (log.file == nullptr) {
    const int error_number = errno;
    close(fd);
    return failure_of(path, error_number);
  }
  log.identity = identity_from(st);
  log.size = static_cast<std::uint64_t>(st.st_size);
  return log;
}

std::optional<FileIdentity> identity_of(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return identity_from(st);
}

std::FILE* open_for_writing(const std::string& path) { return std::fopen(path.c_str(), "wb"); }

void remove_file(const std::string& path) { (void)std::remove(path.c_str()); }

errors::Result<void> replace_file(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return failure_of(to, errno);
  return {};
}

std::uint32_t last_system_error() { return static_cast<std::uint32_t>(errno); }

}  // namespace report
