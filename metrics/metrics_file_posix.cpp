#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "io/write_all_posix.hpp"
#include "metrics/metrics_file.hpp"

namespace metrics {
namespace {

errors::SystemError failure(const std::string& what) {
  return errors::SystemError{what, static_cast<std::uint32_t>(errno)};
}

}  // namespace

std::optional<errors::SystemError> replace_file(const std::string& path, std::string_view bytes) {
  const std::string temporary = temporary_name(path, static_cast<unsigned long>(::getpid()));
  const int fd =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return failure(temporary);
  // Readable by everyone whatever the umask (a service's 0027 would leave it
  // 0640): the collector runs as a user of its own, and the file holds
  // nothing secret.
  if (::fchmod(fd, 0644) != 0) {
    const errors::SystemError error = failure(temporary);
    ::close(fd);
    ::unlink(temporary.c_str());
    return error;
  }
  if (!io::write_all(fd, bytes)) {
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
