#include "publisher/time_zone.hpp"

#include <array>

namespace publisher {
namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t days_from_civil(std::int64_t y, int m, int d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

bool same_fields(const values::CivilTime& a, const values::CivilTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second;
}

}  // namespace

values::CivilTime civil_time_of(const std::tm& fields) {
  return values::CivilTime{fields.tm_year + 1900,
                           fields.tm_mon + 1,
                           fields.tm_mday,
                           fields.tm_hour,
                           fields.tm_min,
                           fields.tm_sec,
                           0};
}

std::int64_t seconds_as_if_utc(const values::CivilTime& fields) {
  return days_from_civil(fields.year, fields.month, fields.day) * 86400 + fields.hour * 3600 +
         fields.minute * 60 + fields.second;
}

bool OffsetFinder::matches(std::int64_t instant, const values::CivilTime& local) {
  values::CivilTime fields;
  return zone_.local_fields(instant, fields) && same_fields(fields, local);
}

std::int32_t OffsetFinder::offset_of(const values::CivilTime& local) {
  const std::int64_t as_utc = seconds_as_if_utc(local);
  if (!have_guess_) {
    values::CivilTime now_fields;
    const std::int64_t now = zone_.now_utc_seconds();
    if (zone_.local_fields(now, now_fields)) {
      guess_ = static_cast<std::int32_t>(seconds_as_if_utc(now_fields) - now);
    }
    have_guess_ = true;
  }
  // The offsets a change of the clocks can lead to from the last one: the
  // usual hour, the half hour of a few zones, the two hours of a few more.
  static constexpr std::array<std::int32_t, 7> kSteps = {0, -3600, 3600, -1800, 1800, -7200, 7200};
  bool found = false;
  std::int64_t chosen = 0;
  for (const std::int32_t step : kSteps) {
    const std::int64_t instant = as_utc - (guess_ + step);
    if (!matches(instant, local)) continue;
    const bool in_order = !have_previous_ || instant >= previous_;
    const bool chosen_in_order = found && (!have_previous_ || chosen >= previous_);
    if (!found || (in_order && (!chosen_in_order || instant < chosen))) chosen = instant;
    found = true;
  }
  // A local time no rule gives (the hour skipped in spring, a clock set
  // by hand): the last offset stands.
  if (!found) chosen = as_utc - guess_;
  guess_ = static_cast<std::int32_t>(as_utc - chosen);
  previous_ = chosen;
  have_previous_ = true;
  return guess_;
}

}  // namespace publisher
