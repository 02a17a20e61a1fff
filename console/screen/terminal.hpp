#pragma once
// The process's one real console, as an object that main builds and owns:
// POSIX, the controlling terminal /dev/tty (never standard input or
// output); Windows, the console buffer and input. The Console that shows the
// screen on it and the input handle the keyboard reads come from here.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "console/screen/console.hpp"

namespace console {

class Terminal {
 public:
  virtual ~Terminal() = default;

  // The screen shown on this terminal.
  virtual Console& console() = 0;
  // What the keyboard reads and a wait watches: the terminal's descriptor
  // on POSIX (raw and non-blocking: reads and writes never wait), the
  // console input handle on Windows; -1 when there is none.
  virtual std::intptr_t input_handle() const = 0;
  // POSIX: how many bytes were waiting, as whole lines, when the terminal
  // was made raw. They were typed while it still edited lines, which turned
  // each Enter into a line feed: the keyboard reads a line feed among them
  // as Enter. 0 elsewhere.
  virtual std::size_t cooked_bytes() const { return 0; }

  // Shows what is pending and puts the terminal back as it was found (the
  // content and the cursor stay). Idempotent; the destructor does it too.
  virtual void restore() = 0;

  // Called by whoever finds the terminal gone (a read or a write of a
  // hung-up terminal): nothing more is read from it or written to it, and
  // the program ends as an ending signal asks, as after a hang-up (POSIX:
  // SIGHUP is raised, taken by the next wait).
  virtual void lost() {}

  // Called before every reading of the keys: after the program was stopped
  // and continued (restore_terminal_from_signal() and
  // note_terminal_continued() by the signal handlers) takes the terminal
  // back, its modes and cursor, and draws the whole screen again. False
  // while the program is a background job: the terminal is not its own, so
  // it is neither read nor drawn on until the job is continued in front.
  virtual bool attend() { return true; }
};

// Takes the process's console. On failure writes console_failure_report()
// on standard error and returns nullptr; the caller then exits with status
// 1. One terminal at a time: the signal handlers' restore works on it.
std::unique_ptr<Terminal> open_terminal();

// The restore from a signal handler: async-signal-safe (only write() and
// tcsetattr() of a small record saved when the terminal was taken, no
// allocation, no locks); pending changes are not shown. Idempotent, safe to
// combine with Terminal::restore() in either order, and does nothing while
// no terminal is taken.
void restore_terminal_from_signal();

// From a signal handler (async-signal-safe): the program goes on after a
// stop; the next Terminal::attend() takes the terminal back.
void note_terminal_continued();

}  // namespace console
