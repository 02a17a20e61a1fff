#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>

#include "publisher/network_wait.hpp"

namespace publisher {
namespace {

// A pipe to itself: the wake-up is a byte written. At most one byte waits
// in it (`pending_`), so that one read empties it whatever the number of
// wake-ups a burst of records gave.
class PosixNetworkWait final : public NetworkWait {
 public:
  PosixNetworkWait() {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) pipe_[0] = pipe_[1] = -1;
  }
  ~PosixNetworkWait() override {
    for (const int fd : pipe_) {
      if (fd >= 0) ::close(fd);
    }
  }
  void wake() override {
    if (pending_.exchange(true)) return;  // the byte written before is still unread
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(pipe_[1], &byte, 1);
  }
  unsigned wait(std::intptr_t socket, bool want_write, bool wakeable,
                std::uint32_t timeout_ms) override {
    pollfd fds[2] = {{pipe_[0], POLLIN, 0}, {static_cast<int>(socket), POLLIN, 0}};
    if (!wakeable) fds[0].fd = -1;  // poll passes over a negative descriptor
    if (want_write) fds[1].events |= POLLOUT;
    const nfds_t count = socket == kNoSocket ? 1 : 2;
    const int ready = ::poll(fds, count, static_cast<int>(timeout_ms));
    if (ready <= 0) return none;
    unsigned events = none;
    if (fds[0].revents & POLLIN) {
      // Cleared after the read: a wake-up given before the clearing writes
      // nothing, and needs nothing, as the caller acts on this one after the
      // wait returns; one given after writes the byte the next wait sees.
      char byte = 0;
      [[maybe_unused]] const ssize_t n = ::read(pipe_[0], &byte, 1);
      pending_.store(false);
      events |= woken;
    }
    if (count == 2) {
      // A closed or failed connection reads as the end of the stream: the
      // library's read then tells what happened.
      if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) events |= readable;
      if (fds[1].revents & POLLOUT) events |= writable;
    }
    return events;
  }
  void forget(std::intptr_t) override {}

 private:
  int pipe_[2] = {-1, -1};
  std::atomic<bool> pending_{false};
};

}  // namespace

std::unique_ptr<NetworkWait> make_network_wait() { return std::make_unique<PosixNetworkWait>(); }

}  // namespace publisher
