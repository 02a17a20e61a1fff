#include <poll.h>
#include <time.h>

#include <cerrno>

#include "clocks/system_clock.hpp"
#include "signals/program_signals_posix.hpp"

namespace clocks {
namespace {

class PosixClock final : public values::Clock {
 public:
  values::CivilTime local_now() override {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return values::CivilTime{local.tm_year + 1900,
                             local.tm_mon + 1,
                             local.tm_mday,
                             local.tm_hour,
                             local.tm_min,
                             local.tm_sec,
                             static_cast<int>(now.tv_nsec / 1000000)};
  }

  std::uint32_t milliseconds() override {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                    static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
  }

  // The program's handled signals act here as in every wait: the wait
  // lets them through. A signal's handler only sets a flag, which the
  // caller reads after the yield; so the yield is not cut short.
  void sleep_ms(std::uint32_t ms) override {
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    timespec due{};
    clock_gettime(CLOCK_MONOTONIC, &due);
    add(due, left);
    // The clock is read again only after a signal cut the wait short.
    while (ppoll(nullptr, 0, &left, signals::wait_mask()) < 0 && errno == EINTR) {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      left = due;
      subtract(left, now);
      if (left.tv_sec < 0) return;
    }
  }

 private:
  static void add(timespec& a, const timespec& b) {
    a.tv_sec += b.tv_sec;
    a.tv_nsec += b.tv_nsec;
    if (a.tv_nsec >= 1000000000L) {
      a.tv_nsec -= 1000000000L;
      ++a.tv_sec;
    }
  }
  static void subtract(timespec& a, const timespec& b) {
    a.tv_sec -= b.tv_sec;
    a.tv_nsec -= b.tv_nsec;
    if (a.tv_nsec < 0) {
      a.tv_nsec += 1000000000L;
      --a.tv_sec;
    }
  }
};

}  // namespace

std::unique_ptr<values::Clock> make_system_clock() { return std::make_unique<PosixClock>(); }

}  // namespace clocks
