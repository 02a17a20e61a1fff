#pragma once
// Texts for the operator on the standard streams outside the acquisition's
// screen: the rescue line once the terminal is put back, a bad command line,
// the runs of their own (--help, --list-ports, --report).

#include <string_view>

namespace console {

// Writes `text`, the program's own bytes (on Windows in the ANSI code page,
// as the program's file names are), on standard error. Windows: when the
// stream is the console, as UTF-16 with WriteConsoleW, since the console
// would read bytes in its own (OEM) code page and show "C:\Users\Nicolò"
// wrong; to a file or a pipe, the bytes as they are. POSIX: the bytes.
// Nothing when there is no standard error.
void write_error_text(std::string_view text);
// The same on standard output (--help, --list-ports, the report's paths).
void write_output_text(std::string_view text);

}  // namespace console
