#pragma once
// The type-ahead queue: keys and event entries wait here, first in first
// out, between the reading of the console and read key. It has 50 slots of
// which 49 hold entries (a ring that keeps one slot free); an entry that
// arrives while 49 wait is dropped. A mouse movement that arrives while the
// newest entry is a mouse movement replaces it, so moving the mouse cannot
// crowd out the keys.

#include <array>
#include <cstddef>
#include <optional>

#include "console/keyboard/keys_event.hpp"

namespace console {

class TypeAheadQueue {
 public:
  static constexpr std::size_t slots = 50;
  static constexpr std::size_t capacity = slots - 1;

  // False when the entry was dropped because the queue is full.
  bool push(const InputEvent& entry);
  std::optional<InputEvent> pop();
  std::size_t size() const { return (tail_ + slots - head_) % slots; }
  bool empty() const { return head_ == tail_; }

 private:
  std::array<InputEvent, slots> ring_{};
  std::size_t head_ = 0;  // oldest entry
  std::size_t tail_ = 0;  // next free slot
};

}  // namespace console
