/*
 * Implements Clock on Windows calls, each method passing straight through to one of them.
 */
#include <windows.h>
// mmsystem.h needs the types of windows.h.
#include <mmsystem.h>

#include "values/clock.hpp"

namespace values {
namespace {

class Win32Clock final : public Clock {
 public:
  CivilTime local_now() override {
    SYSTEMTIME st{};
    GetLocalTime(&st);
    return CivilTime{st.wYear,   st.wMonth,  st.wDay,         st.wHour,
                     st.wMinute, st.wSecond, st.wMilliseconds};
  }

  // Counts from system start and wraps to 0 after 2^32 ms, about 49.7 days, so compare readings by
  // unsigned subtraction.
  std::uint32_t milliseconds() override { return timeGetTime(); }

  void sleep_ms(std::uint32_t ms) override { Sleep(ms); }
};

}  // namespace

std::unique_ptr<Clock> make_system_clock() { return std::make_unique<Win32Clock>(); }

}  // namespace values
