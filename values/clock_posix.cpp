/*
 * Implements Clock on POSIX calls. Dates come from the settable real-time clock, elapsed
 * milliseconds from the monotonic one, so setting the date does not make the count jump.
 */
#include <time.h>

#include <cerrno>

#include "values/clock.hpp"

namespace values {
namespace {

class PosixClock final : public Clock {
 public:
  CivilTime local_now() override {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return CivilTime{local.tm_year + 1900,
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
    // Computed in 64 bits, then cut to the low 32, so the count wraps after 2^32 ms, about 49.7
    // days.
    const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                    static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
  }

  void sleep_ms(std::uint32_t ms) override {
    // 1500 ms becomes 1 s and 500000000 ns; nanosleep refuses a nanosecond part of a full second.
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // A signal that only sets a flag must not cut the yield short.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
  }
};

}  // namespace

std::unique_ptr<Clock> make_system_clock() { return std::make_unique<PosixClock>(); }

}  // namespace values
