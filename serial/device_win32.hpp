#pragma once
// Details of the Windows back end that its tests check: the arguments of
// CreateFileW, the DCB fields that init overwrites and the time-outs of a
// read limit. Included only by the Windows back end and its tests.

#include <windows.h>

#include <cstdint>
#include <string>

#include "serial/device.hpp"

namespace serial::win32 {

struct OpenRequest {
  std::wstring name;  // \\.\COM<n>
  DWORD access;
  DWORD share_mode;
  DWORD creation;
  DWORD flags;
};

OpenRequest open_request(std::int32_t port);
// The same with the name of a path bound to the port (UTF-8) instead, when one is.
OpenRequest open_request(std::int32_t port, const PortBindings& bindings);

// Overwrites the fields of a DCB that GetCommState returned; the rest stay,
// except equal XonChar and XoffChar (some drivers report them so), which
// SetCommState refuses even with XON/XOFF off: they become 0x11 and 0x13.
void overwrite_line_settings(DCB& dcb, const LineConfig& config);

// The ClearCommError bits that mean received bytes were lost or garbled.
bool errors_lose_bytes(DWORD errors);

// The longest pause between bytes inside one read.
inline constexpr DWORD kByteGapMs = 2;

// The time-outs for a read limit in milliseconds (0: return at once).
COMMTIMEOUTS read_timeouts(std::int64_t limit_ms);

// The handles one wait watches, in this order, each there or not: the wait
// source's (a key acts before bytes), its wake event, the read's event, and
// the fine timer that keeps the wait's limit (its firing is a time-out).
struct WaitSet {
  bool source;
  bool wake;
  bool port;
  bool timer = false;
};
// What WaitForMultipleObjects on that set returned. A failed wait is
// neither a ready port nor a time-out.
enum class WaitMeaning : std::uint8_t { none, source, wake, port, failed };
WaitMeaning meaning_of_wait(DWORD result, const WaitSet& set);

// After a failed wait the caller pauses as long as it meant to wait (at most
// this long; a wait without a bound pauses this long), then tries again.
inline constexpr DWORD kLongestFailedWaitPauseMs = 1000;
DWORD pause_after_failed_wait(std::int64_t timeout_ms);

}  // namespace serial::win32
