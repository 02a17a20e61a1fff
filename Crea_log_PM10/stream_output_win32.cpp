#include <windows.h>

#include <string>

#include "Crea_log_PM10/stream_output.hpp"

namespace logger {

// A scheduled task's streams are the files its command file names (or none
// at all): a write to a file never waits. A pipe nobody empties would; the
// task recipe does not give one.
bool write_line(Stream stream, std::string_view line) {
  const HANDLE handle =
      GetStdHandle(stream == Stream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  static std::string buffers[2];
  std::string& bytes = buffers[stream == Stream::output ? 0 : 1];
  bytes.assign(line);
  bytes += "\r\n";
  DWORD written = 0;
  return WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

}  // namespace logger
