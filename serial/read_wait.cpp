#include "serial/read_wait.hpp"

#include <algorithm>

namespace serial {
namespace {

bool has(ReadinessWait::Ready ready, ReadinessWait::Ready part) {
  return (static_cast<unsigned>(ready) & static_cast<unsigned>(part)) != 0;
}

WaitEnd wait_turns(ReadinessWait& system, WaitSource& source, std::int64_t limit_ms,
                   std::int64_t longest_ms) {
  using Ready = ReadinessWait::Ready;
  const std::int64_t start = system.now_ms();
  // The first turn begins at `start`: its bound is the whole limit, without
  // a second look at the clock. Only later turns count what has passed.
  bool first_turn = true;
  for (;;) {
    if (source.stop_requested()) return WaitEnd::stopped;
    std::int64_t timeout = -1;  // no bound
    bool limit_bound = false;   // the limit, not the source, bounds this turn
    if (limit_ms >= 0) {
      // Two whole-millisecond readings can differ by one more than the time
      // between them: one is counted less, so that a limit is never cut
      // short (the pause after a line is at least its 20 ms).
      const std::int64_t passed =
          first_turn ? 0 : std::max<std::int64_t>(system.now_ms() - start - 1, 0);
      timeout = std::max<std::int64_t>(limit_ms - passed, 0);
      limit_bound = true;
    }
    first_turn = false;
    const std::optional<std::uint32_t> due = source.due_in_ms();
    if (due && (timeout < 0 || *due < timeout)) {
      timeout = *due;
      limit_bound = false;
    }
    if (longest_ms >= 0 && (timeout < 0 || longest_ms < timeout)) {
      timeout = longest_ms;
      limit_bound = false;
    }
    // Asked every turn: a source that went away (a hung-up terminal) is no
    // longer watched, or its readiness would end every turn at once.
    const Ready ready = system.wait(source.handle(), timeout);
    // The source first: a key acts before the bytes behind it.
    const bool look = ready == Ready::interrupted || has(ready, Ready::source) ||
                      (ready == Ready::none && due && *due <= timeout);
    if (look && source.take()) return WaitEnd::stopped;
    if (has(ready, Ready::port)) return WaitEnd::port;
    if (ready == Ready::none && limit_bound) return WaitEnd::limit;
  }
}

}  // namespace

WaitEnd wait_for_port(ReadinessWait& system, WaitSource& source, std::int64_t limit_ms,
                      std::int64_t longest_ms) {
  const WaitEnd end = wait_turns(system, source, limit_ms, longest_ms);
  if (end == WaitEnd::port) source.port_ready();
  source.waited();
  return end;
}

}  // namespace serial
