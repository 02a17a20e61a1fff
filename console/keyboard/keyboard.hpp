#pragma once
// Reading the keyboard: turns of reading the console, the type-ahead queue
// and read key. An interruption key (Alt+C, or Ctrl+Break through the break
// flag) is never queued: the turn that reads it hands it to its caller,
// which runs the cancellation.

#include <cstdint>
#include <optional>

#include "console/keyboard/input_device.hpp"
#include "console/keyboard/key_wait.hpp"
#include "console/keyboard/type_ahead.hpp"
#include "console/lifetime/break_flag.hpp"
#include "console/lifetime/control_wake.hpp"
#include "console/lifetime/end_request.hpp"
#include "values/clock.hpp"

namespace console {

class Keyboard {
 public:
  // How long a waiting read key gives up the processor between turns when
  // it has no KeyWait.
  static constexpr std::uint32_t wait_turn_ms = 20;
  // A poll of every waiting event stops after this many, so that a stream
  // of mouse movements cannot hold the program.
  static constexpr int most_events_per_poll_all = 256;

  // `wait`, when given, is how a waiting read waits for input; it must
  // outlive the keyboard.
  Keyboard(InputDevice& device, values::Clock& clock, BreakFlag& flag, const EndRequest& end,
           KeyWait* wait = nullptr);

  // The next key code; without wait 0 when none is waiting. 0 at once when
  // the end is requested. An interruption key is returned as its code
  // (keys::alt_c, keys::ctrl_break) by the read that met it.
  int read_key(bool wait);
  // As read_key, but a mouse entry is a result too (the error box):
  // nullopt where read_key gives 0.
  std::optional<InputEvent> read_key_or_mouse(bool wait);

  // One turn of reading the console; never waits. The interruption key it
  // met, or keys::none.
  int poll();
  // Turns until no event is left, or until an interruption key, which is
  // returned (keys::none when there was none).
  int poll_all();

  TypeAheadQueue& queue() { return queue_; }

  // What a wait that watches the keys beside another input needs: the
  // console input's handle and when a held key falls due (InputDevice).
  std::intptr_t wait_handle() { return device_.wait_handle(); }
  std::optional<std::uint32_t> due_in_ms() { return device_.due_in_ms(); }
  // What ends such a wait when Ctrl+Break or an outside end arrives on
  // another thread (control_wake_handle(); -1 where a signal ends it).
  std::intptr_t wake_handle() { return control_wake_handle(); }
  // Ctrl+Break raised since the last turn (raised while no wait ran, it
  // woke none): keys::ctrl_break, taken, or keys::none.
  int take_break();
  // Nothing is left to wait for: Ctrl+Break was raised (not yet taken) or
  // the end is requested. Reads nothing and takes nothing.
  bool wait_is_over() const { return flag_.raised() || end_.requested(); }

 private:
  enum class Turn { nothing, event, interruption };
  Turn turn();
  std::optional<InputEvent> read(bool wait, bool mouse_too);

  InputDevice& device_;
  values::Clock& clock_;
  BreakFlag& flag_;
  const EndRequest& end_;
  KeyWait* wait_;
  TypeAheadQueue queue_;
  int interruption_ = 0;  // the key of the last Turn::interruption
};

}  // namespace console
