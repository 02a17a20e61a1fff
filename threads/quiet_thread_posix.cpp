#include <pthread.h>
#include <signal.h>

#include "signals/program_signals_posix.hpp"
#include "threads/quiet_thread.hpp"

namespace threads {

std::thread start_quiet_thread(std::function<void()> body) {
  // Only the handled signals: blocking a fault signal too would make the
  // kernel end the process at a fault without running its handler.
  const sigset_t handled = signals::handled_signals();
  sigset_t before;
  ::pthread_sigmask(SIG_BLOCK, &handled, &before);
  std::thread thread(std::move(body));
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return thread;
}

}  // namespace threads
