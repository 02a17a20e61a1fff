#pragma once
// Lines to the process's standard streams for a run without a screen. The
// acquisition must never wait for whoever reads them (a stalled journal, a
// pipe nobody empties): a line the stream cannot take at once is dropped,
// as the log, not the streams, is what keeps the records.

#include <string_view>

namespace logger {

enum class Stream { output, error };

// The line and the platform's line end (LF on POSIX, CR LF on Windows) in
// one write; false when the stream could not take them without waiting, or
// is closed.
bool write_line(Stream stream, std::string_view line);

}  // namespace logger
