#pragma once
// How a read key that waits gives up the processor until the console input
// may have something: main hands the keyboard a wait on the console's input
// handle (the one the port's receive watches too), so that a question that
// waits for a key costs no wake-up. Without one the keyboard sleeps in short
// turns, as tests with a fake clock expect.

namespace console {

class Keyboard;

class KeyWait {
 public:
  virtual ~KeyWait() = default;
  // Returns once the keyboard's input handle is ready, a held key falls due
  // (Keyboard::due_in_ms), Ctrl+Break or an outside end arrived or a signal
  // ended the wait; at once when Keyboard::wait_is_over() already holds. May
  // return early: the read looks again and waits again.
  virtual void wait_for_input(Keyboard& keyboard) = 0;
};

}  // namespace console
