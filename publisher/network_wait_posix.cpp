#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "publisher/network_wait.hpp"

namespace publisher {
namespace {

// An eventfd the wait watches: a wake-up is a count added to it, and one
// read empties it whatever the number. The counter is written only while a
// wait a wake-up ends is running, and once per wake-up not yet taken
// (`pending_`): a record logged while the publisher is busy, or gathering,
// costs the acquisition no system call. No wake-up is lost: the waker sets
// `pending_` before it looks at `waiting_`, the wait sets `waiting_` before
// it looks at `pending_` (both sequentially consistent), so at least one of
// them sees the other's.
class PosixNetworkWait final : public NetworkWait {
 public:
  PosixNetworkWait() : counter_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~PosixNetworkWait() override {
    if (counter_ >= 0) ::close(counter_);
  }
  void wake() override {
    if (pending_.exchange(true)) return;  // told before, and not yet taken
    if (!waiting_.load()) return;         // the next wait sees `pending_` as it starts
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(counter_, &one, sizeof one);
  }
  unsigned wait(std::intptr_t socket, bool want_write, bool wakeable,
                std::uint32_t timeout_ms) override {
    pollfd fds[2] = {{counter_, POLLIN, 0}, {static_cast<int>(socket), POLLIN, 0}};
    if (wakeable) {
      waiting_.store(true);
      // A wake-up given before: this wait only tells the socket's state.
      if (pending_.load()) timeout_ms = 0;
    } else {
      fds[0].fd = -1;  // poll passes over a negative descriptor
    }
    if (want_write) fds[1].events |= POLLOUT;
    const nfds_t count = socket == kNoSocket ? 1 : 2;
    const int ready = ::poll(fds, count, static_cast<int>(timeout_ms));
    unsigned events = none;
    // After a wait that is not wakeable, a wake-up given meanwhile stays
    // pending for the next wait that is.
    if (wakeable) {
      waiting_.store(false);
      // Emptied whenever it holds a count, also one a waker wrote as this
      // wait ended (it would otherwise end the next wait early for nothing).
      if (ready > 0 && (fds[0].revents & POLLIN)) {
        std::uint64_t value = 0;
        [[maybe_unused]] const ssize_t n = ::read(counter_, &value, sizeof value);
      }
      if (pending_.exchange(false)) events |= woken;
    }
    if (ready > 0 && count == 2) {
      // A closed or failed connection reads as the end of the stream: the
      // library's read then tells what happened.
      if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) events |= readable;
      if (fds[1].revents & POLLOUT) events |= writable;
    }
    return events;
  }
  void forget(std::intptr_t) override {}

 private:
  int counter_;
  std::atomic<bool> pending_{false};
  std::atomic<bool> waiting_{false};
};

}  // namespace

std::unique_ptr<NetworkWait> make_network_wait() { return std::make_unique<PosixNetworkWait>(); }

}  // namespace publisher
