// POSIX signals as the console's control events: SIGQUIT is Ctrl+Break; a
// hang-up of the terminal, SIGINT and SIGTERM end the program as a closed
// console window does, after its kept records are written, with the
// terminal put back as it was found.

#include <signal.h>

#include <atomic>

#include "console/lifetime/break_flag.hpp"
#include "console/screen/terminal.hpp"
#include "signals/program_signals_posix.hpp"

namespace console {

namespace {

// All the handlers touch besides the terminal restore; constant-initialised
// so that a signal arriving at any moment finds them.
constinit std::atomic<BreakFlag*> g_flag{nullptr};
constinit std::atomic<OutsideEnd*> g_outside{nullptr};
static_assert(std::atomic<BreakFlag*>::is_always_lock_free);
static_assert(std::atomic<OutsideEnd*>::is_always_lock_free);

extern "C" void on_quit_signal(int) {
  if (BreakFlag* flag = g_flag.load()) flag->raise();
}

extern "C" void on_ending_signal(int signal_number) {
  // The first one asks the program to end; it does so within a second or
  // so, as after Esc, and then ends by this signal itself.
  OutsideEnd* outside = g_outside.load();
  if (outside != nullptr && outside->raise_signal(signal_number)) return;
  // Again while it ends (or before the program is there): at once.
  restore_terminal_from_signal();
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
  // Not blocked in its own handler (SA_NODEFER): raising it again ends the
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

void install_interruption_handlers(BreakFlag& flag, OutsideEnd& outside) {
  g_flag.store(&flag);
  g_outside.store(&outside);
  install(signals::kBreakSignal, on_quit_signal, SA_RESTART);
  // No SA_RESTART: a wait the signal interrupts returns, so the program
  // notices the end soon.
  for (const int signal_number : signals::kEndingSignals) {
    install(signal_number, on_ending_signal, SA_NODEFER);
  }
  install(SIGPIPE, SIG_IGN, 0);
}

}  // namespace console
