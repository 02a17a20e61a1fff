/*
 * Simulates serial ports in memory. The opener keeps one shared state per port number and every
 * device it opens works on that state, so a test can queue bytes or set failures before the open
 * and still read the counters after the device is gone. Calls are counted before a set failure is
 * returned, so failed calls count too.
 */
#include "fake_device.hpp"

#include <algorithm>

namespace serial::testing {
namespace {

DeviceResult given(const std::optional<errors::SystemError>& failure) {
  if (failure) return *failure;
  return {};
}

class FakeDevice final : public Device {
 public:
  explicit FakeDevice(std::shared_ptr<FakeDeviceState> state) : state_(std::move(state)) {}

  DeviceResult fetch_line_state() override {
    ++state_->fetches;
    return given(state_->fail_fetch);
  }
  DeviceResult apply_line_settings(const LineConfig& config) override {
    ++state_->applies;
    if (state_->fail_apply) return *state_->fail_apply;
    state_->applied = config;
    return {};
  }
  DeviceResult set_read_timeout(std::int64_t limit_ms) override {
    ++state_->timeout_sets;
    if (state_->fail_timeout) return *state_->fail_timeout;
    state_->timeouts.push_back(limit_ms);
    return {};
  }
  DeviceResult purge(bool input, bool output) override {
    ++state_->purges;
    if (state_->fail_purge) return *state_->fail_purge;
    state_->purged_input = input;
    state_->purged_output = output;
    if (input) state_->incoming.clear();
    return {};
  }
  errors::Result<ReadOutcome> read(std::span<std::uint8_t> buffer) override {
    ++state_->reads;
    state_->last_read_size = buffer.size();
    if (state_->fail_read) return *state_->fail_read;
    // The smallest limit wins: room for 4, 10 bytes queued and most_per_read 3 give 3. An empty
    // queue gives 0 bytes at once, not a failure.
    const std::size_t n = std::min({buffer.size(), state_->incoming.size(), state_->most_per_read});
    for (std::size_t i = 0; i < n; ++i) {
      buffer[i] = state_->incoming.front();
      state_->incoming.pop_front();
    }
    ReadOutcome outcome{n};
    // The loss is reported once, with the next read that delivers bytes; an empty read leaves the
    // flag set.
    if (n > 0 && state_->lose_bytes) {
      outcome.bytes_lost = true;
      state_->lose_bytes = false;
    }
    return outcome;
  }
  errors::Result<ReadOutcome> read_watching(std::span<std::uint8_t> buffer,
                                            WaitSource& source) override {
    ++state_->watching_reads;
    // Queued bytes or a set failure take precedence over the ended wait and go through read().
    // This branch bypasses read(), so it must count the read itself.
    if (state_->wait_ends && state_->incoming.empty() && !state_->fail_read) {
      ++state_->reads;
      state_->last_read_size = buffer.size();
      (void)source;
      ReadOutcome outcome;
      outcome.cut_short = true;
      return outcome;
    }
    return read(buffer);
  }
  DeviceResult close() override {
    ++state_->closes;
    return given(state_->fail_close);
  }

 private:
  std::shared_ptr<FakeDeviceState> state_;
};

}  // namespace

FakeDeviceState& FakeOpener::device(std::int32_t port) {
  auto& slot = devices_[port];
  if (!slot) slot = std::make_shared<FakeDeviceState>();
  return *slot;
}

OpenOutcome FakeOpener::open(std::int32_t port) {
  opened.push_back(port);
  if (fail_open) return *fail_open;
  // Creates the state if the test has not done so, so the device never gets a null pointer.
  device(port);
  return OpenOutcome(std::make_unique<FakeDevice>(devices_[port]));
}

}  // namespace serial::testing
