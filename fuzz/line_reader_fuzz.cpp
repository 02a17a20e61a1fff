// LEGGEDASERIALE on a port that delivers any bytes, time-outs and lost
// connections: every line it returns has the value of the bytes it kept,
// its memory stays bounded, it never spins, and it stops when asked.

#include <sanitizer/allocator_interface.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "flow/line_reader.hpp"
#include "fuzz/fuzz_input.hpp"
#include "serial/device.hpp"
#include "serial/port_table.hpp"
#include "values/clock.hpp"
#include "values/number.hpp"

namespace {

using fuzz::check;

// What the port does next, read from the fuzzer's bytes.
struct Script {
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  std::size_t next = 0;
  bool with_events = false;  // 0xFE is a time-out, 0xFD a lost connection
  int reads_after_end = 0;
  int failures = 0;  // receives that brought no byte
  // Once the stop was asked, the reader takes what the port still holds
  // without a wait: a receive then that brings nothing ends the line, it is
  // no spin.
  bool stop_asked = false;
  bool exhausted() const { return next >= size; }
};

constexpr std::uint8_t kTimeOut = 0xFE;
constexpr std::uint8_t kLost = 0xFD;

class Clock final : public values::Clock {
 public:
  values::CivilTime local_now() override { return {}; }
  std::uint32_t milliseconds() override { return static_cast<std::uint32_t>(now_); }
  void sleep_ms(std::uint32_t ms) override { now_ += ms; }
  std::uint64_t now_ = 0xFFFFF000u;  // near the wrap of the 32-bit count
};

class Device final : public serial::Device {
 public:
  Device(Script& script, Clock& clock) : script_(script), clock_(clock) {}
  serial::DeviceResult fetch_line_state() override { return {}; }
  serial::DeviceResult apply_line_settings(const serial::LineConfig&) override { return {}; }
  serial::DeviceResult set_read_timeout(std::int64_t) override { return {}; }
  serial::DeviceResult purge(bool, bool) override { return {}; }  // bytes still to come stay
  errors::Result<serial::ReadOutcome> read(std::span<std::uint8_t> buffer) override {
    check(!buffer.empty(), "a read has room for a byte");  // one byte per read here
    if (script_.exhausted()) {
      check(++script_.reads_after_end < 3, "reads go on after the stop was asked");
      if (!script_.stop_asked) ++script_.failures;
      return serial::ReadOutcome{};
    }
    const std::uint8_t b = script_.bytes[script_.next++];
    if (script_.with_events && b == kTimeOut) {
      ++script_.failures;
      clock_.now_ += 1000;  // a real device waits out the limit
      return serial::ReadOutcome{};
    }
    if (script_.with_events && b == kLost) {
      ++script_.failures;
      return errors::SystemError{{}, 5};  // the device gone
    }
    buffer[0] = b;
    return serial::ReadOutcome{1};
  }
  serial::DeviceResult close() override { return {}; }

 private:
  Script& script_;
  Clock& clock_;
};

class Opener final : public serial::DeviceOpener {
 public:
  Opener(Script& script, Clock& clock) : script_(script), clock_(clock) {}
  serial::OpenOutcome open(std::int32_t) override {
    return serial::OpenOutcome(std::make_unique<Device>(script_, clock_));
  }

 private:
  Script& script_;
  Clock& clock_;
};

class Events final : public logger::ReaderEvents {
 public:
  Events(Script& script, std::size_t memory_baseline)
      : script_(script), baseline_(memory_baseline) {}
  bool should_stop() override {
    // The reader holds one bounded line; the port table a device or two.
    check(__sanitizer_get_current_allocated_bytes() < baseline_ + 16384, "memory stays bounded");
    check(++calls_ < 4 * script_.size + 64, "the reader keeps asking after the end");
    if (script_.exhausted()) script_.stop_asked = true;
    return script_.exhausted();
  }
  void notice(std::string_view line) override { check(!line.empty(), "a notice has text"); }

 private:
  Script& script_;
  std::size_t baseline_;
  std::size_t calls_ = 0;
};

bool accepted(std::uint8_t b) { return (b >= '0' && b <= '9') || b == 13 || b == 10 || b == '-'; }

// The lines the reader must return, from the same script by the plain rules.
std::vector<values::Number> expected_lines(const Script& s) {
  std::vector<values::Number> out;
  std::string line;
  for (std::size_t i = 0; i < s.size; ++i) {
    const std::uint8_t b = s.bytes[i];
    if (s.with_events && b == kTimeOut) continue;
    if (s.with_events && b == kLost) {
      line.clear();
      continue;
    }
    if (!accepted(b)) continue;
    line.push_back(static_cast<char>(b));
    if (line.size() >= 2 && line.substr(line.size() - 2) == "\r\n") {
      out.push_back(values::text_to_number(line));
      line.clear();
    } else if (line.size() >= logger::kLineTextBound) {
      line = line.back() == '\r' ? "\r" : "";
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  Script script{data + 1, size - 1};
  script.with_events = (flags & 1) != 0;
  const bool starts_closed = (flags & 2) != 0;  // the start-up open failed
  logger::ReaderSetup setup;
  setup.unavailable_notice_shown = (flags & 4) != 0;

  const std::vector<values::Number> expected = expected_lines(script);
  std::vector<values::Number> got;
  got.reserve(expected.size() + 1);

  Clock clock;
  Opener opener(script, clock);
  serial::PortTable ports(opener);
  constexpr std::int32_t port = 1;
  if (!starts_closed) {
    check(ports.open(port) && ports.init(port, setup.settings) && ports.flush(port),
          "the fake port opens");
  }
  Events events(script, __sanitizer_get_current_allocated_bytes());
  const std::uint64_t started = clock.now_;

  for (;;) {
    const std::optional<values::Number> line =
        logger::LEGGEDASERIALE(ports, clock, port, setup, events);
    if (!line) break;
    check(got.size() < expected.size(), "no more lines than the bytes hold");
    got.push_back(*line);
  }
  check(script.exhausted(), "the reader stops only when asked");
  check(got.size() == expected.size(), "every complete line is returned");
  for (std::size_t i = 0; i < got.size(); ++i) {
    check(got[i].kind == expected[i].kind && values::equal(got[i], expected[i]),
          "value is the text-to-number of the kept bytes");
  }
  // A receive that brings nothing is followed by the rest of its second.
  check(clock.now_ - started >= 1000u * static_cast<std::uint64_t>(script.failures),
        "no spinning on receives that bring nothing");

  // A number that names no port: the reader only looks at the keyboard, once a second.
  struct StopThird final : logger::ReaderEvents {
    int calls = 0;
    bool should_stop() override { return ++calls == 3; }
    void notice(std::string_view) override {}
  } stop_third;
  const std::uint64_t before = clock.now_;
  check(!logger::LEGGEDASERIALE(ports, clock, static_cast<std::int32_t>(flags) + 257, setup,
                                stop_third),
        "no line from a port that does not exist");
  check(clock.now_ - before >= 2000, "waits a second between looks at the keyboard");
  return 0;
}
