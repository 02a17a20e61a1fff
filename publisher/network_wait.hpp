#pragma once
// The publisher thread's one wait: for its broker connection's socket, for
// a wake-up from another thread (a record reached the log, the end was
// asked for), or for a time out. One back end per platform.

#include <cstdint>
#include <memory>

namespace publisher {

class NetworkWait {
 public:
  static constexpr std::intptr_t kNoSocket = -1;
  enum Event : unsigned { none = 0, woken = 1, readable = 2, writable = 4 };

  virtual ~NetworkWait() = default;
  // From any thread; a wake-up given while no wait runs ends the next one.
  virtual void wake() = 0;
  // Waits at most timeout_ms; the events seen (several may come together).
  // With `wakeable` false a wake-up waits for the next wait that is.
  virtual unsigned wait(std::intptr_t socket, bool want_write, bool wakeable,
                        std::uint32_t timeout_ms) = 0;
  // The socket is about to be closed: forget what was set up for it.
  virtual void forget(std::intptr_t socket) = 0;
};

std::unique_ptr<NetworkWait> make_network_wait();

}  // namespace publisher
