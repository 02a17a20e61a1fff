#include "console/keyboard/input_device_posix.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace console {

TerminalInputDevice::TerminalInputDevice(int fd, values::Clock& clock, std::size_t cooked_bytes,
                                         std::function<void()> on_lost,
                                         std::function<bool()> attend)
    : fd_(fd),
      clock_(clock),
      cooked_bytes_(cooked_bytes),
      on_lost_(std::move(on_lost)),
      attend_(std::move(attend)) {}

void TerminalInputDevice::lose() {
  fd_ = -1;
  if (on_lost_) on_lost_();
}

// A read failing with EIO is a hung-up terminal, unless the program is a
// background job that may not read it now.
bool TerminalInputDevice::hung_up(int fd) {
  const pid_t foreground = ::tcgetpgrp(fd);
  return foreground < 0 || foreground == ::getpgrp();
}

void TerminalInputDevice::read_waiting_bytes() {
  away_ = attend_ && !attend_();
  const int fd = fd_;
  if (fd < 0 || away_) return;
  char buffer[256];
  std::string bytes;
  // Everything that is waiting now, so that a sequence sent in one burst is
  // decoded in one go; bounded, so that a flood cannot hold the program.
  for (int i = 0; i < 16; ++i) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) break;
    const bool hang_up = (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    if ((p.revents & POLLIN) == 0) {
      if (hang_up) lose();  // the window closed, the connection dropped
      break;
    }
    // What was typed before a hang-up is still read; then the read fails.
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      if (n < 0 && errno == EIO && !hang_up && !hung_up(fd)) break;  // a background job
      lose();
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  // Keys typed before set-up went through the terminal's line editing,
  // which turned Enter (CR) into LF; give them back their Enter.
  const std::size_t cooked = cooked_bytes_;
  for (std::size_t i = 0; i < bytes.size() && bytes_read_ + i < cooked; ++i) {
    if (bytes[i] == '\n') bytes[i] = '\r';
  }
  bytes_read_ += bytes.size();
  const std::uint32_t now = clock_.milliseconds();
  if (bytes.empty()) {
    decoder_.idle(now, decoded_);
  } else {
    decoder_.feed(bytes, now, decoded_);
  }
}

std::optional<InputEvent> TerminalInputDevice::next_event() {
  if (next_ == decoded_.size()) {
    decoded_.clear();
    next_ = 0;
    read_waiting_bytes();
    if (decoded_.empty()) return std::nullopt;
  }
  return decoded_[next_++];
}

std::optional<std::uint32_t> TerminalInputDevice::due_in_ms() {
  if (next_ < decoded_.size()) return 0;
  if (!decoder_.holding()) return std::nullopt;  // nothing waits on time: no look at the clock
  return decoder_.due_in_ms(clock_.milliseconds());
}

std::unique_ptr<InputDevice> make_console_input_device(Terminal& terminal, values::Clock& clock) {
  return std::make_unique<TerminalInputDevice>(
      static_cast<int>(terminal.input_handle()), clock, terminal.cooked_bytes(),
      [&terminal] { terminal.lost(); }, [&terminal] { return terminal.attend(); });
}

}  // namespace console
