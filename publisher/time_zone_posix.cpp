/*
 * Answers the zone interface through the C library: localtime_r gives an instant's fields, and
 * civil_time_of shifts them to full years and months from 1.
 */
#include <ctime>

#include "publisher/time_zone.hpp"

namespace publisher {
namespace {

class SystemTimeZone final : public TimeZone {
 public:
  // POSIX lets localtime_r skip reading TZ, so the zone is set up here before any conversion.
  SystemTimeZone() { tzset(); }
  bool local_fields(std::int64_t utc_seconds, values::CivilTime& out) override {
    const std::time_t t = static_cast<std::time_t>(utc_seconds);
    std::tm fields{};
    if (localtime_r(&t, &fields) == nullptr) return false;
    out = civil_time_of(fields);
    return true;
  }
  std::int64_t now_utc_seconds() override { return static_cast<std::int64_t>(std::time(nullptr)); }
};

}  // namespace

std::unique_ptr<TimeZone> make_system_time_zone() { return std::make_unique<SystemTimeZone>(); }

}  // namespace publisher
