/*
 * Runs the operations on numbered ports and leaves the outcome of each in the port's PortEntry, as
 * an error code beside the system's own. A call reaches its entry through slot(); init, flush,
 * receive and close go by way of find_open(), which turns them away unless open() succeeded
 * before. Reads of fewer than kReadAhead bytes pass through a buffer in the entry: receive() fills
 * it and hands out slices, while finish_read() sorts each read into data, time-out, ended wait or
 * failure.
 */
#include "serial/port_table.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "serial/error_codes.hpp"

namespace serial {
namespace {

void record(PortEntry& entry, const DeviceResult& result) {
  entry.error_code = result ? kErrorNone : error_code_of(result.error());
  entry.system_error_code = result ? 0 : result.error().code;
}

void record_read_failure(PortEntry& entry, const errors::SystemError& failure) {
  entry.error_code = read_error_code_of(failure);
  entry.system_error_code = failure.code;
}

// For outcomes the table decides itself: the system code is zeroed so that one from an earlier
// failure does not stay beside the new error code.
void record_own(PortEntry& entry, std::int32_t code) {
  entry.error_code = code;
  entry.system_error_code = 0;
}

// Only the first character counts, so "even" and "E" both give Parity::even. Absent or empty text
// means none, while an unknown letter such as 'X' gives nullopt, which init() turns into
// kErrorBadValue.
std::optional<Parity> parity_from(std::optional<std::string_view> letter) {
  if (!letter || letter->empty()) return Parity::none;
  switch ((*letter)[0]) {
    case 'N':
    case 'n':
      return Parity::none;
    case 'O':
    case 'o':
      return Parity::odd;
    case 'E':
    case 'e':
      return Parity::even;
    case 'M':
    case 'm':
      return Parity::mark;
    case 'S':
    case 's':
      return Parity::space;
    default:
      return std::nullopt;
  }
}

// 0 selects the default of 8; 5 to 8 pass through, and 4 or 9 gives nullopt.
std::optional<std::int32_t> data_bits_from(std::int32_t data_bits) {
  if (data_bits == 0) return 8;
  if (data_bits >= 5 && data_bits <= 8) return data_bits;
  return std::nullopt;
}

std::optional<StopBits> stop_bits_from(std::int32_t stop_bits) {
  if (stop_bits == 0 || stop_bits == 1) return StopBits::one;
  if (stop_bits == 2) return StopBits::two;
  return std::nullopt;
}

}  // namespace

PortTable::PortTable(DeviceOpener& opener) : opener_(opener) {}

// Although const, this can create an entry, as entries_ is mutable; even a look through entry()
// does so. Ports 1 to 256 map to indexes 0 to 255, so the range check must come first.
PortEntry* PortTable::slot(std::int32_t port) const {
  if (port < kFirstPort || port > kLastPort) return nullptr;
  std::unique_ptr<PortEntry>& kept = entries_[static_cast<std::size_t>(port - 1)];
  if (!kept) {
    kept = std::make_unique<PortEntry>();
    kept->number = port;
  }
  return kept.get();
}

PortEntry* PortTable::find(std::int32_t port) { return slot(port); }

const PortEntry* PortTable::entry(std::int32_t port) const { return slot(port); }

// An out-of-range port has no entry, so its failure leaves no error code anywhere.
PortEntry* PortTable::find_open(std::int32_t port) {
  PortEntry* entry = find(port);
  if (entry == nullptr) return nullptr;
  if (!entry->open) {
    record_own(*entry, kErrorNotOpen);
    return nullptr;
  }
  return entry;
}

bool PortTable::open(std::int32_t port) {
  PortEntry* entry = find(port);
  if (entry == nullptr) return false;
  if (entry->open) {
    record_own(*entry, kErrorAlreadyOpen);
    return false;
  }
  OpenOutcome outcome = opener_.open(port);
  record(*entry, outcome ? DeviceResult() : DeviceResult(outcome.error()));
  if (!outcome || !*outcome) {
    entry->handle.reset();
    return false;
  }
  entry->handle = outcome.take();
  drop_held(*entry);
  entry->open = true;
  entry->initialised_with.reset();
  return true;
}

bool PortTable::init(std::int32_t port, std::int32_t baud, std::optional<std::string_view> parity,
                     std::int32_t data_bits, std::int32_t stop_bits) {
  PortEntry* entry = find_open(port);
  if (entry == nullptr) return false;

  // The current state is fetched before the values are checked, as the
  // device's own state is the base that the new settings overwrite.
  const DeviceResult fetched = entry->handle->fetch_line_state();
  if (!fetched) {
    record(*entry, fetched);
    return false;
  }
  const auto parity_value = parity_from(parity);
  const auto data_bits_value = data_bits_from(data_bits);
  const auto stop_bits_value = stop_bits_from(stop_bits);
  // Checked before anything is applied, so a bad value leaves the line as it was. The baud rate is
  // passed on unchecked.
  if (!parity_value || !data_bits_value || !stop_bits_value) {
    record_own(*entry, kErrorBadValue);
    return false;
  }
  const LineConfig config{baud, *data_bits_value, *parity_value, *stop_bits_value};
  const DeviceResult applied = entry->handle->apply_line_settings(config);
  if (!applied) {
    record(*entry, applied);
    return false;
  }
  const DeviceResult timed = entry->handle->set_read_timeout(0);
  if (!timed) {
    record(*entry, timed);
    return false;
  }
  // Noted only after the device took the 0, because receive() skips set_read_timeout() when its
  // limit equals this value.
  entry->read_limit_in_effect = 0;
  // Keeps the raw arguments, not the converted ones: data_bits 0 stays 0 here although the device
  // was given 8. The parity text is copied, since the view need not outlive the call.
  entry->initialised_with =
      LineSettings{baud, parity ? std::optional<std::string>(std::string(*parity)) : std::nullopt,
                   data_bits, stop_bits};
  record(*entry, DeviceResult());
  return true;
}

bool PortTable::init(std::int32_t port, const LineSettings& settings) {
  std::optional<std::string_view> parity;
  if (settings.parity) parity = *settings.parity;
  return init(port, settings.baud, parity, settings.data_bits, settings.stop_bits);
}

bool PortTable::flush(std::int32_t port, std::optional<std::int32_t> buffers) {
  PortEntry* entry = find_open(port);
  if (entry == nullptr) return false;
  const std::int32_t which = buffers.value_or(3);
  if (which < 1 || which > 3) {
    record_own(*entry, kErrorBadValue);
    return false;
  }
  // The number is a pair of bits, 1 for input and 2 for output: 2 gives purge(false, true) and
  // leaves held bytes alone.
  const DeviceResult purged = entry->handle->purge((which & 1) != 0, (which & 2) != 0);
  if ((which & 1) != 0) drop_held(*entry);  // the input bytes are gone, held ones too
  record(*entry, purged);
  return purged.ok();
}

std::int32_t PortTable::receive(std::int32_t port, std::span<std::uint8_t> buffer,
                                std::optional<std::int32_t> count,
                                std::optional<std::int64_t> limit, WaitSource* source) {
  PortEntry* entry = find_open(port);
  if (entry == nullptr) return -1;

  const std::int64_t wanted_limit = limit && *limit > 0 ? *limit : 0;
  std::size_t asked = buffer.size();
  // The sign is tested before the cast, as -1 would become a huge size_t. With a buffer of 4, a
  // count of 3 asks for 3, while 9 or -1 asks for 4.
  if (count && *count >= 0 && static_cast<std::size_t>(*count) < buffer.size()) {
    asked = static_cast<std::size_t>(*count);
  }
  // The result is a signed 32-bit count, so no read may deliver more.
  asked = std::min<std::size_t>(asked, std::numeric_limits<std::int32_t>::max());

  // The time-out is set only when the limit changes. The new value is noted after success, so a
  // failed attempt is repeated by the next receive.
  if (wanted_limit != entry->read_limit_in_effect) {
    const DeviceResult timed = entry->handle->set_read_timeout(wanted_limit);
    if (!timed) {
      record(*entry, timed);
      return -1;
    }
    entry->read_limit_in_effect = wanted_limit;
  }
  entry->bytes_lost = false;
  if (asked == 0) {
    // Nothing can be handed out: the device says what a read of nothing gives.
    const errors::Result<ReadOutcome> outcome = entry->handle->read(buffer.first(0));
    // finish_read() takes a count of 0 as a time-out, so a read that succeeds with nothing ends as
    // -1 with kErrorTimeout.
    return finish_read(*entry, outcome, 0) ? 0 : -1;
  }
  // The device is read again only once the held bytes are used up. If six arrive and 3 are asked
  // for, held_next becomes 3 and held_end 6; a next receive asking for 4 gets the remaining 3 at
  // once.
  if (entry->held_next == entry->held_end) {
    // Asked for at least a read-ahead's worth: straight into the caller's buffer.
    if (asked >= kReadAhead) {
      const std::span<std::uint8_t> into = buffer.first(asked);
      const errors::Result<ReadOutcome> outcome =
          source ? entry->handle->read_watching(into, *source) : entry->handle->read(into);
      if (!finish_read(*entry, outcome, 0)) return -1;
      return static_cast<std::int32_t>((*outcome).count);
    }
    if (entry->held.size() < kReadAhead) entry->held.resize(kReadAhead);
    const std::span<std::uint8_t> into(entry->held.data(), kReadAhead);
    const errors::Result<ReadOutcome> outcome =
        source ? entry->handle->read_watching(into, *source) : entry->handle->read(into);
    if (!finish_read(*entry, outcome, outcome ? (*outcome).count : 0)) return -1;
  }
  const std::size_t given = std::min(asked, entry->held_end - entry->held_next);
  std::copy_n(entry->held.begin() + static_cast<std::ptrdiff_t>(entry->held_next), given,
              buffer.begin());
  entry->held_next += given;
  // Receives served from the same read all carry its loss mark.
  entry->bytes_lost = entry->held_after_loss;
  record(*entry, DeviceResult());
  return static_cast<std::int32_t>(given);
}

bool PortTable::finish_read(PortEntry& entry, const errors::Result<ReadOutcome>& result,
                            std::size_t held) {
  if (!result) {
    record_read_failure(entry, result.error());
    return false;
  }
  const ReadOutcome& outcome = *result;
  // A loss without bytes has no successful receive to report it, so it is kept for the next read
  // that brings some.
  if (outcome.bytes_lost && outcome.count == 0) entry.loss_unreported = true;
  // Tested before the count, or an ended wait without bytes would be recorded as a time-out.
  if (outcome.cut_short) {
    record_own(entry, kErrorWaitEnded);
    return false;
  }
  if (outcome.count == 0) {
    record_own(entry, kErrorTimeout);
    return false;
  }
  entry.held_next = 0;
  entry.held_end = held;
  entry.held_after_loss = outcome.bytes_lost || entry.loss_unreported;
  entry.loss_unreported = false;
  if (held == 0) {
    // Read straight into the caller's buffer.
    entry.bytes_lost = entry.held_after_loss;
    record(entry, DeviceResult());
  }
  return true;
}

void PortTable::drop_held(PortEntry& entry) {
  entry.held_next = entry.held_end = 0;
  entry.held_after_loss = entry.loss_unreported = entry.bytes_lost = false;
}

bool PortTable::close(std::int32_t port) {
  PortEntry* entry = find_open(port);
  if (entry == nullptr) return false;
  // The entry becomes closed whatever the device answers; a failure is still recorded and
  // returned.
  const DeviceResult closed = entry->handle->close();
  entry->handle.reset();
  drop_held(*entry);
  // A fresh vector gives the memory back, where clear() would keep the capacity.
  entry->held = std::vector<std::uint8_t>();
  entry->open = false;
  entry->initialised_with.reset();
  record(*entry, closed);
  return closed.ok();
}

void PortTable::close_all() {
  // Walks the array itself, as going through slot() would create entries for unused ports.
  for (const std::unique_ptr<PortEntry>& entry : entries_) {
    if (entry && entry->open) close(entry->number);
  }
}

std::int32_t port_number_from(const values::Answer& answer) {
  if (!answer) return 0;
  constexpr auto lowest = std::numeric_limits<std::int32_t>::min();
  constexpr auto highest = std::numeric_limits<std::int32_t>::max();
  if (answer->is_whole()) {
    const std::int64_t whole = answer->whole;
    // Checked before narrowing: 4294967297 would wrap to 1, a real port number, but gives 0.
    return whole < lowest || whole > highest ? 0 : static_cast<std::int32_t>(whole);
  }
  // Cut before the comparison, so 2147483647.9 still fits. The comparison must precede the cast,
  // which is undefined for a double out of range.
  const double cut = std::trunc(answer->floating);
  if (!(cut >= lowest && cut <= highest)) return 0;  // NaN lands here too
  return static_cast<std::int32_t>(cut);
}

}  // namespace serial
