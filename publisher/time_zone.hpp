#pragma once
// The computer's time zone, behind one narrow interface: the calendar
// fields of an instant. Tests give rules of their own (a daylight-saving
// change at a chosen hour).

#include <cstdint>
#include <ctime>
#include <memory>

#include "values/clock.hpp"

namespace publisher {

class TimeZone {
 public:
  virtual ~TimeZone() = default;
  // The local calendar fields of `utc_seconds` (seconds since 1970-01-01
  // UTC); false when the system cannot tell.
  virtual bool local_fields(std::int64_t utc_seconds, values::CivilTime& out) = 0;
  virtual std::int64_t now_utc_seconds() = 0;
};

std::unique_ptr<TimeZone> make_system_time_zone();

// The calendar fields of the C library's broken-down time, as both
// platforms' back ends get it.
values::CivilTime civil_time_of(const std::tm& fields);

// Seconds from 1970-01-01 00:00:00 to the fields, as if they were UTC.
std::int64_t seconds_as_if_utc(const values::CivilTime& fields);

// The UTC offset of the local times read from the log, one record after
// the other. The log holds local time only: an hour repeated at the end of
// daylight saving has two offsets, and the log's order settles it, as each
// record is no earlier than the one before (the earliest instant not
// before the previous record's is taken).
class OffsetFinder {
 public:
  explicit OffsetFinder(TimeZone& zone) : zone_(zone) {}
  // Seconds east of UTC.
  std::int32_t offset_of(const values::CivilTime& local);
  // The records that follow do not continue the previous one (a new log).
  void restart() { have_previous_ = false; }

 private:
  bool matches(std::int64_t instant, const values::CivilTime& local);

  TimeZone& zone_;
  bool have_guess_ = false;
  std::int32_t guess_ = 0;  // the offset found last
  bool have_previous_ = false;
  std::int64_t previous_ = 0;  // the instant of the previous record
};

}  // namespace publisher
