#include <windows.h>

#include <string>

#include "Crea_log_PM10/stream_output.hpp"

namespace logger {
namespace {

// A stream's handle, set once for writes that never wait: a pipe (a task's
// streams taken by another program, a service wrapper) is switched to
// PIPE_NOWAIT, where a write takes what fits in the pipe now and returns.
// A file or a console takes a line at once.
struct StreamHandle {
  HANDLE handle = INVALID_HANDLE_VALUE;
  // The part of a line a full pipe did not take: sent before anything
  // else, so that a reader never gets half a line followed by another.
  std::string unsent;
};

StreamHandle& stream_handle(Stream stream) {
  static StreamHandle handles[2];
  static bool set[2] = {false, false};
  const int index = stream == Stream::output ? 0 : 1;
  StreamHandle& h = handles[index];
  if (!set[index]) {
    set[index] = true;
    h.handle = GetStdHandle(stream == Stream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (h.handle != nullptr && h.handle != INVALID_HANDLE_VALUE &&
        GetFileType(h.handle) == FILE_TYPE_PIPE) {
      DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
      // Refused (a handle without the right to change it): the pipe stays
      // a blocking one, the best there is.
      (void)SetNamedPipeHandleState(h.handle, &mode, nullptr, nullptr);
    }
  }
  return h;
}

// Writes what it can of `bytes` now; what a full pipe left is returned.
bool write_now(const StreamHandle& h, std::string_view& bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(h.handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
      return false;  // closed (ERROR_NO_DATA: nobody reads any more), or gone
    }
    if (written == 0) return true;  // a full pipe: the rest waits
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace

bool write_line(Stream stream, std::string_view line) {
  StreamHandle& h = stream_handle(stream);
  if (h.handle == nullptr || h.handle == INVALID_HANDLE_VALUE) return false;
  if (!h.unsent.empty()) {
    std::string_view rest = h.unsent;
    if (!write_now(h, rest)) return false;
    h.unsent.erase(0, h.unsent.size() - rest.size());
    if (!h.unsent.empty()) return false;  // still full: this line is dropped
  }
  static std::string buffers[2];
  std::string& bytes = buffers[stream == Stream::output ? 0 : 1];
  bytes.assign(line);
  bytes += "\r\n";
  std::string_view rest = bytes;
  if (!write_now(h, rest)) return false;
  if (rest.empty()) return true;
  if (rest.size() == bytes.size()) return false;  // a full pipe took none: dropped
  // Part of it went: the rest goes first next time, so the line is whole.
  h.unsent.assign(rest);
  return true;
}

}  // namespace logger
