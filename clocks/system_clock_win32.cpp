#include <windows.h>

#include "clocks/fine_timer_win32.hpp"
#include "clocks/system_clock.hpp"

namespace clocks {
namespace {

// Only kernel32: a console program that loads user32 (winmm's timeGetTime
// would) no longer gets the console's log-off and shutdown events, and so
// could not write its kept records before the session ends.
class Win32Clock final : public values::Clock {
 public:
  Win32Clock() {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);  // never fails on Windows XP and later
    ticks_per_second_ = frequency.QuadPart > 0 ? frequency.QuadPart : 1;
  }

  values::CivilTime local_now() override {
    SYSTEMTIME st{};
    GetLocalTime(&st);
    return values::CivilTime{st.wYear,   st.wMonth,  st.wDay,         st.wHour,
                             st.wMinute, st.wSecond, st.wMilliseconds};
  }

  std::uint32_t milliseconds() override {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    const auto ticks = static_cast<std::uint64_t>(now.QuadPart);
    const auto rate = static_cast<std::uint64_t>(ticks_per_second_);
    // Whole seconds and the rest apart, so that the product cannot overflow.
    return static_cast<std::uint32_t>(ticks / rate * 1000u + ticks % rate * 1000u / rate);
  }

  // Ends when due, not on the system's next tick (fine_timer_win32.hpp).
  void sleep_ms(std::uint32_t ms) override {
    thread_local FineTimer timer;
    const HANDLE due = timer.arm(ms);
    if (due == nullptr || WaitForSingleObject(due, INFINITE) != WAIT_OBJECT_0) Sleep(ms);
  }

 private:
  LONGLONG ticks_per_second_ = 1;
};

}  // namespace

std::unique_ptr<values::Clock> make_system_clock() { return std::make_unique<Win32Clock>(); }

}  // namespace clocks
