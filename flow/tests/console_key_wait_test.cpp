/*
 * Checks what ConsoleKeyWait passes to the system wait when the keyboard has to wait for input. A
 * lambda takes the place of that wait: it questions the source it is handed, notes the answers and
 * returns at once, so no test blocks. Each test sets the fake input or the flags, calls
 * wait_for_input and compares the notes.
 */
#include "flow/console_key_wait.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "console/keyboard/keyboard.hpp"
#include "console/keyboard/keys.hpp"
#include "console/keyboard/tests/keyboard_fakes.hpp"
#include "console/lifetime/break_flag.hpp"
#include "console/lifetime/end_request.hpp"

namespace logger {
namespace {

// A console input with a handle to watch and, maybe, a held key.
class WatchedInput final : public console::FakeInputDevice {
 public:
  std::intptr_t wait_handle() override { return handle; }
  std::optional<std::uint32_t> due_in_ms() override { return due; }
  std::intptr_t handle = -1;
  std::optional<std::uint32_t> due;
};

// What the system wait was handed, seen from inside it.
struct SeenWait {
  int calls = 0;
  std::int64_t limit = 0;
  std::intptr_t handle = 0;
  std::optional<std::uint32_t> due;
  bool stop = false;
  bool take = false;
};

// The lambda holds this bench's address, so a bench must not be copied or moved; keyboard is given
// the address of wait and is declared after it.
struct Bench {
  WatchedInput input;
  console::FakeClock clock;
  console::BreakFlag flag;
  console::EndRequest end;
  SeenWait seen;
  ConsoleKeyWait wait{[this](serial::WaitSource& source, std::int64_t limit_ms) {
    ++seen.calls;
    // Each wait overwrites these answers and only the call count adds up, so a check sees the last
    // wait alone.
    seen.limit = limit_ms;
    seen.handle = source.handle();
    seen.due = source.due_in_ms();
    seen.stop = source.stop_requested();
    seen.take = source.take();
    return true;
  }};
  console::Keyboard keyboard{input, clock, flag, end, &wait};
};

TEST(ConsoleKeyWait, WatchesTheConsoleInputWithoutATimer) {
  struct Case {
    const char* what;
    std::intptr_t handle;
    std::optional<std::uint32_t> due;
    std::int64_t limit;
  };
  const Case cases[] = {
      {"a console input: no limit, no wake-up", 7, std::nullopt, -1},
      {"a held Esc: the wait is bounded by when it falls due", 7, 30u, -1},
      {"nothing to watch: the keyboard's short turn", -1, std::nullopt,
       console::Keyboard::wait_turn_ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new bench for each case keeps the expected count at 1 and carries no handle or due time
    // over.
    Bench bench;
    bench.input.handle = c.handle;
    bench.input.due = c.due;
    bench.wait.wait_for_input(bench.keyboard);
    EXPECT_EQ(bench.seen.calls, 1);
    EXPECT_EQ(bench.seen.limit, c.limit);
    EXPECT_EQ(bench.seen.handle, c.handle);
    EXPECT_EQ(bench.seen.due, c.due);
    EXPECT_FALSE(bench.seen.stop);
    // Whatever the handle brought, the keyboard's own turn reads it.
    EXPECT_TRUE(bench.seen.take);
    EXPECT_EQ(bench.clock.sleeps, 0);
  }
}

TEST(ConsoleKeyWait, ABreakOrAnEndAlreadyThereEndsTheWaitBeforeItStarts) {
  Bench bench;
  bench.input.handle = 7;
  bench.flag.raise();
  bench.wait.wait_for_input(bench.keyboard);
  EXPECT_TRUE(bench.seen.stop);
  // Looked at, not taken: the keyboard's turn hands Ctrl+Break out.
  EXPECT_EQ(bench.keyboard.read_key(true), console::keys::ctrl_break);

  // The key read above has handed the break out, so the stop seen next comes from the end request.
  bench.end.request();
  bench.wait.wait_for_input(bench.keyboard);
  EXPECT_TRUE(bench.seen.stop);
}

}  // namespace
}  // namespace logger
