#pragma once
// Lines to the process's standard streams for a run without a screen. The
// acquisition must never wait for whoever reads them (a stalled journal, a
// pipe nobody empties): a line the stream cannot take at once (on Windows:
// once 64 KiB wait for it) is dropped, as the log, not the streams, is what
// keeps the records.

#include <cstdint>
#include <string_view>

namespace logger {

enum class Stream { output, error };

// The line and the platform's line end (LF on POSIX, CR LF on Windows) in
// one write; false when the stream could not take them without waiting, or
// is closed.
// On Windows the line is handed to a thread that writes it: true then
// means it was taken, not yet that it was written.
bool write_line(Stream stream, std::string_view line);

// Lets the lines handed over go out before other text is written to the
// streams directly (the end's notices), waiting at most `limit_ms` for a
// reader that takes nothing; nothing to wait for on POSIX.
void settle_lines(std::uint32_t limit_ms);

}  // namespace logger
