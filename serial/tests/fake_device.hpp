#pragma once
// A serial device in memory for the port table's tests: it counts every call,
// hands out the bytes queued for it and fails the calls it is told to fail.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "serial/device.hpp"

namespace serial::testing {

struct FakeDeviceState {
  // What the device does.
  std::deque<std::uint8_t> incoming;
  std::optional<errors::SystemError> fail_fetch, fail_apply, fail_timeout, fail_purge, fail_read,
      fail_close;
  std::size_t most_per_read = SIZE_MAX;  // 1: a device read one byte at a time
  bool lose_bytes = false;               // the next read that brings bytes reports a loss
  bool wait_ends = false;                // a watching read with nothing to give is cut short

  // What was asked of it.
  int fetches = 0, applies = 0, timeout_sets = 0, purges = 0, reads = 0, closes = 0;
  int watching_reads = 0;
  std::vector<std::int64_t> timeouts;
  std::optional<LineConfig> applied;
  bool purged_input = false, purged_output = false;
  std::size_t last_read_size = 0;
};

class FakeOpener final : public DeviceOpener {
 public:
  OpenOutcome open(std::int32_t port) override;

  // The state behind every device opened for port (the same across reopens).
  FakeDeviceState& device(std::int32_t port);

  std::optional<errors::SystemError> fail_open;
  std::vector<std::int32_t> opened;  // port numbers, in order of the calls

 private:
  std::map<std::int32_t, std::shared_ptr<FakeDeviceState>> devices_;
};

}  // namespace serial::testing
