/*
 * Builds the set of handled signals, blocks it in the calling thread and keeps the mask that waits
 * use to let those signals through.
 */
#include "signals/program_signals_posix.hpp"

#include <atomic>

namespace signals {
namespace {

sigset_t g_wait_mask;
std::atomic<bool> g_blocked{false};

}  // namespace

sigset_t handled_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : kEndingSignals) sigaddset(&set, signal_number);
  for (const int signal_number : kStopSignals) sigaddset(&set, signal_number);
  sigaddset(&set, kBreakSignal);
  sigaddset(&set, kContinueSignal);
  return set;
}

void block_handled_signals() {
  if (g_blocked.load()) return;
  const sigset_t handled = handled_signals();
  sigset_t before;
  if (::pthread_sigmask(SIG_BLOCK, &handled, &before) != 0) return;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    // Signals blocked earlier for other reasons stay blocked in waits: with SIGINT and SIGUSR1
    // blocked before, only SIGUSR1 remains in the mask.
    if (sigismember(&handled, signal_number) == 1) sigdelset(&before, signal_number);
  }
  g_wait_mask = before;
  g_blocked.store(true);
}

const sigset_t* wait_mask() { return g_blocked.load() ? &g_wait_mask : nullptr; }

}  // namespace signals
