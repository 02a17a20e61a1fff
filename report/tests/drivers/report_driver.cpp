// Writes the report of a log, for the end-to-end tests until the program
// itself offers it.
//
//   report_driver [LOG] [OUTPUT]   (defaults air-voltage.log, air-voltage.html)
// Exit status: that of report::write_report.

#include <iostream>
#include <string>

#include "report/report.hpp"

int main(int argc, char** argv) {
  const std::string log = argc > 1 ? argv[1] : "air-voltage.log";
  const std::string output = argc > 2 ? argv[2] : "air-voltage.html";
  return report::write_report(log, output, std::cerr);
}
