// Holding the console window open on Windows: a fresh pair of console
// handles, since the terminal's restore has closed the output handle of set-up.

#include <windows.h>

#include <string>

#include "console/screen/console_hold.hpp"
#include "console/screen/console_modes_win32.hpp"

namespace console {
namespace {

HANDLE open_console(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

void wait_for_key(HANDLE in) {
  // Keys typed before the notice was shown do not close the window.
  FlushConsoleInputBuffer(in);
  for (;;) {
    INPUT_RECORD record{};
    DWORD got = 0;
    if (!ReadConsoleInputW(in, &record, 1, &got) || got == 0) return;
    if (win32::ends_hold(record)) return;
  }
}

}  // namespace

void hold_console_before_exit(bool had_report_or_failure) {
  DWORD ids[2] = {};
  if (!win32::holds_window(had_report_or_failure, GetConsoleProcessList(ids, 2),
                           GetConsoleWindow() != nullptr)) {
    return;
  }
  const HANDLE out = open_console(L"CONOUT$");
  const HANDLE in = open_console(L"CONIN$");
  if (out != INVALID_HANDLE_VALUE && in != INVALID_HANDLE_VALUE) {
    std::wstring line = L"\r\n";
    for (const char* c = kHoldNotice; *c != '\0'; ++c) line.push_back(static_cast<wchar_t>(*c));
    DWORD written = 0;
    WriteConsoleW(out, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    wait_for_key(in);
  }
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
}

}  // namespace console
