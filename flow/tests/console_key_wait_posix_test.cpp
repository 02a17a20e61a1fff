#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "console/answers/line_input.hpp"
#include "console/keyboard/keyboard.hpp"
#include "console/keyboard/tests/keyboard_fakes.hpp"
#include "console/lifetime/break_flag.hpp"
#include "console/lifetime/call_levels.hpp"
#include "console/lifetime/end_request.hpp"
#include "console/screen/console.hpp"
#include "console/screen/tests/screen_fake_device.hpp"
#include "flow/console_key_wait.hpp"

namespace logger {
namespace {

// Keys typed into a pipe, one byte a key: the console input as the system
// wait sees it.
class PipeInput final : public console::InputDevice {
 public:
  PipeInput() {
    EXPECT_EQ(::pipe(fds_), 0);
    ::fcntl(fds_[0], F_SETFL, ::fcntl(fds_[0], F_GETFL) | O_NONBLOCK);
  }
  ~PipeInput() override {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  std::optional<console::InputEvent> next_event() override {
    unsigned char byte = 0;
    if (::read(fds_[0], &byte, 1) != 1) return std::nullopt;
    return console::InputEvent::of_key(byte);
  }
  std::intptr_t wait_handle() override { return fds_[0]; }
  void type(const std::string& keys) {
    for (const char key : keys) EXPECT_EQ(::write(fds_[1], &key, 1), 1);
  }

 private:
  int fds_[2] = {-1, -1};
};

// A question answered by keys typed from another thread, over the real
// system wait: it sleeps until a key comes, so it waits at most once a key
// (plus the first look), and never sleeps by the clock.
TEST(ConsoleKeyWaitPosix, AQuestionSleepsUntilAKeyComes) {
  PipeInput input;
  console::FakeClock clock;
  console::BreakFlag flag;
  console::EndRequest end;
  console::CallLevels levels;
  int waits = 0;
  ConsoleKeyWait wait{[&waits](serial::WaitSource& source, std::int64_t limit_ms) {
    ++waits;
    return serial::wait_for_source(source, limit_ms);
  }};
  console::Keyboard keyboard{input, clock, flag, end, &wait};
  console::FakeScreenDevice screen_device{25, 80};
  console::Console console(screen_device, console::Screen(25, 80));

  const std::string typed = "42\r";
  std::thread typist([&] { input.type(typed); });
  const std::string answer = console::line_input("? ", console, keyboard, end, levels);
  typist.join();

  EXPECT_EQ(answer, "42");
  EXPECT_LE(waits, static_cast<int>(typed.size()) + 1);
  EXPECT_EQ(clock.sleeps, 0);
}

}  // namespace
}  // namespace logger
