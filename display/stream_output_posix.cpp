#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "display/stream_output.hpp"

namespace logger {
namespace {

// Whether fd takes bytes now: a pipe or socket with room, a file, a terminal
// that is not stopped.
bool ready_for_writing(int fd) {
  pollfd watch{fd, POLLOUT, 0};
  int ready = 0;
  do {
    ready = poll(&watch, 1, 0);
  } while (ready < 0 && errno == EINTR);
  return ready == 1 && (watch.revents & POLLOUT) != 0 &&
         (watch.revents & (POLLERR | POLLNVAL)) == 0;
}

}  // namespace

bool write_line(Stream stream, std::string_view line) {
  const int fd = stream == Stream::output ? STDOUT_FILENO : STDERR_FILENO;
  // One buffer per stream, kept from line to line: one write per line, which
  // a pipe keeps whole up to PIPE_BUF bytes.
  static std::string buffers[2];
  std::string& bytes = buffers[stream == Stream::output ? 0 : 1];
  bytes.assign(line);
  bytes += '\n';
  std::string_view rest = bytes;
  while (!rest.empty()) {
    // POLLOUT promises room for at least a pipe's page, so a line of the
    // program's never waits once the poll said yes.
    if (!ready_for_writing(fd)) return false;
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;  // closed, or gone (EPIPE: SIGPIPE is ignored)
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Every line is written, or dropped, at once.
void settle_lines(std::uint32_t) {}

}  // namespace logger
