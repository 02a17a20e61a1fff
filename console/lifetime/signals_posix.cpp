// POSIX signals as the console's control events: SIGQUIT is Ctrl+Break; a
// hang-up of the terminal, SIGINT and SIGTERM end the program at once
// without a report, as a closed console window does, but with the terminal
// put back as it was found.

#include <signal.h>

#include <atomic>

#include "console/lifetime/break_flag.hpp"
#include "console/screen/console.hpp"

namespace console {

namespace {

// The one thing the quit signal touches; constant-initialised so that a
// signal arriving at any moment finds it.
constinit std::atomic<BreakFlag*> g_flag{nullptr};
static_assert(std::atomic<BreakFlag*>::is_always_lock_free);

extern "C" void on_quit_signal(int) {
  if (BreakFlag* flag = g_flag.load()) flag->raise();
}

extern "C" void on_ending_signal(int signal_number) {
  restore_console_from_signal();
  // The handler was reset to the default action on entry (SA_RESETHAND) and
  // the signal is not blocked (SA_NODEFER): raising it again ends the
  // process by that signal, so the parent sees 128 + its number.
  ::raise(signal_number);
}

void install(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  ::sigaction(signal_number, &action, nullptr);
}

}  // namespace

void install_interruption_handlers(BreakFlag& flag) {
  g_flag.store(&flag);
  install(SIGQUIT, on_quit_signal, SA_RESTART);
  for (int signal_number : {SIGHUP, SIGINT, SIGTERM}) {
    install(signal_number, on_ending_signal, SA_RESETHAND | SA_NODEFER);
  }
}

}  // namespace console
