#pragma once
// The table of the days as CSV for a spreadsheet set to Italian: UTF-8
// with its byte order mark (so that "à" and "—" read right), ';' between
// fields and a decimal comma, lines ended by CR LF.

#include <string>

#include "report/log_summary.hpp"

namespace report {

std::string csv_table(const LogSummary& summary);

}  // namespace report
