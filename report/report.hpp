#pragma once
// The report of a log: one HTML page with the charts of the readings, the
// table of the days and the lines that are not records, and the table of
// the days again as CSV for a spreadsheet.

#include <string>

#include "values/clock.hpp"

namespace report {

struct ReportRequest {
  std::string log_path;
  std::string page_path;   // empty: beside the log (page_path_beside)
  values::CivilTime made;  // when the report is made, shown on the page
};

struct ReportOutcome {
  // The process exit status: 0 written; 1 when the log is missing, not a
  // regular file or unreadable, when a page would be the log itself, or
  // when a file cannot be written.
  int status = 1;
  std::string written;  // on success: the lines naming the files written
  std::string error;    // on failure: one Italian line, ended by a line feed
};

// Reads the log and writes the page and then the CSV, each of which appears
// whole or not at all. Nothing is written when either would be the log.
ReportOutcome write_report(const ReportRequest& request);

// The log's name with ".html" in place of its extension (or after it, when
// it has none), in the log's folder.
std::string page_path_beside(const std::string& log_path);
// The page's name with ".csv" in place of its extension, in its folder.
std::string csv_path_beside(const std::string& page_path);

}  // namespace report
