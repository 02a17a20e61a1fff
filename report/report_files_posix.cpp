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

}  // namespace

OpenedLog open_log(const std::string& path) {
  OpenedLog log;
  // O_NONBLOCK: opening a FIFO nobody writes returns at once instead of
  // waiting for a writer; for a regular file it changes nothing.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    log.code = static_cast<std::uint32_t>(errno);
    log.outcome = errno == ENOENT ? LogOpenOutcome::missing : LogOpenOutcome::failed;
    return log;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    log.code = static_cast<std::uint32_t>(errno);
    close(fd);
    return log;
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    log.outcome = LogOpenOutcome::not_regular;
    return log;
  }
  // The log is read once from start to end: the kernel may read far ahead.
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  log.file = fdopen(fd, "rb");
  if (log.file == nullptr) {
    log.code = static_cast<std::uint32_t>(errno);
    close(fd);
    return log;
  }
  log.outcome = LogOpenOutcome::opened;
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

std::uint32_t replace_file(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : static_cast<std::uint32_t>(errno);
}

std::uint32_t last_system_error() { return static_cast<std::uint32_t>(errno); }

}  // namespace report
