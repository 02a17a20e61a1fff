/*
 * Writes a row for each day in summary.days(), in that container's order, under a fixed Italian
 * header. The values come from the same text helpers as the page, but without dots between
 * thousands.
 */
#include "report/csv_table.hpp"

#include "report/calendar_day.hpp"
#include "report/html_text.hpp"

namespace report {
namespace {

// "-5.25" -> "-5,25". Counts carry no thousands dot: a spreadsheet would
// take "31.536" for a fraction.
std::string decimal_comma(double value) {
  // reading_text writes fixed notation with at most one dot and never an exponent; its asterisks
  // for a failed conversion pass through unchanged.
  std::string text = reading_text(value);
  for (char& c : text) {
    if (c == '.') c = ',';
  }
  return text;
}

}  // namespace

std::string csv_table(const LogSummary& summary) {
  std::string out =
      "\xEF\xBB\xBF"
      "Data;Registrazioni;Media;Minimo;Massimo;Prima;Ultima;Pausa più lunga\r\n";
  for (const auto& [day, d] : summary.days()) {
    out += date_text(day);
    out += ';';
    out += std::to_string(d.records);
    out += ';';
    out += decimal_comma(d.mean());
    out += ';';
    out += decimal_comma(d.min);
    out += ';';
    out += decimal_comma(d.max);
    out += ';';
    out += clock_text(d.first_second);
    out += ';';
    out += clock_text(d.last_second);
    out += ';';
    if (d.records > 1) out += clock_text(d.longest_gap);  // empty: a single record
    out += "\r\n";
  }
  return out;
}

}  // namespace report
