/*
 * Writes the records to a new file beside the log, or in the temporary folder when that fails.
 * Names go in as UTF-8, are widened for the system calls, and the resulting full path is narrowed
 * back for the report.
 */
#include <windows.h>

#include <vector>

#include "log/log_storage_win32.hpp"
#include "log/rescue.hpp"

namespace logger {
namespace {

using win32::wide;

std::string narrow(const std::wstring& text) {
  // The first call only measures; the explicit size means no terminator is counted or written.
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length,
                        nullptr, nullptr);
  }
  return out;
}

std::wstring full_path(const std::wstring& path) {
  // With no buffer the result counts the terminating null; on success the second call's does not.
  // So written >= length means the path outgrew the buffer in between, and the path as given is
  // used.
  const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (length == 0) return path;
  std::vector<wchar_t> buffer(length);
  const DWORD written = GetFullPathNameW(path.c_str(), length, buffer.data(), nullptr);
  return written == 0 || written >= length ? path : std::wstring(buffer.data(), written);
}

// A new file only (CREATE_NEW): an existing one is never written over.
std::optional<std::string> write_new(const std::wstring& path, std::string_view bytes) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  bool written = true;
  while (written && !bytes.empty()) {
    DWORD done = 0;
    // WriteFile takes a 32-bit count, so 2.5 GiB goes out as 1, 1 and 0.5 GiB. A write that puts
    // nothing down counts as failed, or the loop would never end.
    const auto chunk = static_cast<DWORD>(bytes.size() < (1u << 30) ? bytes.size() : (1u << 30));
    written = WriteFile(file, bytes.data(), chunk, &done, nullptr) != 0 && done > 0;
    if (written) bytes.remove_prefix(done);
  }
  written = written && FlushFileBuffers(file) != 0;
  // The handle is closed first because it shares nothing: DeleteFileW would be refused while it is
  // open.
  if (!CloseHandle(file) || !written) {
    DeleteFileW(path.c_str());
    return std::nullopt;
  }
  return narrow(full_path(path));
}

}  // namespace

std::optional<std::string> write_rescue_file(const std::string& directory, const std::string& name,
                                             std::string_view bytes) {
  const std::wstring file = wide(name);
  if (auto path = write_new(directory.empty() ? file : wide(directory) + L"\\" + file, bytes)) {
    return path;
  }
  wchar_t temporary[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, temporary);
  if (length == 0 || length > MAX_PATH) return std::nullopt;
  return write_new(std::wstring(temporary, length) + file, bytes);  // ends with a backslash
}

std::uint64_t current_process_id() { return GetCurrentProcessId(); }

}  // namespace logger
