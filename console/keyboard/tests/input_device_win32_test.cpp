// The Windows console input when the console goes away: no longer watched
// (a handle signalled for ever would turn every wait into a spin), and the
// terminal told once, so that the program ends with its records written.

#include "console/keyboard/input_device_win32.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "clocks/system_clock.hpp"
#include "console/keyboard/input_device.hpp"
#include "values/clock.hpp"

namespace console {
namespace {

class GoneTerminal final : public Terminal {
 public:
  explicit GoneTerminal(HANDLE input) : input_(input) {}
  Console& console() override { std::abort(); }  // the input never asks for it
  std::intptr_t input_handle() const override { return reinterpret_cast<std::intptr_t>(input_); }
  void restore() override {}
  void lost() override { ++losses; }
  int losses = 0;

 private:
  HANDLE input_;
};

TEST(Win32ConsoleInput, AConsoleThatWentAwayIsNoLongerWatchedAndTheTerminalIsToldOnce) {
  const HANDLE gone = CreateEventW(nullptr, TRUE, TRUE, nullptr);  // signalled, as a dead console's
  ASSERT_NE(gone, nullptr);
  GoneTerminal terminal(gone);
  const auto clock = clocks::make_system_clock();
  const auto input = make_console_input_device(terminal, *clock);
  EXPECT_EQ(input->wait_handle(), reinterpret_cast<std::intptr_t>(gone));
  CloseHandle(gone);  // as FreeConsole closes it
  EXPECT_EQ(input->next_event(), std::nullopt);
  EXPECT_EQ(terminal.losses, 1);
  EXPECT_EQ(input->wait_handle(), -1);
  EXPECT_EQ(input->next_event(), std::nullopt);
  EXPECT_EQ(terminal.losses, 1);
}

TEST(Win32ConsoleInput, OnlyErrorsOfAConsoleGoneForGoodCount) {
  for (const DWORD gone :
       {DWORD{ERROR_INVALID_HANDLE}, DWORD{ERROR_BROKEN_PIPE}, DWORD{ERROR_PIPE_NOT_CONNECTED}}) {
    EXPECT_TRUE(win32::console_input_gone(gone)) << gone;
  }
  for (const DWORD passing :
       {DWORD{ERROR_NOT_ENOUGH_MEMORY}, DWORD{ERROR_ACCESS_DENIED}, DWORD{0}}) {
    EXPECT_FALSE(win32::console_input_gone(passing)) << passing;
  }
}

}  // namespace
}  // namespace console
