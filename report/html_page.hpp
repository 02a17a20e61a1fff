#pragma once
// The report page: one self-contained HTML file (inline style and SVG, no
// script, nothing fetched), texts in Italian.

#include <string>
#include <string_view>

#include "report/log_summary.hpp"

namespace report {

// `log_name`: the log as the operator named it, shown in the title.
std::string page_html(const LogSummary& summary, std::string_view log_name);

}  // namespace report
