#pragma once
// The program's own logic: from the banner to the acquisition loop.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "console/answers/dialogue.hpp"
#include "display/display.hpp"
#include "log/log_file.hpp"
#include "serial/port_table.hpp"
#include "serial/read_wait.hpp"
#include "serial/wait_source.hpp"
#include "station/station_state.hpp"
#include "values/clock.hpp"

namespace logger {

// Answers given on the command line: each is shown at its question as if
// typed, and a question without one is asked.
struct GivenAnswers {
  std::optional<std::int32_t> port;
  std::optional<std::int32_t> log_choice;
  // The device the port was given as (a path), for the port's notices.
  std::string port_device{};
};

// What MAIN works on; main builds every part and keeps it past MAIN's end.
struct FlowParts {
  console::Dialogue& dialogue;
  serial::PortTable& ports;
  values::Clock& clock;
  LogFile& log;
  GivenAnswers given{};
  // A line shown after the banner (where the log goes, when that needs
  // saying).
  std::optional<std::string> start_notice{};
  // The wait for the keys alone, for the line reader's pauses while the port
  // is away: the console's own wait, or a test's that moves its fake clock.
  // False when the keys ended it.
  std::function<bool(serial::WaitSource& keys, std::int64_t limit_ms)> wait_for_keys =
      serial::wait_for_source;
  // Where the flow tells how the acquisition goes (the title, the metrics
  // and the publisher read it); none: the flow keeps it to itself.
  station::StationState* station = nullptr;
  // Where records and notices go; none: the dialogue's console, as the
  // interactive program shows them.
  Display* display = nullptr;
};

// Runs the whole dialogue and the acquisition. Returns 0 after Esc; an
// interruption key or the fatal error stop leaves by console::ProgramEnd.
// Either way main then runs the end sequence.
int MAIN(FlowParts& parts);

}  // namespace logger
