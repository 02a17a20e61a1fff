#pragma once
// Which days of the calendar have a record, one bit per day from 0000-01-01
// to 9999-12-31 (the dates a log can write): 446 KiB whatever the log, so
// that the page counts its days exactly without keeping them all.

#include <cstdint>
#include <vector>

namespace report {

class SeenDays {
 public:
  SeenDays();
  // True the first time `day` (a day number) is marked. Days outside the
  // four-digit years are not counted.
  bool mark(std::int32_t day);
  std::uint64_t count() const { return count_; }

 private:
  std::vector<bool> seen_;
  std::uint64_t count_ = 0;
};

}  // namespace report
