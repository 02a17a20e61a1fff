// What the simulated instrument sends: its readings and its garbage.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "tools/sim_options.hpp"

namespace sim {

class Generator {
 public:
  explicit Generator(const Options& options);
  // The text of the next reading (a whole number).
  std::string next_value();
  // n bytes that the program's line reader drops: never a digit, '-', CR or LF.
  std::string noise(int n);
  // n bytes of any value.
  std::string random_bytes(int n);

 private:
  const Options& options_;
  std::int64_t next_ = 0;
  std::mt19937_64 rng_;
};

}  // namespace sim
