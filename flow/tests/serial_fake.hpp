#pragma once
// A scripted serial line for the line reader's tests: the instrument's bytes,
// its pauses, and the moments the device goes away and comes back, played
// against a fake clock through the real port table.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>

#include "line_reader_fake_clock.hpp"
#include "serial/device.hpp"

namespace logger::testing {

class FakeSerialLine final : public serial::DeviceOpener {
 public:
  explicit FakeSerialLine(FakeClock& clock) : clock_(clock) {}

  // The instrument sends these bytes, one after the other, as fast as they are read.
  FakeSerialLine& send(std::string_view bytes);
  // The instrument is silent for this long before the next byte.
  FakeSerialLine& pause(std::uint32_t ms);
  // The device goes away here; it can be opened again after back_after_ms
  // (never, without it).
  FakeSerialLine& go_away(std::optional<std::uint32_t> back_after_ms = std::nullopt);
  // The device reports bytes lost with the next read that brings bytes.
  FakeSerialLine& lose();
  // A key is typed here: a watching read hands it to its wait source.
  FakeSerialLine& key();
  // The device is away from now on (a start-up without it), back after back_after_ms.
  void unplug(std::optional<std::uint32_t> back_after_ms);

  serial::OpenOutcome open(std::int32_t port) override;

  // What was asked of the line.
  int opens = 0, open_failures = 0, reads = 0, purges = 0, closes = 0;
  int empty_reads = 0;          // reads that brought no byte
  std::size_t bytes_given = 0;  // by all reads
  std::optional<serial::LineConfig> applied;
  bool fail_init = false;  // init's apply step fails while set
  // When the console's input is ready next (clock.elapsed), or nullopt: a
  // watching read's wait hands it to its source then, as the real wait
  // wakes for a key.
  std::function<std::optional<std::uint64_t>()> input_ready_at;

  // Used by the fake device.
  // source: the wait source of a watching read, or nullptr.
  errors::Result<serial::ReadOutcome> read(std::size_t wanted, std::uint8_t* into,
                                           std::int64_t limit_ms,
                                           serial::WaitSource* source = nullptr);
  bool present() const { return present_; }

 private:
  errors::Result<serial::ReadOutcome> read_step(std::size_t wanted, std::uint8_t* into,
                                                std::int64_t limit_ms, serial::WaitSource* source);

  struct Step {
    enum class Kind { byte, pause, away, lose, key } kind;
    std::uint8_t byte = 0;
    std::optional<std::uint32_t> ms;
  };

  FakeClock& clock_;
  std::deque<Step> script_;
  bool present_ = true;
  bool losing_ = false;
  std::optional<std::uint64_t> back_at_;  // clock.elapsed from which it can be opened again
};

}  // namespace logger::testing
