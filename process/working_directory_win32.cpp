/*
 * Compares the process's current directory with the system directory and, when they match, builds
 * the notice. The comparison works on the wide paths; the conversion to code page 437 comes last,
 * as it can lose characters. When either directory cannot be read there is no notice.
 */
#include "process/working_directory_win32.hpp"

#include <windows.h>

#include "console/screen/cp437.hpp"
#include "process/working_directory.hpp"

namespace logger {
namespace win32 {

namespace {

std::wstring_view without_final_backslash(std::wstring_view path) {
  // "C:\" keeps its backslash: "C:" alone is the drive's current directory.
  if (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.remove_suffix(1);
  return path;
}

}  // namespace

bool same_directory(std::wstring_view a, std::wstring_view b) {
  a = without_final_backslash(a);
  b = without_final_backslash(b);
  // An empty path matches nothing, not even another empty one.
  if (a.empty() || b.empty()) return false;
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::string screen_text(std::wstring_view path) {
  std::string out;
  for (const wchar_t ch : path) {
    if (ch >= 0x20 && ch < 0x7F) {
      out.push_back(static_cast<char>(ch));
    } else if (const auto byte = console::unicode_to_cp437(static_cast<char16_t>(ch))) {
      out.push_back(static_cast<char>(*byte));
    } else {
      out.push_back('?');
    }
  }
  return out;
}

}  // namespace win32

std::optional<std::string> working_directory_notice() {
  wchar_t system[MAX_PATH + 1] = {};
  const UINT system_length = GetSystemDirectoryW(system, MAX_PATH + 1);
  if (system_length == 0 || system_length > MAX_PATH) return std::nullopt;
  // Without a buffer the call returns the size needed, final null included. The second call
  // returns the length without the null, so the resize drops it.
  const DWORD length = GetCurrentDirectoryW(0, nullptr);
  if (length == 0) return std::nullopt;
  std::wstring current(length, L'\0');
  current.resize(GetCurrentDirectoryW(length, current.data()));
  if (!win32::same_directory(current, std::wstring_view(system, system_length))) {
    return std::nullopt;
  }
  return system_directory_notice(win32::screen_text(current));
}

}  // namespace logger
