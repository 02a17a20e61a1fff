#include "console/keyboard/keyboard.hpp"

#include <utility>

#include "console/keyboard/keys.hpp"
#include "console/lifetime/cancellation.hpp"

namespace console {

Keyboard::Keyboard(InputDevice& device, values::Clock& clock, BreakFlag& flag, EndRequest& end,
                   std::function<void()> interruption)
    : device_(device),
      clock_(clock),
      flag_(flag),
      end_(end),
      interruption_(std::move(interruption)) {}

bool Keyboard::turn(const std::function<void()>* before_interruption) {
  // The break flag comes first: Ctrl+Break does not wait behind events.
  if (!flag_.take()) {
    const std::optional<InputEvent> event = device_.next_event();
    if (!event) return false;
    if (!(event->is_key() && keys::is_interruption(event->key))) {
      if (event->kind != InputEvent::Kind::nothing) queue_.push(*event);  // dropped when full
      return true;
    }
  }
  if (before_interruption && *before_interruption) (*before_interruption)();
  if (interruption_) interruption_();
  return true;
}

std::optional<InputEvent> Keyboard::read(bool wait, bool mouse_too,
                                         const std::function<void()>* before_interruption) {
  while (!end_.requested()) {
    turn(before_interruption);
    if (end_.requested()) break;
    if (const std::optional<InputEvent> entry = queue_.pop()) {
      if (entry->is_key()) return entry;
      if (mouse_too && entry->kind == InputEvent::Kind::mouse) return entry;
      // Other event entries are discarded.
    }
    if (!wait) break;
    clock_.sleep_ms(wait_turn_ms);
  }
  return std::nullopt;
}

int Keyboard::read_key(bool wait) {
  const std::optional<InputEvent> entry = read(wait, false, nullptr);
  return entry ? entry->key : keys::none;
}

std::optional<InputEvent> Keyboard::read_key_or_mouse(
    bool wait, const std::function<void()>& before_interruption) {
  return read(wait, true, &before_interruption);
}

void Keyboard::poll() {
  if (!end_.requested()) turn();
}

void Keyboard::poll_all() {
  for (int i = 0; i < most_events_per_poll_all && !end_.requested(); ++i) {
    if (!turn()) break;
  }
}

Keyboard& keyboard() {
  static Keyboard process_keyboard(console_input_device(), values::system_clock(), break_flag(),
                                   end_request(), [] { cancellation(); });
  return process_keyboard;
}

int read_key(bool wait) { return keyboard().read_key(wait); }
void keyboard_poll() { keyboard().poll(); }
void keyboard_poll_all() { keyboard().poll_all(); }

}  // namespace console
