#pragma once
// The computer's time zone, behind one narrow interface: the calendar
// fields of an instant. Tests give rules of their own (a daylight-saving
// change at a chosen hour).

#include <array>
#include <climits>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>

#include "values/clock.hpp"

namespace publisher {

class TimeZone {
 public:
  virtual ~TimeZone() = default;
  // The local calendar fields of `utc_seconds` (seconds since 1970-01-01
  // UTC); false when the system cannot tell.
  virtual bool local_fields(std::int64_t utc_seconds, values::CivilTime& out) = 0;
  // Called from the acquisition's thread as well: no state of its own.
  virtual std::int64_t now_utc_seconds() = 0;
};

std::unique_ptr<TimeZone> make_system_time_zone();

// The calendar fields of the C library's broken-down time, as both
// platforms' back ends get it.
values::CivilTime civil_time_of(const std::tm& fields);

// Seconds from 1970-01-01 00:00:00 to the fields, as if they were UTC.
std::int64_t seconds_as_if_utc(const values::CivilTime& fields);

// Seconds east of UTC, rounded to the minute: a difference of two clock
// readings a moment apart gives 3599 for 3600.
std::int32_t rounded_offset(std::int64_t seconds);

class RecentStamps;

// The instant of each local time read from the log, one record after the
// other. The log holds local time only: an hour repeated at the end of
// daylight saving has two candidate instants, and only candidates not
// after now count. A record of a program run before (a backlog) takes the
// earliest from the previous record's instant on, in the log's order; with
// no past, the latest. A record of this run was also made after the run
// began, and the program's own clock saw it made: the earliest candidate
// the clock saw, else the earliest from both bounds on. The previous
// instant goes on across reconnections, new logs and restarts (the
// cursor keeps it).
class OffsetFinder {
 public:
  explicit OffsetFinder(TimeZone& zone, const RecentStamps* stamps = nullptr)
      : zone_(zone), stamps_(stamps) {}
  // Unix seconds of the local time; `own`: a record of this run.
  std::int64_t instant_of(const values::CivilTime& local, bool own = false);
  // Seconds east of UTC of the local time.
  std::int32_t offset_of(const values::CivilTime& local, bool own = false) {
    return static_cast<std::int32_t>(seconds_as_if_utc(local) - instant_of(local, own));
  }
  // The instant the records that follow come after (the last one sent, as
  // the cursor keeps it); none: no past.
  void continue_from(std::optional<std::int64_t> instant);
  std::optional<std::int64_t> previous() const {
    return have_previous_ ? std::optional<std::int64_t>(previous_) : std::nullopt;
  }
  // When this run began: its records are not earlier.
  void run_began(std::int64_t instant) { run_began_ = instant; }

 private:
  std::int64_t pick(const std::array<std::int64_t, 8>& candidates, std::size_t count, bool own);

  TimeZone& zone_;
  const RecentStamps* stamps_;
  bool have_guess_ = false;
  std::int32_t guess_ = 0;  // the offset found last
  bool have_previous_ = false;
  std::int64_t previous_ = 0;  // the instant of the previous record
  std::int64_t run_began_ = INT64_MIN;
};

// The instant of a local time read at about `not_after` (a record's stamp
// and the clock read just after it): the latest candidate not after it,
// else the earliest; with none (a local time the zone skips), the offset
// in force at `not_after`.
std::int64_t instant_near(TimeZone& zone, const values::CivilTime& local, std::int64_t not_after);

}  // namespace publisher
