/*
 * Writes the records to a new file and syncs it before its path is returned. The log's directory
 * is tried first, then TMPDIR, or /tmp when that is unset or empty. A failed attempt unlinks its
 * own file before the next.
 */
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "io/write_all_posix.hpp"
#include "log/rescue.hpp"

namespace logger {
namespace {

std::string absolute(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  char cwd[PATH_MAX];
  // The file is already written here, so a relative path is returned rather than none.
  if (::getcwd(cwd, sizeof cwd) == nullptr) return path;
  return std::string(cwd) + "/" + path;
}

// A new regular file only: an existing name, a link planted in its place
// or a FIFO is refused, never written through.
std::optional<std::string> write_new(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return std::nullopt;
  const bool written = io::write_all(fd, bytes) && ::fsync(fd) == 0;
  // close comes first in the test so that the descriptor is released even after a failed write.
  if (::close(fd) != 0 || !written) {
    ::unlink(path.c_str());
    return std::nullopt;
  }
  return absolute(path);
}

}  // namespace

std::optional<std::string> write_rescue_file(const std::string& directory, const std::string& name,
                                             std::string_view bytes) {
  if (auto path = write_new(directory.empty() ? name : directory + "/" + name, bytes)) return path;
  const char* tmp = std::getenv("TMPDIR");
  const std::string temporary = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  return write_new(temporary + "/" + name, bytes);
}

std::uint64_t current_process_id() { return static_cast<std::uint64_t>(::getpid()); }

}  // namespace logger
