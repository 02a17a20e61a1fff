#include <windows.h>

#include "clocks/system_clock.hpp"

namespace clocks {
namespace {

// CREATE_WAITABLE_TIMER_HIGH_RESOLUTION (Windows 10 1803 and later), which
// the compiler's headers may not name yet.
constexpr DWORD kHighResolutionTimer = 0x00000002;

// The system's timer ticks every 15.6 ms by default (and, from Windows 10
// 2004 on, for every process that asks for nothing finer), and Sleep lasts
// whole ticks: the pause of 20 ms after every line would last 31 and the
// rate would top out near 30 lines a second. A high-resolution waitable
// timer ends when due. Older systems refuse it: there the process asks for
// 1 ms ticks with timeBeginPeriod, from winmm, loaded only then, since winmm
// brings user32, and a console program with user32 loaded no longer gets
// the log-off and shut-down events.
void ask_for_fine_ticks() {
  static const bool asked = [] {
    using BeginPeriod = UINT(WINAPI*)(UINT);
    const HMODULE winmm = LoadLibraryW(L"winmm.dll");
    if (winmm == nullptr) return false;
    const FARPROC begin = GetProcAddress(winmm, "timeBeginPeriod");
    if (begin == nullptr) return false;
    // Kept for the process's life: the system ends the request with it.
    return reinterpret_cast<BeginPeriod>(reinterpret_cast<void*>(begin))(1) == 0;
  }();
  (void)asked;
}

// One timer per thread: a timer is waited for by one thread at a time.
class PauseTimer {
 public:
  PauseTimer()
      : timer_(CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer, TIMER_ALL_ACCESS)) {
    if (timer_ == nullptr) ask_for_fine_ticks();
  }
  ~PauseTimer() {
    if (timer_ != nullptr) CloseHandle(timer_);
  }
  PauseTimer(const PauseTimer&) = delete;
  PauseTimer& operator=(const PauseTimer&) = delete;

  void sleep(std::uint32_t ms) {
    LARGE_INTEGER due{};
    due.QuadPart = -static_cast<LONGLONG>(ms) * 10'000;  // relative, in 100 ns
    if (timer_ == nullptr || !SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE) ||
        WaitForSingleObject(timer_, INFINITE) != WAIT_OBJECT_0) {
      Sleep(ms);
    }
  }

 private:
  HANDLE timer_;
};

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

  void sleep_ms(std::uint32_t ms) override {
    thread_local PauseTimer timer;
    timer.sleep(ms);
  }

 private:
  LONGLONG ticks_per_second_ = 1;
};

}  // namespace

std::unique_ptr<values::Clock> make_system_clock() { return std::make_unique<Win32Clock>(); }

}  // namespace clocks
