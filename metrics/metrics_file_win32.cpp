/*
 * Writes the bytes to an unshared temporary file, closes it, then puts it in the target's place. A
 * failure after the opening deletes the temporary file. The error names the temporary file when
 * opening or writing failed, and the target when the replacement did.
 */
#include <windows.h>

#include "io/replace_file_win32.hpp"
#include "io/wide_text_win32.hpp"
#include "metrics/metrics_file.hpp"

namespace metrics {

using io::wide;
namespace {

errors::SystemError failure(const std::string& what) {
  return errors::SystemError{what, static_cast<std::uint32_t>(GetLastError())};
}

}  // namespace

std::optional<errors::SystemError> replace_file(const std::string& path, std::string_view bytes) {
  const std::string temporary = temporary_name(path, GetCurrentProcessId());
  const std::wstring temporary_wide = wide(temporary);
  const HANDLE file = CreateFileW(temporary_wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failure(temporary);
  DWORD written = 0;
  // Empty text needs no write, as creation already left the file empty; a write that takes fewer
  // bytes than asked counts as failed.
  const bool ok = bytes.empty() || (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()),
                                              &written, nullptr) != 0 &&
                                    written == bytes.size());
  // Taken before CloseHandle and DeleteFileW, which may change the last error; it is used only
  // when the write failed.
  const errors::SystemError write_error = failure(temporary);
  // Closed before the replacement, since a handle opened without sharing would keep the file from
  // being renamed.
  CloseHandle(file);
  if (!ok) {
    DeleteFileW(temporary_wide.c_str());
    return write_error;
  }
  // A collector that holds the old file open without sharing its deletion
  // is waited for a little; after that the next write tries again.
  if (const DWORD code = io::win32::replace_file(temporary_wide, wide(path)); code != 0) {
    DeleteFileW(temporary_wide.c_str());
    return errors::SystemError{path, code};
  }
  return std::nullopt;
}

}  // namespace metrics
