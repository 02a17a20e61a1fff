// POSIX signals as the console's control events: SIGQUIT is Ctrl+Break; a
// hang-up of the terminal, SIGINT and SIGTERM end the program as a closed
// console window does, after its kept records are written, with the
// terminal put back as it was found. A job stop puts the terminal back
// before the program stops; once continued the program takes it again.

#include <signal.h>

#include <atomic>
#include <cerrno>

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
  // so, as after Esc, and then ends by this signal itself. More of them
  // while it ends change nothing: the kept records are written or rescued
  // first (only SIGKILL ends it at once).
  OutsideEnd* outside = g_outside.load();
  if (outside != nullptr) {
    outside->raise_signal(signal_number);
    return;
  }
  // Before the program is there: at once.
  restore_terminal_from_signal();
  end_by_signal(signal_number);
}

extern "C" void on_stop_signal(int) {
  // The terminal as the shell expects to find it, then the stop itself
  // (SIGSTOP cannot be caught: the process stops here, in the handler, and
  // goes on from here when continued).
  const int saved_errno = errno;
  restore_terminal_from_signal();
  ::raise(SIGSTOP);
  note_terminal_continued();
  errno = saved_errno;
}

extern "C" void on_continue_signal(int) { note_terminal_continued(); }

void install(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action = {};
  action.sa_handler = handler;
  // One handler at a time: signals that wait together are taken in the
  // system's order, each handler to its end before the next.
  action.sa_mask = signals::handled_signals();
  action.sa_flags = flags;
  ::sigaction(signal_number, &action, nullptr);
}

}  // namespace

void install_interruption_handlers(BreakFlag& flag, OutsideEnd& outside) {
  g_flag.store(&flag);
  g_outside.store(&outside);
  install(signals::kBreakSignal, on_quit_signal, SA_RESTART);
  // No SA_RESTART: a wait the signal interrupts returns, so the program
  // notices the end soon. The handlers run only inside the waits.
  signals::block_handled_signals();
  for (const int signal_number : signals::kEndingSignals) {
    install(signal_number, on_ending_signal, 0);
  }
  for (const int signal_number : signals::kStopSignals) {
    install(signal_number, on_stop_signal, SA_RESTART);
  }
  install(signals::kContinueSignal, on_continue_signal, SA_RESTART);
  install(SIGPIPE, SIG_IGN, 0);
}

void end_by_signal(int signal_number) {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
  sigset_t just_it;
  sigemptyset(&just_it);
  sigaddset(&just_it, signal_number);
  ::raise(signal_number);  // pending while blocked: the unblock delivers it
  ::sigprocmask(SIG_UNBLOCK, &just_it, nullptr);
}

}  // namespace console
