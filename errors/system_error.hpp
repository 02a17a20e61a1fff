#pragma once
// One failure of a system call, carried from where the system was called up to
// the operator's notice: what failed (a path, a device, an action) and the
// system's own code (errno on POSIX, GetLastError() on Windows; 0 when the
// system gave no reason). The Italian words for a code come from one table per
// platform (reason_text_posix.cpp, reason_text_win32.cpp).

#include <cstdint>
#include <string>
#include <string_view>

namespace errors {

struct SystemError {
  std::string what;
  std::uint32_t code = 0;
};

// The system's reason in a few Italian words, ASCII only so that every
// console shows it; "" for 0 (no reason given). A code the table does not
// know reads "errore di sistema N".
std::string reason_text(std::uint32_t code);

// A name that leads nowhere: no such file (on Windows, no such folder on
// the way either), as the platform's code says it; and that failure, for a
// stand-in of the system (the tests') to give.
bool is_missing(const SystemError& error);
SystemError missing(std::string what);

// The tail a notice gets so that its own text stays as it is:
// " (WHAT: REASON)", " (WHAT)" without a reason, " (REASON)" without a what,
// and "" when there is neither.
std::string notice_tail(std::string_view what, std::uint32_t code);
std::string notice_tail(const SystemError& error);

}  // namespace errors
