#include "flow/line_reader.hpp"

#include <array>
#include <string>

#include "flow/port_notices.hpp"
#include "flow/statements.hpp"
#include "serial/error_codes.hpp"

namespace logger {
namespace {

constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint32_t kRetryPeriodMs = 1000;
// The most bytes one call reads once asked to stop: more than a port's input
// buffer holds (a terminal driver's is 4 KiB), so that an instrument that
// never pauses cannot hold the end off.
constexpr std::size_t kBytesAtEndBound = 8192;

bool accepted(std::uint8_t byte) {
  return (byte >= '0' && byte <= '9') || byte == kCarriageReturn || byte == kLineFeed ||
         byte == '-';
}

class Reader {
 public:
  Reader(serial::PortTable& ports, values::Clock& clock, std::int32_t port,
         const ReaderSetup& setup, ReaderEvents& events)
      : ports_(ports), clock_(clock), port_(port), setup_(setup), events_(events) {}

  std::optional<values::Number> read_line() {
    events_.statement(statement::reader_slot);
    std::array<std::uint8_t, 1> slot{'Z'};
    events_.statement(statement::reader_line);
    std::string line;

    if (ports_.entry(port_) == nullptr) return wait_for_stop();
    if (!usable()) {
      if (!recover(!setup_.unavailable_notice_shown)) return std::nullopt;
    }

    serial::WaitSource* const keys = events_.wait_source();
    // After a read that reported lost bytes, every line with a byte of that
    // read is dropped, and the line after it too: the gap can be anywhere up
    // to the moment the loss was noticed, which is after the read.
    bool skipping = false;
    // Once asked to stop, the bytes the port already holds are still read,
    // at once and without a wait, so that a line the instrument sent whole
    // before the end is not lost with the end; what is not there now is not
    // waited for. The line begun before the stop goes on with them.
    bool ending = false;
    std::size_t taken_at_end = 0;
    bool line_start = true;
    for (;;) {
      events_.statement(statement::reader_receive);
      // A byte the last read brought along is handed out at once: no wait,
      // no failure, so it needs no look at the clock, and none at the keys
      // unless it opens a line (a backlog read in one go is many lines, and
      // a key must still act between them). A receive that reads the device
      // looks at both: once per read, not once per byte of the line.
      const bool reads_device = !holds_bytes();
      if (!ending && (reads_device || line_start) && events_.should_stop()) ending = true;
      line_start = false;
      if (ending) {
        // Nothing more there (or the port failed): the line begun is dropped.
        if (taken_at_end == kBytesAtEndBound) return std::nullopt;
        ++taken_at_end;
        if (ports_.receive(port_, slot, 1, 0) < 1) return std::nullopt;
      } else {
        const std::uint32_t started = reads_device ? clock_.milliseconds() : 0;
        if (ports_.receive(port_, slot, 1, kReceiveLimitMs, keys) < 1) {
          const std::int32_t code = ports_.entry(port_)->error_code;
          if (code == serial::kErrorWaitEnded) continue;  // a key: should_stop() says what it was
          const bool timed_out = code == serial::kErrorTimeout;
          // No spinning on a receive that failed at once: wait out its second.
          wait_rest_of_period(started);
          if (!timed_out) {
            line.clear();  // the rest of that line is lost with the port
            if (!recover(true)) return std::nullopt;
          }
          continue;  // nothing arrived: the slot's old byte is not taken again
        }
      }

      events_.statement(statement::reader_byte_came);
      const bool after_loss = ports_.entry(port_)->bytes_lost;
      if (after_loss) {
        line.clear();
        skipping = true;
      }
      if (accepted(slot[0])) {
        events_.statement(statement::reader_keep_byte);
        line.push_back(static_cast<char>(slot[0]));
      }
      // One byte is added at a time, so a CR LF pair can only be the last two.
      events_.statement(statement::reader_line_end);
      const std::size_t size = line.size();
      if (size >= 2 && line[size - 2] == kCarriageReturn && line[size - 1] == kLineFeed) {
        if (!skipping) break;
        skipping = after_loss;  // a line end of a later read: the next line counts
        line.clear();
        continue;
      }
      if (size >= kLineTextBound) {
        // No line is this long: drop it, but let a CR at the end still pair with an LF.
        line = line.back() == kCarriageReturn ? std::string(1, kCarriageReturn) : std::string();
      }
    }
    events_.statement(statement::reader_value);
    return values::text_to_number(line);
  }

 private:
  bool holds_bytes() const {
    const serial::PortEntry* entry = ports_.entry(port_);
    return entry->held_next < entry->held_end;
  }

  // Open and initialised since its open: the state in which the flow leaves a working port.
  bool usable() const {
    const serial::PortEntry* entry = ports_.entry(port_);
    return entry->open && entry->initialised_with.has_value();
  }

  void wait_rest_of_period(std::uint32_t started) {
    const std::uint32_t passed = clock_.milliseconds() - started;  // modulo 2^32: wrap-safe
    if (passed < kRetryPeriodMs) events_.pause(clock_, kRetryPeriodMs - passed);
  }

  // Closes the port and opens it again once a second until it works. False
  // when the caller asked to stop meanwhile.
  bool recover(bool announce) {
    // The reason is the failed operation's, before the close records its own.
    const errors::SystemError why = port_failure(ports_.entry(port_), setup_.device);
    if (ports_.entry(port_)->open) ports_.close(port_);
    events_.port_state(false);
    if (announce) events_.notice(port_unavailable_notice(port_, why));
    const std::uint32_t away_since = clock_.milliseconds();
    bool ports_named = false;
    for (;;) {
      events_.statement(statement::reader_receive);
      if (events_.should_stop()) return false;
      const std::uint32_t started = clock_.milliseconds();
      // A replugged adapter often comes back under another number: after a
      // minute, the operator is told which ones there are.
      if (!ports_named && started - away_since >= kPresentPortsAfterMs) {
        ports_named = true;
        if (const auto present = events_.ports_present_now()) {
          events_.notice(present_ports_notice(*present));
        }
      }
      if (reopen()) {
        events_.port_state(true);
        events_.notice(port_available_notice(port_));
        return true;
      }
      wait_rest_of_period(started);
    }
  }

  bool reopen() {
    if (!ports_.open(port_)) return false;
    if (ports_.init(port_, setup_.settings) && ports_.flush(port_)) return true;
    ports_.close(port_);
    return false;
  }

  // A number that names no port can never deliver: say so once, then only
  // look at the keyboard once a second.
  std::optional<values::Number> wait_for_stop() {
    events_.port_state(false);
    if (!setup_.unavailable_notice_shown) events_.notice(port_unavailable_notice(port_));
    for (;;) {
      events_.statement(statement::reader_receive);
      if (events_.should_stop()) return std::nullopt;
      events_.pause(clock_, kRetryPeriodMs);
    }
  }

  serial::PortTable& ports_;
  values::Clock& clock_;
  std::int32_t port_;
  const ReaderSetup& setup_;
  ReaderEvents& events_;
};

}  // namespace

errors::SystemError port_failure(const serial::PortEntry* entry, const std::string& device) {
  return errors::SystemError{device, entry == nullptr ? 0 : entry->system_error_code};
}

std::optional<values::Number> LEGGEDASERIALE(serial::PortTable& ports, values::Clock& clock,
                                             std::int32_t port, const ReaderSetup& setup,
                                             ReaderEvents& events) {
  return Reader(ports, clock, port, setup, events).read_line();
}

}  // namespace logger
