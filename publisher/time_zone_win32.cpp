#include <windows.h>

#include "publisher/time_zone.hpp"

namespace publisher {
namespace {

// Seconds from 1601-01-01 (FILETIME's start) to 1970-01-01.
constexpr std::int64_t kUnixFromFiletime = 11644473600;
constexpr std::int64_t kTicksPerSecond = 10000000;  // FILETIME counts 100 ns

// The zone the records are stamped in (GetLocalTime's): the system's
// dynamic zone with the rules of each instant's year, not the C runtime's,
// which follows TZ and applies this year's rules to all.
class SystemTimeZone final : public TimeZone {
 public:
  SystemTimeZone() { known_ = GetDynamicTimeZoneInformation(&zone_) != TIME_ZONE_ID_INVALID; }

  bool local_fields(std::int64_t utc_seconds, values::CivilTime& out) override {
    if (!known_ || utc_seconds < -kUnixFromFiletime) return false;
    ULARGE_INTEGER ticks{};
    ticks.QuadPart = static_cast<ULONGLONG>(utc_seconds + kUnixFromFiletime) *
                     static_cast<ULONGLONG>(kTicksPerSecond);
    FILETIME instant{};
    instant.dwLowDateTime = ticks.LowPart;
    instant.dwHighDateTime = ticks.HighPart;
    SYSTEMTIME utc{};
    if (!FileTimeToSystemTime(&instant, &utc)) return false;
    SYSTEMTIME local{};
    if (!local_time(utc, utc.wYear, local)) return false;
    // Around New Year the local year may be the other one, with its rules.
    if (local.wYear != utc.wYear && !local_time(utc, local.wYear, local)) return false;
    out = values::CivilTime{local.wYear,   local.wMonth,  local.wDay, local.wHour,
                            local.wMinute, local.wSecond, 0};
    return true;
  }

  std::int64_t now_utc_seconds() override {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER ticks{};
    ticks.LowPart = now.dwLowDateTime;
    ticks.HighPart = now.dwHighDateTime;
    return static_cast<std::int64_t>(ticks.QuadPart / kTicksPerSecond) - kUnixFromFiletime;
  }

 private:
  bool local_time(const SYSTEMTIME& utc, WORD year, SYSTEMTIME& local) {
    if (!have_year_ || year_ != year) {
      have_year_ = GetTimeZoneInformationForYear(year, &zone_, &rules_) != FALSE;
      year_ = year;
    }
    return have_year_ && SystemTimeToTzSpecificLocalTime(&rules_, &utc, &local) != FALSE;
  }

  DYNAMIC_TIME_ZONE_INFORMATION zone_{};
  TIME_ZONE_INFORMATION rules_{};  // the zone's rules for year_
  WORD year_ = 0;
  bool have_year_ = false;
  bool known_ = false;
};

}  // namespace

std::unique_ptr<TimeZone> make_system_time_zone() { return std::make_unique<SystemTimeZone>(); }

}  // namespace publisher
