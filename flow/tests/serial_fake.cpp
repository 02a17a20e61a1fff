/*
 * Plays a queued script of bytes, pauses, losses, keys and disappearances against a fake clock, in
 * place of a real serial device. The scripting calls append steps, open hands out a device that
 * refers back to the line, and that device's reads consume steps from the front. Presence, script
 * and counters live in the line, so they outlast a device, and steps left after a disappearance
 * are played to reads made once open succeeds again.
 */
#include "serial_fake.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include "errors/system_error.hpp"

namespace logger::testing {
namespace {

// The system's codes the fake's failures carry (the same on both platforms,
// so that the tests' notices read the same): the line gone, the settings
// refused, the device not there.
constexpr std::uint32_t kGoneCode = 22;
constexpr std::uint32_t kRefusedCode = 87;
constexpr std::uint32_t kMissingCode = 2;

errors::SystemError failure(std::uint32_t code) { return errors::SystemError{{}, code}; }

// Keeps only its read limit; everything else is in the line, which must therefore outlive it.
class FakeDevice final : public serial::Device {
 public:
  explicit FakeDevice(FakeSerialLine& line) : line_(line) {}

  serial::DeviceResult fetch_line_state() override { return alive(); }
  serial::DeviceResult apply_line_settings(const serial::LineConfig& config) override {
    if (line_.fail_init) return failure(kRefusedCode);
    // Recorded before presence is checked, so the settings are kept even when the call then fails
    // because the device is gone.
    line_.applied = config;
    return alive();
  }
  serial::DeviceResult set_read_timeout(std::int64_t limit_ms) override {
    limit_ms_ = limit_ms;
    return alive();
  }
  // Only counted: scripted bytes stay queued.
  serial::DeviceResult purge(bool, bool) override {
    ++line_.purges;
    return alive();
  }
  errors::Result<serial::ReadOutcome> read(std::span<std::uint8_t> buffer) override {
    return line_.read(buffer.size(), buffer.data(), limit_ms_);
  }
  errors::Result<serial::ReadOutcome> read_watching(std::span<std::uint8_t> buffer,
                                                    serial::WaitSource& source) override {
    return line_.read(buffer.size(), buffer.data(), limit_ms_, &source);
  }
  serial::DeviceResult close() override {
    ++line_.closes;
    return {};
  }

 private:
  serial::DeviceResult alive() const {
    if (line_.present()) return {};
    return failure(kGoneCode);
  }

  FakeSerialLine& line_;
  std::int64_t limit_ms_ = 0;
};

}  // namespace

FakeSerialLine& FakeSerialLine::send(std::string_view bytes) {
  // One step per byte, so a read can stop anywhere inside the text and the next one carries on
  // from there.
  for (char c : bytes) script_.push_back({Step::Kind::byte, static_cast<std::uint8_t>(c), {}});
  return *this;
}

FakeSerialLine& FakeSerialLine::pause(std::uint32_t ms) {
  script_.push_back({Step::Kind::pause, 0, ms});
  return *this;
}

FakeSerialLine& FakeSerialLine::go_away(std::optional<std::uint32_t> back_after_ms) {
  script_.push_back({Step::Kind::away, 0, back_after_ms});
  return *this;
}

FakeSerialLine& FakeSerialLine::lose() {
  script_.push_back({Step::Kind::lose, 0, {}});
  return *this;
}

FakeSerialLine& FakeSerialLine::key() {
  script_.push_back({Step::Kind::key, 0, {}});
  return *this;
}

// Acts at once, unlike go_away, which waits its turn in the script. With elapsed at 5000 and
// back_after_ms 2000, open succeeds from 7000; without a value any earlier return time is dropped.
void FakeSerialLine::unplug(std::optional<std::uint32_t> back_after_ms) {
  present_ = false;
  back_at_.reset();
  if (back_after_ms) back_at_ = clock_.elapsed + *back_after_ms;
}

serial::OpenOutcome FakeSerialLine::open(std::int32_t) {
  // The only place where the device comes back: reads keep failing after the time has passed until
  // someone opens again.
  if (!present_ && back_at_ && clock_.elapsed >= *back_at_) present_ = true;
  if (!present_) {
    ++open_failures;
    return failure(kMissingCode);
  }
  ++opens;
  return serial::OpenOutcome(std::make_unique<FakeDevice>(*this));
}

errors::Result<serial::ReadOutcome> FakeSerialLine::read(std::size_t wanted, std::uint8_t* into,
                                                         std::int64_t limit_ms,
                                                         serial::WaitSource* source) {
  ++reads;
  // As a watching read: the source is asked before the wait and hears of
  // its end, and of the port's bytes that ended it.
  errors::Result<serial::ReadOutcome> outcome{serial::ReadOutcome{.cut_short = true}};
  // A stop already requested plays no step and leaves the clock alone; the read comes back cut
  // short with no bytes.
  if (source == nullptr || !source->stop_requested()) {
    outcome = read_step(wanted, into, limit_ms, source);
  }
  const std::size_t count = outcome ? (*outcome).count : 0;
  if (source != nullptr && count > 0) source->port_ready();  // the wait ended on the port's bytes
  if (source != nullptr) source->waited();
  // Failed and cut-short reads count here too, not just time-outs.
  if (count == 0) ++empty_reads;
  bytes_given += count;
  return outcome;
}

errors::Result<serial::ReadOutcome> FakeSerialLine::read_step(std::size_t wanted,
                                                              std::uint8_t* into,
                                                              std::int64_t limit_ms,
                                                              serial::WaitSource* source) {
  if (!present_) return failure(kGoneCode);
  std::int64_t waited = 0;
  while (!script_.empty()) {
    Step& step = script_.front();
    if (step.kind == Step::Kind::lose) {
      losing_ = true;
      script_.pop_front();
      continue;
    }
    if (step.kind == Step::Kind::key) {
      // The key is used up even when no source takes it, so a plain read passes over it.
      script_.pop_front();
      if (source != nullptr && source->take()) {
        serial::ReadOutcome cut;
        cut.cut_short = true;
        return cut;
      }
      continue;
    }
    if (step.kind == Step::Kind::away) {
      // Copied first, because step refers to the queue's front and pop_front destroys it.
      const auto back_after_ms = step.ms;
      script_.pop_front();
      unplug(back_after_ms);
      return failure(kGoneCode);
    }
    if (step.kind == Step::Kind::pause) {
      const std::int64_t left = limit_ms - waited;
      // What the source asks to take in at a time (a chore's deadline)
      // ends a turn of the wait there, as in the real wait.
      std::optional<std::uint32_t> due = source ? source->due_in_ms() : std::nullopt;
      if (source != nullptr && input_ready_at) {
        if (const std::optional<std::uint64_t> at = input_ready_at()) {
          const auto in =
              static_cast<std::uint32_t>(*at > clock_.elapsed ? *at - clock_.elapsed : 0);
          due = due ? std::min(*due, in) : in;
        }
      }
      // A due time exists only with a source, so source is not null inside this branch.
      if (due && *due < left && *due < *step.ms) {
        // At least 1 ms, or a due time of 0 that the source does not take would loop forever.
        const std::uint32_t turn = std::max<std::uint32_t>(*due, 1);
        clock_.advance(turn);
        *step.ms -= turn;
        waited += turn;
        if (source->take()) {
          serial::ReadOutcome cut;
          cut.cut_short = true;
          return cut;
        }
        continue;
      }
      // With a limit of 1000 and pauses of 300 and 900, the first is waited out, 700 of the second
      // pass, and 200 stay for the next read.
      if (*step.ms >= left) {  // the limit passes first
        clock_.advance(static_cast<std::uint32_t>(left));
        *step.ms -= static_cast<std::uint32_t>(left);
        if (*step.ms == 0) script_.pop_front();
        return serial::ReadOutcome{};
      }
      clock_.advance(*step.ms);
      waited += *step.ms;
      script_.pop_front();
      continue;
    }
    std::size_t n = 0;
    while (n < wanted && !script_.empty() && script_.front().kind == Step::Kind::byte) {
      into[n++] = script_.front().byte;
      script_.pop_front();
    }
    // A read that reaches bytes costs 1 ms, however many it takes.
    clock_.advance(1);
    serial::ReadOutcome outcome{n};
    // The loss is reported once; a time-out in between leaves it pending.
    outcome.bytes_lost = std::exchange(losing_, false);
    return outcome;
  }
  clock_.advance(static_cast<std::uint32_t>(limit_ms));  // nothing more will come
  return serial::ReadOutcome{};
}

}  // namespace logger::testing
