#include "clocks/fine_timer_win32.hpp"

namespace clocks {
namespace {

// CREATE_WAITABLE_TIMER_HIGH_RESOLUTION (Windows 10 1803 and later), which
// the compiler's headers may not name yet.
constexpr DWORD kHighResolutionTimer = 0x00000002;

// Older systems refuse the high-resolution timer: there the process asks for
// 1 ms ticks with timeBeginPeriod, from winmm, loaded only then, since winmm
// brings user32, and a console program with user32 loaded no longer gets the
// log-off and shut-down events.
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

}  // namespace

FineTimer::FineTimer()
    : timer_(CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer, TIMER_ALL_ACCESS)) {
  if (timer_ == nullptr) ask_for_fine_ticks();
}

FineTimer::~FineTimer() {
  if (timer_ != nullptr) CloseHandle(timer_);
}

HANDLE FineTimer::arm(std::uint32_t ms) {
  if (timer_ == nullptr) return nullptr;
  LARGE_INTEGER due{};
  due.QuadPart = -static_cast<LONGLONG>(ms) * 10'000;  // relative, in 100 ns
  return SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE) ? timer_ : nullptr;
}

}  // namespace clocks
