#pragma once
// The table of the 256 serial ports and the six operations on
// them. Every result and error code is kept here, in portable code; the
// system is reached only through a DeviceOpener.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "serial/device.hpp"
#include "values/number.hpp"

namespace serial {

inline constexpr std::int32_t kFirstPort = 1;
inline constexpr std::int32_t kLastPort = 256;
// The most bytes one read of a device takes in for later receives.
inline constexpr std::size_t kReadAhead = 512;

// The arguments of one init, as the caller gave them.
struct LineSettings {
  std::int32_t baud = 0;
  std::optional<std::string> parity;
  std::int32_t data_bits = 0;
  std::int32_t stop_bits = 0;
};

struct PortEntry {
  std::unique_ptr<Device> handle;  // none: no connection (after a failed open, after close)
  std::int64_t read_limit_in_effect = 0;
  bool open = false;
  std::int32_t error_code = 0;
  std::uint32_t system_error_code = 0;
  std::int32_t number = 0;
  // The arguments of the last init that succeeded since the port was opened.
  std::optional<LineSettings> initialised_with;
  // Set by a receive whose bytes came with a read that reported lost bytes
  // (see ReadOutcome::bytes_lost), or with the first read after a read that
  // brought none but reported them; cleared by every other receive. The gap
  // is somewhere before the last byte of that read.
  bool bytes_lost = false;

  // Bytes a read brought beyond what its receive asked for: the next
  // receives hand them out before the device is read again.
  std::vector<std::uint8_t> held;
  std::size_t held_next = 0;
  std::size_t held_end = 0;
  bool held_after_loss = false;  // the held bytes came with a read that reported a loss
  bool loss_unreported = false;  // a read that brought nothing reported a loss
};

class PortTable {
 public:
  explicit PortTable(DeviceOpener& opener);

  bool open(std::int32_t port);
  bool init(std::int32_t port, std::int32_t baud, std::optional<std::string_view> parity,
            std::int32_t data_bits, std::int32_t stop_bits);
  // buffers: 1 input, 2 output, 3 (or absent) both.
  bool flush(std::int32_t port, std::optional<std::int32_t> buffers = std::nullopt);
  // Bytes received (1 or more) or -1. Asks for count bytes when 0 <= count <
  // buffer.size(), otherwise for the whole buffer; limit in ms, absent or
  // negative counts as 0.
  //
  // The device is read for everything that waits (up to kReadAhead bytes)
  // even when fewer are asked for; the rest is held for the next receives,
  // which give the results that receives of the device would have given
  // (flush of the input and close drop what is held). While it waits, the
  // receive watches `source` when one is given: when it ends the wait the
  // result is -1 with error code kErrorWaitEnded.
  std::int32_t receive(std::int32_t port, std::span<std::uint8_t> buffer,
                       std::optional<std::int32_t> count = std::nullopt,
                       std::optional<std::int64_t> limit = std::nullopt,
                       WaitSource* source = nullptr);
  bool close(std::int32_t port);
  void close_all();

  // The entry of port 1..256; nullptr for a number that names no port.
  const PortEntry* entry(std::int32_t port) const;

  // What an open of port reaches now (DeviceOpener::device_name).
  std::string device_name(std::int32_t port) const { return opener_.device_name(port); }

  // init with the arguments kept in a LineSettings.
  bool init(std::int32_t port, const LineSettings& settings);

 private:
  PortEntry* find(std::int32_t port);
  // The open entry of port, or nullptr after recording "not open" (or for no port).
  PortEntry* find_open(std::int32_t port);
  // Records what a read gave; true when it brought bytes (`held` of them now
  // held in the entry, or 0 when the read went into the caller's buffer).
  static bool finish_read(PortEntry& entry, const errors::Result<ReadOutcome>& result,
                          std::size_t held);
  static void drop_held(PortEntry& entry);

  // The entry of port, made when the port is first named (nullptr for no
  // port): a station names one port of the 256, and the whole table's
  // ~38 KiB of entries stayed resident for it.
  PortEntry* slot(std::int32_t port) const;

  DeviceOpener& opener_;
  mutable std::array<std::unique_ptr<PortEntry>, kLastPort> entries_;
};

// The port number an answer names: a fraction is cut toward zero, no value is
// 0, and a value outside the signed 32-bit range becomes 0 (no port).
std::int32_t port_number_from(const values::Answer& answer);

}  // namespace serial
