#pragma once
// Reading the keyboard: turns of reading the console, the type-ahead queue
// and read key. An interruption key (Alt+C, or Ctrl+Break through the break
// flag) is never queued: it starts the cancellation at the turn that reads
// it, whether that turn belongs to read key or to a keyboard poll.

#include <functional>
#include <optional>

#include "console/keyboard/input_device.hpp"
#include "console/keyboard/type_ahead.hpp"
#include "console/lifetime/break_flag.hpp"
#include "console/lifetime/end_sequence.hpp"
#include "values/clock.hpp"

namespace console {

class Keyboard {
 public:
  // How long a waiting read key gives up the processor between turns.
  static constexpr std::uint32_t wait_turn_ms = 20;
  // A poll of every waiting event stops after this many, so that a stream
  // of mouse movements cannot hold the program.
  static constexpr int most_events_per_poll_all = 256;

  Keyboard(InputDevice& device, values::Clock& clock, BreakFlag& flag, EndRequest& end,
           std::function<void()> interruption);

  // The next key code; without wait 0 when none is waiting. 0 at once when
  // the end is requested (also by an interruption read here).
  int read_key(bool wait);
  // As read_key, but a mouse entry is a result too (the error box):
  // nullopt where read_key gives 0. `before_interruption` runs just before
  // an interruption's cancellation, so that the error box can take itself
  // down before the report is written.
  std::optional<InputEvent> read_key_or_mouse(bool wait,
                                              const std::function<void()>& before_interruption);

  // One turn of reading the console; never waits.
  void poll();
  // Turns until no event is left.
  void poll_all();

  TypeAheadQueue& queue() { return queue_; }

 private:
  // False when there was nothing to read.
  bool turn(const std::function<void()>* before_interruption = nullptr);
  std::optional<InputEvent> read(bool wait, bool mouse_too,
                                 const std::function<void()>* before_interruption);

  InputDevice& device_;
  values::Clock& clock_;
  BreakFlag& flag_;
  EndRequest& end_;
  std::function<void()> interruption_;
  TypeAheadQueue queue_;
};

// The keyboard of this process: the console's input device, the system
// clock, the process's break flag and end request, and the cancellation.
Keyboard& keyboard();
int read_key(bool wait);
void keyboard_poll();
void keyboard_poll_all();

}  // namespace console
