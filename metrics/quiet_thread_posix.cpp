/*
 * Starts a thread with all signals blocked by changing the caller's mask around its creation and
 * restoring it afterwards.
 */
#include <pthread.h>
#include <signal.h>

#include "metrics/quiet_thread.hpp"

namespace metrics {

std::thread start_quiet_thread(std::function<void()> body) {
  sigset_t all;
  sigfillset(&all);
  sigset_t before;
  ::pthread_sigmask(SIG_BLOCK, &all, &before);
  std::thread thread(std::move(body));
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return thread;
}

}  // namespace metrics
