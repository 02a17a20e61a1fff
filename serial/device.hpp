#pragma once
// The narrow interface between the port table and the operating system: one
// open connection to one serial device, and the opener that makes it. Each
// platform has one back end (device_posix.cpp, device_win32.cpp); the port
// table and the tests see only this header.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "errors/result.hpp"
#include "serial/port_bindings.hpp"
#include "serial/wait_source.hpp"

namespace serial {

// What a call on the device gives back: nothing, or the failure with the
// system's own code (errno on POSIX, GetLastError() on Windows; 0 when the
// call failed but the system gave no reason), translated where the system
// was called. The failure names no device: the caller knows which it opened.
using DeviceResult = errors::Result<void>;

enum class Parity : std::uint8_t { none = 0, odd = 1, even = 2, mark = 3, space = 4 };
enum class StopBits : std::uint8_t { one = 0, two = 2 };

// Line settings already checked by the port table.
struct LineConfig {
  std::int32_t baud = 0;       // 0 keeps the rate the device has
  std::int32_t data_bits = 8;  // 5..8
  Parity parity = Parity::none;
  StopBits stop_bits = StopBits::one;
};

// What a read that did not fail brought.
struct ReadOutcome {
  std::size_t count = 0;  // bytes stored from buffer[0] on; 0 when the limit passed
  // The wait source ended the wait before any byte came (count is 0).
  bool cut_short = false;
  // The driver reports bytes lost since the last read (an overrun, a framing
  // or parity error): somewhere before the last of these bytes the line has
  // a gap.
  bool bytes_lost = false;
};

class Device {
 public:
  virtual ~Device() = default;
  // Reads the device's current line state and keeps it for apply_line_settings.
  virtual DeviceResult fetch_line_state() = 0;
  // Overwrites the fetched state with these settings (binary, no flow control,
  // receiver on, parity not checked, DTR and RTS raised) and applies it.
  virtual DeviceResult apply_line_settings(const LineConfig& config) = 0;
  // From now on a read returns at once with the bytes already there, or with
  // the first byte to arrive within limit_ms, or with none after limit_ms.
  // 0 means: return at once, possibly with nothing.
  virtual DeviceResult set_read_timeout(std::int64_t limit_ms) = 0;
  // Discards what was received and not read (input) and/or not yet sent (output).
  virtual DeviceResult purge(bool input, bool output) = 0;
  // One synchronous read into the whole of buffer, with the time-out in force.
  virtual errors::Result<ReadOutcome> read(std::span<std::uint8_t> buffer) = 0;
  // The same read, whose wait for the first byte also watches source and
  // ends when source asks (cut_short). A device that cannot watch a source
  // reads as read() does.
  virtual errors::Result<ReadOutcome> read_watching(std::span<std::uint8_t> buffer,
                                                    WaitSource& source) {
    (void)source;
    return read(buffer);
  }
  // Releases the device; the object must not be used afterwards.
  virtual DeviceResult close() = 0;
};

// A device open for use, or why the open failed.
using OpenOutcome = errors::Result<std::unique_ptr<Device>>;

class DeviceOpener {
 public:
  virtual ~DeviceOpener() = default;
  // Opens port 1..256 for exclusive use, without touching its settings.
  virtual OpenOutcome open(std::int32_t port) = 0;
  // What an open of port reaches now, for the operator and the station's
  // state ("/dev/ttyUSB0", a bound path, "COM3"); "" when it names nothing.
  virtual std::string device_name(std::int32_t port) const {
    (void)port;
    return {};
  }
};

// The opener of this platform's real devices.
DeviceOpener& system_device_opener();

// An opener of this platform's real devices that opens a bound port through
// its path (port_bindings.hpp) and every other port as system_device_opener().
std::unique_ptr<DeviceOpener> make_system_device_opener(PortBindings bindings);

}  // namespace serial
