#pragma once
// The report of a log: one HTML page with the chart of the readings, the
// table of the days and the lines that are not records.

#include <string>

namespace report {

// Reads the log at log_path and writes the page to output_path, which
// appears whole or not at all. On failure `error` is one Italian line
// (ended by a line feed) for the error stream.
// Returns the process exit status: 0 written, 1 when the log is missing or
// unreadable or the page cannot be written.
int write_report(const std::string& log_path, const std::string& output_path, std::string& error);

}  // namespace report
