#pragma once
// LEGGEDASERIALE: one line of the instrument, received a byte at a time, and
// its value. Keeps digits, "-", CR and LF, and returns once CR LF has come.
//
// Beyond the plain loop of receives it
//  - ignores a receive that brought no byte (the slot's old byte is not taken twice);
//  - keeps at most kLineTextBound bytes of one line: reached without CR LF,
//    what was kept is dropped except a final CR;
//  - never spins: a receive that fails at once is followed by a wait for the
//    rest of its 1000 ms;
//  - when the port is lost or not open, closes it, tells the operator once,
//    and once a second opens, initialises and flushes it again; the partial
//    line from before the loss is dropped, and the operator is told when the
//    port is back;
//  - lets its caller look at the keyboard before every read of the port and stop it,
//    and lets the receive's wait watch the keys (ReaderEvents::wait_source),
//    so that a key acts while the line is silent;
//  - when the device reports bytes lost (an overrun, a framing or parity
//    error), drops the line in progress and the rest of it up to its line
//    end: a gap inside a line never joins two readings into one;
//  - after a minute without the port, names the ports present now, once;
//  - once asked to stop, still reads at once, without a wait, what the port
//    already holds: a line completed by those bytes is returned.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/system_error.hpp"
#include "serial/port_list.hpp"
#include "serial/port_table.hpp"
#include "serial/wait_source.hpp"
#include "values/clock.hpp"
#include "values/number.hpp"

namespace logger {

inline constexpr std::size_t kLineTextBound = 256;
inline constexpr std::int64_t kReceiveLimitMs = 1000;
// How long the port is away before the ports present are named.
inline constexpr std::uint32_t kPresentPortsAfterMs = 60'000;

class ReaderEvents {
 public:
  virtual ~ReaderEvents() = default;
  // Called before the first receive of every line, before every receive
  // that reads the device (the other bytes one read brought along are
  // handed out without it) and once a second while the port is away: true
  // stops the reader's waiting at once (only what the port already holds
  // is read after it).
  virtual bool should_stop() = 0;
  // A line for the screen (the port notices).
  virtual void notice(std::string_view line) = 0;
  // The statement the reader has reached (74, 75, 77, 78, 79, 81, 85), for the
  // call levels of a cancellation report.
  virtual void statement(int number) { (void)number; }
  // The keys, watched by the wait of every receive: a receive whose wait they
  // end is followed by should_stop(). nullptr: the receive waits its limit.
  virtual serial::WaitSource* wait_source() { return nullptr; }
  // A pause of the reader (the rest of a second after a failed receive,
  // between tries of a port that is away). The flow's pause watches the keys
  // and may end early; the reader asks should_stop() after every pause.
  virtual void pause(values::Clock& clock, std::uint32_t ms) { clock.sleep_ms(ms); }
  // The port stopped working (up false) or works again after a loss (true).
  virtual void port_state(bool up) { (void)up; }
  // The serial ports present now, for the notice after a minute without the
  // port; nullopt: no notice.
  virtual std::optional<std::vector<serial::PresentPort>> ports_present_now() {
    return std::nullopt;
  }
};

struct ReaderSetup {
  // Applied by every reopen; the program flow's 9600, "N", 8, 1.
  serial::LineSettings settings{9600, std::string("N"), 8, 1};
  // True when the caller has already shown port_unavailable_notice for this
  // port (its open or init at start-up failed). The reader then does not show
  // it again when it finds the port unusable as a call begins; a port lost
  // during a call is always announced. The flow may leave it set for good:
  // the reader returns a line only while the port works.
  bool unavailable_notice_shown = false;
  // The device behind the port when the operator named it by its path
  // (--port /dev/serial/by-id/...), for the notices; empty otherwise.
  std::string device{};
};

// Why a port is not usable, from its entry's last failure: the system's code
// of the operation that failed, and `device` as what failed.
errors::SystemError port_failure(const serial::PortEntry* entry, const std::string& device);

// The value of the next complete line by the text-to-number rule, or no value
// when events.should_stop() asked to stop and the bytes the port held then
// completed no line. Called again after a stop, it asks should_stop() once
// more and returns the next line already held, if any.
std::optional<values::Number> LEGGEDASERIALE(serial::PortTable& ports, values::Clock& clock,
                                             std::int32_t port, const ReaderSetup& setup,
                                             ReaderEvents& events);

}  // namespace logger
