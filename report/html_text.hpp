#pragma once
// Text pieces of the page: escaping and the forms of numbers and times.

#include <cstdint>
#include <string>
#include <string_view>

namespace report {

// Appends text with &, <, >, " and ' escaped. Bytes that are not valid
// UTF-8, and control characters, become U+FFFD, so that any line of any
// program shows as text and the page stays valid UTF-8.
void append_escaped(std::string& out, std::string_view text);
std::string escaped(std::string_view text);

// A reading with two decimals, as the log writes it ("-5.00"), exact for
// large values ("100000000000000000000.00").
std::string reading_text(double value);

// A number the log or the chart writes the C way ("-1234.50", "2.5")
// as Italian writes it on the page: a decimal comma and a dot between
// thousands ("-1.234,50", "2,5"), as the CSV's comma; a text that is no
// plain number (the asterisks of a reading too wide) stays as it is.
std::string italian_number(std::string_view plain);

// A coordinate of the chart with at most one decimal ("12", "12.5").
void append_coordinate(std::string& out, double value);

// "hh:mm:ss" of a second of the day (or of a duration under a day).
std::string clock_text(std::int32_t seconds);

// A count with a dot between thousands ("31.536.000"), as Italian writes it.
std::string count_text(std::uint64_t count);

}  // namespace report
