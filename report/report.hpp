#pragma once
// The report of a log: one HTML page with the chart of the readings, the
// table of the days and the lines that are not records.

#include <ostream>
#include <string>

namespace report {

// Reads the log at log_path and writes the page to output_path, which
// appears whole or not at all. On failure one Italian line goes to err.
// Returns the process exit status: 0 written, 1 when the log is missing or
// unreadable or the page cannot be written.
int write_report(const std::string& log_path, const std::string& output_path, std::ostream& err);

}  // namespace report
