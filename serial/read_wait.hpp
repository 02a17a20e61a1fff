#pragma once
// The waits on the port and the keys: the wait of a read that watches a
// WaitSource beside the port, portable, over one system wait per turn
// (ReadinessWait) that each back end gives, and the wait for the source
// alone. The source is looked at first, so that a key acts before more bytes.

#include <cstdint>

#include "serial/wait_source.hpp"

namespace serial {

// One system wait on the port and the source's handle.
class ReadinessWait {
 public:
  enum class Ready : std::uint8_t {
    none = 0,         // timeout_ms passed
    port = 1,         // the port has bytes (or hung up: the read tells)
    source = 2,       // the source's handle is ready
    both = 3,         // port and source
    interrupted = 4,  // a signal ended the wait
  };
  virtual ~ReadinessWait() = default;
  // Waits at most timeout_ms (0: only looks).
  virtual Ready wait(std::intptr_t source_handle, std::int64_t timeout_ms) = 0;
  // A monotonic millisecond count.
  virtual std::int64_t now_ms() = 0;
};

enum class WaitEnd : std::uint8_t {
  port,     // read now: it returns at once
  limit,    // limit_ms passed with the port silent
  stopped,  // the source ended the wait
};

// Waits until the port is ready, limit_ms passed (negative: no limit) or the
// source ends the wait. No single system wait is longer than longest_ms
// (negative: no bound), for platforms where an end request from another
// thread cannot wake a wait.
WaitEnd wait_for_port(ReadinessWait& system, WaitSource& source, std::int64_t limit_ms,
                      std::int64_t longest_ms = -1);

// Waits up to limit_ms for source alone, as a watching read waits beside a
// port (for the pauses while the port is away), over this platform's system
// wait (device_posix.cpp, device_win32.cpp). False: source ended it.
bool wait_for_source(WaitSource& source, std::int64_t limit_ms);

}  // namespace serial
