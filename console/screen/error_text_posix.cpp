#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "console/screen/error_text.hpp"

namespace console {

namespace {

constexpr int kTerminalWaitMs = 1000;

void write_to(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// A terminal that stopped taking output (a stalled connection) must not
// hold the end for ever: the text goes through a descriptor of its own
// that never blocks, given at most a couple of seconds. False when no such
// descriptor could be had.
bool write_to_terminal(int fd, std::string_view text) {
  const int own = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(),
                         O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (own < 0) return false;
  int waited_ms = 0;
  while (!text.empty()) {
    const ssize_t n = ::write(own, text.data(), text.size());
    if (n > 0) {
      text.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || waited_ms >= kTerminalWaitMs) break;
    pollfd writable{own, POLLOUT, 0};
    constexpr int kTurnMs = 100;
    (void)::poll(&writable, 1, kTurnMs);
    waited_ms += kTurnMs;
  }
  ::close(own);
  return true;
}

void write_to_stream(std::FILE* stream, int fd, std::string_view text) {
  std::fflush(stream);
  if (::isatty(fd) && write_to_terminal(fd, text)) return;
  write_to(stream, text);
}

}  // namespace

void write_error_text(std::string_view text) { write_to_stream(stderr, STDERR_FILENO, text); }

void write_output_text(std::string_view text) { write_to_stream(stdout, STDOUT_FILENO, text); }

}  // namespace console
