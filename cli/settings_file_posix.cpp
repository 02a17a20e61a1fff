#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "cli/settings_file.hpp"
#include "errors/system_error.hpp"

namespace logger {
namespace {

std::string reason(int code) {
  std::string text = errors::reason_text(static_cast<std::uint32_t>(code));
  return text.empty() ? "motivo sconosciuto" : text;
}

}  // namespace

SettingsFileRead read_settings_file(const std::string& path, std::size_t max) {
  SettingsFileRead result;
  // O_NONBLOCK: opening a FIFO for reading would wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    result.problem = reason(errno);
    return result;
  }
  struct stat facts {};
  if (::fstat(fd, &facts) != 0) {
    result.problem = reason(errno);
  } else if (!S_ISREG(facts.st_mode)) {
    result.problem = "non e' un file regolare";
  } else {
    result.bytes.resize(max);
    std::size_t got = 0;
    while (got < max) {
      const ssize_t n = ::read(fd, result.bytes.data() + got, max - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        result.problem = reason(errno);
        break;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    result.bytes.resize(result.problem.empty() ? got : 0);
  }
  ::close(fd);
  return result;
}

}  // namespace logger
