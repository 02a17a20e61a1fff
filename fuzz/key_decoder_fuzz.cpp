// The terminal key decoder fed any bytes, split into reads at any times:
// no crash, every key in the code space, a held key let go once its wait
// has passed, and the same keys however reads close together split the bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "console/keyboard/keys_event.hpp"
#include "console/keyboard/terminal_key_decoder.hpp"
#include "fuzz/fuzz_input.hpp"

namespace {

using console::InputEvent;
using console::TerminalKeyDecoder;
using fuzz::check;

void check_codes(const std::vector<InputEvent>& events, std::size_t from) {
  for (std::size_t i = from; i < events.size(); ++i) {
    // Besides keys, a terminal reports focus changes (CSI I, CSI O).
    if (events[i].kind == InputEvent::Kind::focus) continue;
    check(events[i].is_key(), "the decoder makes key and focus events only");
    check(events[i].key >= 0 && events[i].key <= 511, "key code inside 0..511");
    check(events[i].key != 0, "no key reads as 'no key'");
  }
}

}  // namespace

// Each step: a control byte, then for a read a length byte and that many
// bytes. Control: bit 0 set is an idle check, clear a read; the other bits
// and a second byte give the time passed since the step before.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  TerminalKeyDecoder split;     // fed as the steps say
  TerminalKeyDecoder together;  // fed each burst of close reads in one piece
  std::vector<InputEvent> split_keys;
  std::vector<InputEvent> together_keys;

  std::uint32_t now = in.u32(4);  // any start: the count wraps
  std::uint32_t last_read = now;
  std::uint32_t burst_start = now;
  std::string burst;
  bool any_read = false;

  auto flush_burst = [&] {
    if (!burst.empty()) together.feed(burst, burst_start, together_keys);
    burst.clear();
  };

  while (!in.empty()) {
    const std::uint8_t control = in.byte();
    // Mostly short gaps around the 50 ms wait, sometimes long ones.
    std::uint32_t gap = (control >> 1) & 0x3F;
    if (control & 0x80) gap = gap * 256 + in.byte();
    now += gap;
    const bool long_gap = any_read && now - last_read >= TerminalKeyDecoder::escape_wait_ms;

    const std::size_t before = split_keys.size();
    if (control & 1) {
      split.idle(now, split_keys);
      check_codes(split_keys, before);
      if (long_gap) {
        check(!split.holding(), "nothing held once the wait has passed");
        flush_burst();
        together.idle(now, together_keys);
      }
      continue;
    }
    const std::string_view bytes = in.text(in.byte() % 16);
    split.feed(bytes, now, split_keys);
    check_codes(split_keys, before);
    if (bytes.empty()) continue;
    if (!any_read || long_gap) {
      flush_burst();
      burst_start = now;
    }
    burst += bytes;
    last_read = now;
    any_read = true;
  }
  flush_burst();
  check_codes(together_keys, 0);

  // Both have seen the same bytes with the same long gaps: the keys agree.
  // (A key still held at the end is not out yet in either.)
  check(split_keys == together_keys, "keys do not depend on how close reads split the bytes");
  check(split.holding() == together.holding(), "the same key is held at the end");

  // Long after the last byte everything held is let go.
  split.idle(last_read + TerminalKeyDecoder::escape_wait_ms, split_keys);
  check(!split.holding(), "nothing held after the wait");
  check_codes(split_keys, 0);
  return 0;
}
