/*
 * Implements the ring: push writes at the tail, pop reads at the head, and both indexes wrap at
 * slots.
 */
#include "console/keyboard/type_ahead.hpp"

namespace console {

bool TypeAheadQueue::push(const InputEvent& entry) {
  if (entry.is_mouse_move() && !empty()) {
    // Adding slots first keeps the unsigned index from underflowing: with tail_ at 0 the newest
    // entry is in slot 49.
    InputEvent& newest = ring_[(tail_ + slots - 1) % slots];
    if (newest.is_mouse_move()) {
      newest = entry;
      return true;
    }
  }
  if (size() == capacity) return false;
  ring_[tail_] = entry;
  tail_ = (tail_ + 1) % slots;
  return true;
}

std::optional<InputEvent> TypeAheadQueue::pop() {
  if (empty()) return std::nullopt;
  InputEvent entry = ring_[head_];
  head_ = (head_ + 1) % slots;
  return entry;
}

}  // namespace console
