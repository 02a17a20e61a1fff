#pragma once
// The report page: one self-contained HTML file (inline style and SVG, no
// script, nothing fetched), texts in Italian.

#include <cstdint>
#include <string>

#include "report/log_summary.hpp"
#include "values/clock.hpp"

namespace report {

// What the page says of its log and of itself, so that a page handed on
// still tells which log it shows and how old it is.
struct PageFacts {
  std::string log_path;  // as shown: the title gets its last part
  std::uint64_t log_size = 0;
  values::CivilTime made;
};

std::string page_html(const LogSummary& summary, const PageFacts& facts);

}  // namespace report
