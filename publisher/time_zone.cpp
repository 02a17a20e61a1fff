#include "publisher/time_zone.hpp"

#include <algorithm>
#include <array>

#include "publisher/recent_stamps.hpp"
#include "values/day_number.hpp"

namespace publisher {
namespace {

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
  return std::int64_t{values::day_number(fields.year, fields.month, fields.day)} * 86400 +
         fields.hour * 3600 + fields.minute * 60 + fields.second;
}

std::int32_t rounded_offset(std::int64_t seconds) {
  const std::int64_t minutes = seconds >= 0 ? (seconds + 30) / 60 : -((-seconds + 30) / 60);
  return static_cast<std::int32_t>(minutes * 60);
}

namespace {

using Candidates = std::array<std::int64_t, 8>;

std::int32_t offset_in_force(TimeZone& zone, std::int64_t instant, std::int32_t otherwise) {
  values::CivilTime fields;
  if (!zone.local_fields(instant, fields)) return otherwise;
  return static_cast<std::int32_t>(seconds_as_if_utc(fields) - instant);
}

bool shows(TimeZone& zone, std::int64_t instant, const values::CivilTime& local) {
  values::CivilTime fields;
  return zone.local_fields(instant, fields) && same_fields(fields, local);
}

// The instants whose local time is `local`, in ascending order: none (the
// hour skipped in spring), one, or two (the hour repeated in autumn).
// `hint`: an offset likely in force (the one found last).
std::size_t candidate_instants(TimeZone& zone, const values::CivilTime& local, std::int32_t hint,
                               Candidates& out) {
  constexpr std::int64_t kHour = 3600;
  const std::int64_t as_utc = seconds_as_if_utc(local);
  const std::int64_t near = as_utc - hint;
  const std::int32_t before = offset_in_force(zone, near - 4 * kHour, hint);
  const std::int32_t after = offset_in_force(zone, near + 4 * kHour, hint);
  std::array<std::int32_t, 16> offsets{};
  std::size_t offset_count = 0;
  const auto add_offset = [&](std::int32_t offset) {
    for (std::size_t i = 0; i < offset_count; ++i) {
      if (offsets[i] == offset) return;
    }
    if (offset_count < offsets.size()) offsets[offset_count++] = offset;
  };
  // No change of the clocks within hours of the hint's instant: it is the
  // only one that can show this local time.
  add_offset(hint);
  if (before != hint || after != hint) {
    add_offset(before);
    add_offset(after);
    add_offset(offset_in_force(zone, near, hint));
  }
  std::size_t count = 0;
  const auto collect = [&](std::size_t from) {
    for (std::size_t i = from; i < offset_count && count < out.size(); ++i) {
      const std::int64_t instant = as_utc - offsets[i];
      if (shows(zone, instant, local)) out[count++] = instant;
    }
  };
  collect(0);
  if (count == 0) {
    // The hint is far off (a record of another season, another zone):
    // the offsets in force over the day around the local time.
    const std::size_t tried = offset_count;
    for (int k = -7; k <= 7; ++k) add_offset(offset_in_force(zone, as_utc + k * 2 * kHour, hint));
    collect(tried);
  }
  std::sort(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(count));
  return count;
}

}  // namespace

void OffsetFinder::continue_from(std::optional<std::int64_t> instant) {
  have_previous_ = instant.has_value();
  previous_ = instant.value_or(0);
}

std::int64_t OffsetFinder::instant_of(const values::CivilTime& local, bool own) {
  const std::int64_t as_utc = seconds_as_if_utc(local);
  if (!have_guess_) {
    guess_ = offset_in_force(zone_, zone_.now_utc_seconds(), 0);
    have_guess_ = true;
  }
  Candidates candidates{};
  const std::size_t count = candidate_instants(zone_, local, guess_, candidates);
  std::int64_t chosen = 0;
  if (count == 0) {
    // A local time no rule gives (the hour skipped in spring, a clock set
    // by hand): the last offset stands.
    chosen = as_utc - guess_;
  } else if (count == 1) {
    chosen = candidates[0];
  } else {
    chosen = pick(candidates, count, own);
  }
  guess_ = static_cast<std::int32_t>(as_utc - chosen);
  previous_ = chosen;
  have_previous_ = true;
  return chosen;
}

std::int64_t OffsetFinder::pick(const Candidates& candidates, std::size_t count, bool own) {
  const std::int64_t now = zone_.now_utc_seconds();
  const auto seen_made = [&](std::int64_t instant) {
    return stamps_ != nullptr && stamps_->stamped_soon_after(instant);
  };
  std::int64_t lower = have_previous_ ? previous_ : INT64_MIN;
  if (own) lower = std::max(lower, run_began_);
  const auto in_range = [&](std::int64_t instant) { return instant >= lower && instant <= now; };
  if (own) {
    for (std::size_t i = 0; i < count; ++i) {
      if (in_range(candidates[i]) && seen_made(candidates[i])) return candidates[i];
    }
  }
  if (own || have_previous_) {
    for (std::size_t i = 0; i < count; ++i) {
      if (in_range(candidates[i])) return candidates[i];
    }
  }
  // No past, or none in order (a clock set back by hand): what the clock
  // saw, else the latest not after now.
  if (own) {
    for (std::size_t i = count; i-- > 0;) {
      if (seen_made(candidates[i])) return candidates[i];
    }
  }
  for (std::size_t i = count; i-- > 0;) {
    if (candidates[i] <= now) return candidates[i];
  }
  return candidates[0];
}

std::int64_t instant_near(TimeZone& zone, const values::CivilTime& local, std::int64_t not_after) {
  const std::int32_t in_force = offset_in_force(zone, not_after, 0);
  Candidates candidates{};
  const std::size_t count = candidate_instants(zone, local, in_force, candidates);
  if (count == 0) return seconds_as_if_utc(local) - rounded_offset(in_force);
  for (std::size_t i = count; i-- > 0;) {
    if (candidates[i] <= not_after) return candidates[i];
  }
  return candidates[0];
}

}  // namespace publisher
