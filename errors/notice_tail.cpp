/*
 * Builds the bracketed end of a notice: each overload finds the reason's words, then both share
 * one join.
 */
#include "errors/system_error.hpp"

namespace errors {

namespace {

std::string tail_of(std::string_view what, const std::string& reason) {
  if (what.empty() && reason.empty()) return {};
  std::string tail = " (";
  tail += what;
  // The colon needs both sides, so a path alone gives " (/dev/ttyUSB0)".
  if (!what.empty() && !reason.empty()) tail += ": ";
  tail += reason;
  tail += ')';
  return tail;
}

}  // namespace

std::string notice_tail(std::string_view what, std::uint32_t code) {
  return tail_of(what, reason_text(code));
}

// Through reason_of, a failure with code 0 still shows its own words.
std::string notice_tail(const SystemError& error) { return tail_of(error.what, reason_of(error)); }

}  // namespace errors
