#pragma once
// A wait limit kept to the millisecond on Windows. The system's timer ticks
// every 15.6 ms by default (and, from Windows 10 2004 on, for every process
// that asks for nothing finer), and a wait's time-out lasts whole ticks: the
// pause of 20 ms after every line would last 31 and the rate would top out
// near 30 lines a second. A high-resolution waitable timer ends when due,
// and is a handle that a wait on other handles can watch beside them.
// Shared by the clock's sleep and the serial room's wait on the keys.

#include <windows.h>

#include <cstdint>

namespace clocks {

// One timer per thread that waits on it: a timer is waited for by one
// thread at a time.
class FineTimer {
 public:
  FineTimer();
  ~FineTimer();
  FineTimer(const FineTimer&) = delete;
  FineTimer& operator=(const FineTimer&) = delete;

  // Sets the timer to fire `ms` from now and returns its handle for a wait;
  // nullptr when the system has no such timer (older than Windows 10 1803)
  // or refused to set it: the caller then waits with a time-out, which the
  // process's 1 ms ticks (asked for at the timer's creation) keep close.
  HANDLE arm(std::uint32_t ms);

 private:
  HANDLE timer_;
};

}  // namespace clocks
