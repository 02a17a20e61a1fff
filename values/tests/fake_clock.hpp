#pragma once
// A clock that only moves when told to: sleeping advances its millisecond
// count, and its local time is whatever the test sets.

#include <cstdint>
#include <vector>

#include "values/clock.hpp"

namespace values_test {

class FakeClock final : public values::Clock {
 public:
  values::CivilTime local_now() override {
    ++local_reads;
    return local;
  }
  std::uint32_t milliseconds() override { return ms; }
  void sleep_ms(std::uint32_t amount) override {
    sleeps.push_back(amount);
    ms += amount;  // wraps like the real 32-bit count
    if (on_sleep) on_sleep();
  }

  values::CivilTime local{};
  int local_reads = 0;
  std::uint32_t ms = 0;
  std::vector<std::uint32_t> sleeps;
  void (*on_sleep)() = nullptr;
};

}  // namespace values_test
