#pragma once
// The end of the program. Once the end is requested every wait for a key
// returns at once; the flow then leaves by throwing ProgramEnd, which only
// main catches: main runs the end sequence (console restored, every port
// closed) and returns the exit status.

namespace console {

class EndRequest {
 public:
  bool requested() const { return requested_; }
  // Cannot be taken back.
  void request() { requested_ = true; }

 private:
  bool requested_ = false;
};

// How the flow leaves for the end sequence: 0 after Esc or an interruption
// key, 1 after the fatal error stop.
struct ProgramEnd {
  int exit_status = 0;
};

}  // namespace console
