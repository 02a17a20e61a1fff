#pragma once
// A clock that moves only when the code under test waits (or the fake serial
// line lets time pass), so that reader tests need no real sleeps.

#include <cstdint>
#include <vector>

#include "values/clock.hpp"

namespace logger::testing {

class FakeClock final : public values::Clock {
 public:
  // Starts close to the 32-bit wrap, so that every test crosses it.
  explicit FakeClock(std::uint32_t start = 0xFFFFF000u) : now_(start) {}

  values::CivilTime local_now() override { return {}; }
  std::uint32_t milliseconds() override { return now_; }
  void sleep_ms(std::uint32_t ms) override {
    sleeps.push_back(ms);
    advance(ms);
  }

  void advance(std::uint32_t ms) {
    now_ += ms;
    elapsed += ms;
  }

  std::uint64_t elapsed = 0;  // all the time that passed, without wrapping
  std::vector<std::uint32_t> sleeps;

 private:
  std::uint32_t now_;
};

}  // namespace logger::testing
