#pragma once
// One failure of a system call, carried from where the system was called up to
// the operator's notice: what failed (a path, a device, an action) and the
// system's own code (errno on POSIX, GetLastError() on Windows; 0 when the
// system gave no reason). The Italian words for a code come from one table per
// platform (reason_text_posix.cpp, reason_text_win32.cpp). A failure that no
// system code names (a library's own result, a loader's message) carries its
// words instead, with code 0.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace errors {

struct SystemError {
  // Constructors in place of the aggregate's, so that a failure may leave
  // out its words; a text alone never turns into a failure unasked.
  SystemError() = default;
  explicit SystemError(std::string what_failed) : what(std::move(what_failed)) {}
  SystemError(std::string what_failed, std::uint32_t system_code, std::string own_words = {})
      : what(std::move(what_failed)), code(system_code), words(std::move(own_words)) {}

  std::string what;
  std::uint32_t code = 0;
  std::string words;  // the reason when code is 0 and still there is one
};

// A failure told in words of its own, no system code behind it.
SystemError in_words(std::string words);

// The system's reason in a few Italian words, ASCII only so that every
// console shows it; "" for 0 (no reason given). A code the table does not
// know reads "errore di sistema N".
std::string reason_text(std::uint32_t code);

// A name that leads nowhere: no such file (on Windows, no such folder on
// the way either), as the platform's code says it; and that failure, for a
// stand-in of the system (the tests') to give.
bool is_missing(const SystemError& error);
SystemError missing(std::string what);

// The reason of a failure in a few Italian words: its code's, else its own
// words; "" when it has neither.
std::string reason_of(const SystemError& error);

// The tail a notice gets so that its own text stays as it is:
// " (WHAT: REASON)", " (WHAT)" without a reason, " (REASON)" without a what,
// and "" when there is neither.
std::string notice_tail(std::string_view what, std::uint32_t code);
std::string notice_tail(const SystemError& error);

}  // namespace errors
