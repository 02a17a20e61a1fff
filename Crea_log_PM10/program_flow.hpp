#pragma once
// The program's own logic: from the banner to the acquisition loop.

namespace logger {

// Runs the whole dialogue and the acquisition until Esc or an interruption,
// then ends the program through the end sequence; never returns.
[[noreturn]] void MAIN();

}  // namespace logger
