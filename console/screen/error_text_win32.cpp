#include "console/screen/error_text_win32.hpp"

#include <cstdio>

#include "console/screen/console_modes_win32.hpp"
#include "console/screen/error_text.hpp"

namespace console {
namespace win32 {

std::wstring console_text(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  if (length <= 0) return std::wstring(text.begin(), text.end());  // bytes as characters
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  std::wstring lines;  // a lone LF as text mode writes it
  lines.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    if (wide[i] == L'\n' && (i == 0 || wide[i - 1] != L'\r')) lines.push_back(L'\r');
    lines.push_back(wide[i]);
  }
  return lines;
}

}  // namespace win32

namespace {

void write_wide(HANDLE console, std::wstring_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(text.size() < 8192 ? text.size() : 8192);
    if (!WriteConsoleW(console, text.data(), chunk, &written, nullptr) || written == 0) return;
    text.remove_prefix(written);
  }
}

void write_to(std::FILE* stream, DWORD which, std::string_view text) {
  std::fflush(stream);  // whatever stdio holds goes first, in order
  const HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  if (win32::is_console(handle)) {
    write_wide(handle, win32::console_text(text));
    return;
  }
  // A file or a pipe: as stdio writes it (line ends as text mode makes them).
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

void write_error_text(std::string_view text) { write_to(stderr, STD_ERROR_HANDLE, text); }

void write_output_text(std::string_view text) { write_to(stdout, STD_OUTPUT_HANDLE, text); }

}  // namespace console
