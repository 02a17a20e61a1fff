#include "console/keyboard/keyboard.hpp"

#include "console/keyboard/keys.hpp"

namespace console {

Keyboard::Keyboard(InputDevice& device, values::Clock& clock, BreakFlag& flag,
                   const EndRequest& end, KeyWait* wait)
    : device_(device), clock_(clock), flag_(flag), end_(end), wait_(wait) {}

Keyboard::Turn Keyboard::turn() {
  // The break flag comes first: Ctrl+Break does not wait behind events.
  if (flag_.take()) {
    interruption_ = keys::ctrl_break;
    return Turn::interruption;
  }
  const std::optional<InputEvent> event = device_.next_event();
  if (!event) return Turn::nothing;
  if (event->is_key() && keys::is_interruption(event->key)) {
    interruption_ = event->key;
    return Turn::interruption;
  }
  if (event->kind != InputEvent::Kind::nothing) queue_.push(*event);  // dropped when full
  return Turn::event;
}

std::optional<InputEvent> Keyboard::read(bool wait, bool mouse_too) {
  while (!end_.requested()) {
    const Turn result = turn();
    if (result == Turn::interruption) return InputEvent::of_key(interruption_);
    if (const std::optional<InputEvent> entry = queue_.pop()) {
      if (entry->is_key()) return entry;
      if (mouse_too && entry->kind == InputEvent::Kind::mouse) return entry;
      // Other event entries are discarded.
    }
    if (!wait) break;
    if (wait_ == nullptr) {
      clock_.sleep_ms(wait_turn_ms);
    } else if (result == Turn::nothing && queue_.empty()) {
      // An event that gave no key may have others behind it, already read
      // from the console or queued: only a turn that leaves nothing waits.
      wait_->wait_for_input(*this);
    }
  }
  return std::nullopt;
}

int Keyboard::read_key(bool wait) {
  const std::optional<InputEvent> entry = read(wait, false);
  return entry ? entry->key : keys::none;
}

std::optional<InputEvent> Keyboard::read_key_or_mouse(bool wait) { return read(wait, true); }

int Keyboard::take_break() { return flag_.take() ? keys::ctrl_break : keys::none; }

int Keyboard::poll() {
  if (!end_.requested() && turn() == Turn::interruption) return interruption_;
  return keys::none;
}

int Keyboard::poll_all() {
  for (int i = 0; i < most_events_per_poll_all && !end_.requested(); ++i) {
    const Turn result = turn();
    if (result == Turn::interruption) return interruption_;
    if (result == Turn::nothing) break;
  }
  return keys::none;
}

}  // namespace console
