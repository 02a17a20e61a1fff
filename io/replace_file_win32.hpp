#pragma once
// Giving a file its new contents by a rename over it, shared by the Windows
// back ends that replace a file whole (the metrics, the report's page and
// table). A reader may hold the old file open without sharing its deletion
// (a collector of metrics, a spreadsheet with the table): the rename then
// fails until it lets go, which is often a matter of milliseconds.

#include <windows.h>

#include <functional>
#include <string>

namespace io::win32 {

// About how long a held file is tried again, and the pause between tries.
inline constexpr ULONGLONG kHeldRetryMs = 200;
inline constexpr DWORD kHeldPauseMs = 10;

// Renames `from` to `to` in place of any file of that name, trying again
// while another program holds `to`. 0, or the system's error code: a file
// still held at the end reads as ERROR_SHARING_VIOLATION, whichever code the
// rename gave (ERROR_ACCESS_DENIED for a reader that did not share the
// deletion), since that is the reason the operator can act on.
DWORD replace_file(const std::wstring& from, const std::wstring& to);

// The same with the wait between tries given: `pause` waits and says
// whether to try again.
DWORD replace_file(const std::wstring& from, const std::wstring& to,
                   const std::function<bool()>& pause);

}  // namespace io::win32
