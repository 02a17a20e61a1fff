#pragma once
// The program's own logic: from the banner to the acquisition loop.

#include "Crea_log_PM10/log_file.hpp"
#include "console/answers/dialogue.hpp"
#include "serial/port_table.hpp"
#include "values/clock.hpp"

namespace logger {

// What MAIN works on; main builds every part and keeps it past MAIN's end.
struct FlowParts {
  console::Dialogue& dialogue;
  serial::PortTable& ports;
  values::Clock& clock;
  LogFile& log;
};

// Runs the whole dialogue and the acquisition. Returns 0 after Esc; an
// interruption key or the fatal error stop leaves by console::ProgramEnd.
// Either way main then runs the end sequence.
int MAIN(FlowParts& parts);

}  // namespace logger
