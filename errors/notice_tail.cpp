#include "errors/system_error.hpp"

namespace errors {

std::string notice_tail(std::string_view what, std::uint32_t code) {
  const std::string reason = reason_text(code);
  if (what.empty() && reason.empty()) return {};
  std::string tail = " (";
  tail += what;
  if (!what.empty() && !reason.empty()) tail += ": ";
  tail += reason;
  tail += ')';
  return tail;
}

std::string notice_tail(const SystemError& error) { return notice_tail(error.what, error.code); }

}  // namespace errors
