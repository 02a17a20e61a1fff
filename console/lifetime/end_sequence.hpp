#pragma once
// The one way the program ends by itself. Once the end is requested every
// wait for a key returns at once, and the caller's flow goes to the end
// sequence.

#include <functional>

namespace console {

class EndRequest {
 public:
  bool requested() const { return requested_; }
  // Cannot be taken back.
  void request() { requested_ = true; }

 private:
  bool requested_ = false;
};

// The request of this process.
EndRequest& end_request();
bool end_requested();
void request_end();

// What the end sequence runs after the console is restored: the program
// registers the closing of every open serial port here.
void set_end_hook(std::function<void()> hook);

// Standard streams flushed, console restored, the end hook run, and the
// process ends with exit_status (0 after Esc or an interruption key, 1
// after the fatal error stop).
[[noreturn]] void end_sequence(int exit_status);

}  // namespace console
