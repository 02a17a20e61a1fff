/*
 * Counts distinct days: a day adds to the count only when its bit turns on.
 */
#include "report/seen_days.hpp"

#include "report/calendar_day.hpp"

namespace report {
namespace {

const std::int32_t kFirstDay = day_number(CivilDate{0, 1, 1});
const std::int32_t kLastDay = day_number(CivilDate{9999, 12, 31});

}  // namespace

SeenDays::SeenDays() : seen_(static_cast<std::size_t>(kLastDay - kFirstDay + 1)) {}

bool SeenDays::mark(std::int32_t day) {
  if (day < kFirstDay || day > kLastDay) return false;
  // A proxy for the vector's bit, so the assignment below changes seen_ itself.
  auto bit = seen_[static_cast<std::size_t>(day - kFirstDay)];
  if (bit) return false;
  bit = true;
  ++count_;
  return true;
}

}  // namespace report
