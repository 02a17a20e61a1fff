#pragma once
// Details of the Windows storage of the log that its tests check: how the
// log is opened, which marks a renewed log loses, and when a file held by
// another program is tried again. Included only by the Windows back end and
// its tests.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "io/wide_text_win32.hpp"
#include "log/log_storage.hpp"
#include "values/clock.hpp"

namespace logger::win32 {

// A file name, UTF-8 inside the program, as Windows' wide calls take it.
using io::wide;

struct OpenRequest {
  DWORD access;
  DWORD share_mode;
  DWORD creation;
  DWORD flags;
};

// Renew: reading and writing, shared for both with other programs (a viewer
// or a virus scanner that has the log open does not stop it), the file kept
// and then emptied with SetEndOfFile: CREATE_ALWAYS would refuse a hidden or
// system file and would need other programs to share deleting.
OpenRequest renew_request();

// Appends: append data without write data, so every WriteFile lands whole at
// the end of the file even with other writers; reading for the last byte.
OpenRequest append_request();

// The marks a renewed log is given: hidden and system taken off (a new log
// is the program's own, shown in the folder like any file), every other mark
// kept; nullopt when there is nothing to change.
std::optional<DWORD> attributes_after_renew(DWORD attributes);

// Another program holding the log for a moment (a virus scanner, a backup,
// a viewer opening it) makes opens fail with ERROR_SHARING_VIOLATION and
// writes with ERROR_LOCK_VIOLATION. Such a failure is tried again every
// kBusyPauseMs for up to kBusyBudgetMs before the record is kept; a hold
// that already outlasted the budget once (`held`, until an append or a
// renew gets through) is not waited for again: its records are kept at once
// and retried with the next append, as for any other failure.
bool is_hold(DWORD error);
inline constexpr std::uint32_t kBusyPauseMs = 100;
inline constexpr std::uint32_t kBusyBudgetMs = 500;
bool tries_again(DWORD error, std::uint32_t waited_ms, bool held);

// The storage, waiting on `clock` (tests give a fake one). The clock must
// outlive it.
std::unique_ptr<LogStorage> make_log_storage(values::Clock& clock);

}  // namespace logger::win32
