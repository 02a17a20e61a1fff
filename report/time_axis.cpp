/*
 * Picks the finest step that keeps the marks few, first among fixed lengths up to 14 days, then
 * among whole months, whose lengths vary and so need the calendar. It rounds the start of the
 * range up to a multiple of that step and walks to the end in whole numbers; only a mark's column
 * is a fraction.
 */
#include "report/time_axis.hpp"

#include <array>

#include "report/calendar_day.hpp"
#include "report/html_text.hpp"
#include "values/decimal_digits.hpp"

namespace report {
namespace {

constexpr std::int64_t kMaxMarks = 8;
constexpr std::int64_t kDay = kSecondsPerDay;
// Steps in seconds, each dividing a day or a whole number of days.
constexpr std::array<std::int64_t, 21> kSteps = {
    1,    2,    5,    10,    15,    30,    60,   120,      300,      600,      900,
    1800, 3600, 7200, 10800, 21600, 43200, kDay, 2 * kDay, 7 * kDay, 14 * kDay};
// Then whole months.
constexpr std::array<int, 7> kMonthSteps = {1, 2, 3, 6, 12, 60, 120};

std::string day_month(std::int32_t day) {
  const CivilDate date = civil_date(day);
  std::string text;
  values::append_digits(text, date.day, 2);
  text += '/';
  values::append_digits(text, date.month, 2);
  return text;
}

// The clock text is cut to "HH:MM" from a step of one minute up. From a day up the marks fall on
// midnight, so the date alone is enough.
std::string label_of(std::int64_t time, std::int64_t step, bool several_days) {
  const std::int32_t day = day_of_time(time);
  const std::string clock = clock_text(second_of_day(time));
  if (step < 60) return clock;
  if (step < kDay)
    return several_days ? day_month(day) + ' ' + clock.substr(0, 5) : clock.substr(0, 5);
  return date_text(day);
}

AxisMark mark_at(std::int64_t time, std::int64_t first, std::int64_t span, double columns,
                 std::string label) {
  return AxisMark{static_cast<double>(time - first) * columns / static_cast<double>(span),
                  std::move(label)};
}

// Week steps fall on Mondays: day 4 (1970-01-05) was one.
std::int64_t step_origin(std::int64_t step) { return step % (7 * kDay) == 0 ? 4 * kDay : 0; }

}  // namespace

std::vector<AxisMark> time_marks(std::int64_t first, std::int64_t last, double columns) {
  // Both ends count, so a whole day spans 86400 and, on 96 columns, 06:00 stands at 21600 * 96 /
  // 86400 = 24.
  const std::int64_t span = last - first + 1;
  const bool several_days = day_of_time(first) != day_of_time(last);
  std::vector<AxisMark> marks;
  for (const std::int64_t step : kSteps) {
    // Seven whole steps at most make eight marks at most. A whole day has last - first = 86399:
    // 7200 goes in 11 times and is passed over, 10800 goes in 7 times and is taken.
    if ((last - first) / step >= kMaxMarks) continue;
    const std::int64_t origin = step_origin(step);
    // Rounds up to the first mark not before `first`. With week steps and `first` on day 5, (1 day
    // + 7 days - 1 s) / 7 days gives 1, so the first mark is day 11, a Monday.
    for (std::int64_t t = floor_div(first - origin + step - 1, step) * step + origin; t <= last;
         t += step) {
      marks.push_back(mark_at(t, first, span, columns, label_of(t, step, several_days)));
    }
    return marks;
  }
  // Months: the first of a month, counted from year 0.
  const CivilDate from = civil_date(day_of_time(first));
  const CivilDate to = civil_date(day_of_time(last));
  const std::int64_t first_month = static_cast<std::int64_t>(from.year) * 12 + from.month - 1;
  const std::int64_t last_month = static_cast<std::int64_t>(to.year) * 12 + to.month - 1;
  // The longest step stands when none in the table fits, and is then multiplied by ten until it
  // does.
  std::int64_t step = kMonthSteps.back();
  for (const int months : kMonthSteps) {
    if ((last_month - first_month) / months < kMaxMarks) {
      step = months;
      break;
    }
  }
  while ((last_month - first_month) / step >= kMaxMarks) step *= 10;
  // Multiples of the month count keep quarters on January, April, July and October: from 2020-02,
  // month 24241, a step of 3 starts at 24243, 2020-04.
  for (std::int64_t m = floor_div(first_month + step - 1, step) * step; m <= last_month;
       m += step) {
    const CivilDate date{static_cast<int>(floor_div(m, 12)),
                         static_cast<int>(m - floor_div(m, 12) * 12) + 1, 1};
    const std::int64_t t = static_cast<std::int64_t>(day_number(date)) * kDay;
    // A month that began before `first` would stand left of column 0.
    if (t < first) continue;
    std::string label;
    values::append_digits(label, date.year, 4);
    label += '-';
    values::append_digits(label, date.month, 2);
    marks.push_back(mark_at(t, first, span, columns, std::move(label)));
  }
  return marks;
}

}  // namespace report
