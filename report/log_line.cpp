/*
 * Sorts a log line into its kind and reads the day, second and reading of a record. The checks run
 * from the line's end to the stamp to the reading, and the first that fails settles the verdict. A
 * classifier remembers the last valid date, so further lines of that day skip parsing it.
 */
#include "report/log_line.hpp"

#include <bit>
#include <charconv>
#include <cstring>

#include "report/calendar_day.hpp"
#include "values/log_line_format.hpp"

namespace report {
namespace {

using values::log_line::digits_at;
using values::log_line::kAsterisks;
using values::log_line::kStampLength;
using values::log_line::reading_of;
using values::log_line::time_of_day;

// "yyyy-mm-dd" at the start of the line: its day number, or false.
bool date_at_start(std::string_view line, std::int32_t& day) {
  if (line[4] != '-' || line[7] != '-') return false;
  CivilDate date;
  date.year = digits_at(line, 0, 4);
  date.month = digits_at(line, 5, 2);
  date.day = digits_at(line, 8, 2);
  if (date.year < 0 || !valid_date(date)) return false;
  day = day_number(date);
  return true;
}

}  // namespace

bool LineClassifier::stamp_at_start(std::string_view line, Record& record) {
  // Must come first: the checks below read fixed positions.
  if (line.size() < kStampLength) return false;
  // " hh:mm:ss , " after the date.
  if (line[10] != ' ' || line[19] != ' ' || line[20] != ',' || line[21] != ' ') return false;
  const std::int32_t second = time_of_day(line.data() + 11);
  if (second < 0) return false;
  if (!have_date_ || std::memcmp(line.data(), date_, sizeof date_) != 0) {
    std::int32_t day = 0;
    if (!date_at_start(line, day)) return false;
    // Stored only once the date has proved valid, so a bad one leaves the remembered day intact.
    std::memcpy(date_, line.data(), sizeof date_);
    day_ = day;
    have_date_ = true;
  }
  record.day = day_;
  record.second = second;
  return true;
}

LineVerdict classify_line(std::string_view line, bool ended) {
  // A fresh classifier remembers no date; keep one classifier when reading many lines.
  return LineClassifier().classify(line, ended);
}

LineVerdict LineClassifier::classify_slowly(std::string_view line, bool ended) {
  LineVerdict verdict;
  // Tested before anything is read, since a reading cut short can still look whole.
  if (!ended) {
    verdict.kind = LineKind::cut;
    return verdict;
  }
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty()) {
    verdict.kind = LineKind::empty;
    return verdict;
  }
  if (!stamp_at_start(line, verdict.record)) return verdict;
  const std::string_view reading_text = line.substr(kStampLength);
  if (reading_text == kAsterisks) {
    verdict.kind = LineKind::too_wide;
  } else if (reading_of(reading_text, verdict.record.reading)) {
    verdict.kind = LineKind::record;
  }
  return verdict;
}

}  // namespace report
