#include <windows.h>

#include <algorithm>

#include "cli/settings_file.hpp"
#include "errors/system_error.hpp"
#include "io/wide_text_win32.hpp"

namespace logger {
namespace {

using io::wide;

std::string reason(DWORD code) {
  std::string text = errors::reason_text(static_cast<std::uint32_t>(code));
  return text.empty() ? "motivo sconosciuto" : text;
}

}  // namespace

SettingsFileRead read_settings_file(const std::string& path, std::size_t max) {
  SettingsFileRead result;
  // Without FILE_FLAG_BACKUP_SEMANTICS a folder does not open; a pipe or a
  // device opens but is no disk file, and is refused before any read.
  const HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    result.problem = reason(GetLastError());
    return result;
  }
  if (GetFileType(file) != FILE_TYPE_DISK) {
    result.problem = "non e' un file regolare";
  } else {
    result.bytes.resize(max);
    std::size_t got = 0;
    while (got < max) {
      DWORD n = 0;
      const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(max - got, 1u << 20));
      if (!ReadFile(file, result.bytes.data() + got, ask, &n, nullptr)) {
        result.problem = reason(GetLastError());
        break;
      }
      if (n == 0) break;
      got += n;
    }
    result.bytes.resize(result.problem.empty() ? got : 0);
  }
  CloseHandle(file);
  return result;
}

}  // namespace logger
