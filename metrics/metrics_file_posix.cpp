#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "metrics/metrics_file.hpp"

namespace metrics {
namespace {

errors::SystemError failure(const std::string& what) {
  return errors::SystemError{what, static_cast<std::uint32_t>(errno)};
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::optional<errors::SystemError> replace_file(const std::string& path, std::string_view bytes) {
  const std::string temporary = temporary_name(path, static_cast<unsigned long>(::getpid()));
  // Readable by the collector, which often runs as a user of its own.
  const int fd =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return failure(temporary);
  if (!write_all(fd, bytes)) {
    const errors::SystemError error = failure(temporary);
    ::close(fd);
    ::unlink(temporary.c_str());
    return error;
  }
  if (::close(fd) != 0) {
    const errors::SystemError error = failure(temporary);
    ::unlink(temporary.c_str());
    return error;
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const errors::SystemError error = failure(path);
    ::unlink(temporary.c_str());
    return error;
  }
  return std::nullopt;
}

}  // namespace metrics
