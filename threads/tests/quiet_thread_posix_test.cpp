// A quiet thread leaves the handled signals to the acquisition's wait, and
// only those: a fault raised on it still runs the fault's handler (the one
// that puts the terminal back), in a child process of its own.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "signals/program_signals_posix.hpp"
#include "threads/quiet_thread.hpp"

namespace threads {
namespace {

sigset_t mask_on_a_quiet_thread() {
  sigset_t mask;
  sigemptyset(&mask);
  std::thread thread =
      start_quiet_thread([&mask] { ::pthread_sigmask(SIG_BLOCK, nullptr, &mask); });
  thread.join();
  return mask;
}

TEST(QuietThread, BlocksTheHandledSignalsAndNoFault) {
  const sigset_t mask = mask_on_a_quiet_thread();
  const sigset_t handled = signals::handled_signals();
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (sigismember(&handled, signal_number) == 1) {
      EXPECT_EQ(sigismember(&mask, signal_number), 1) << signal_number;
    }
  }
  for (const int ending : signals::kEndingSignals) EXPECT_EQ(sigismember(&mask, ending), 1);
  for (const int fault : signals::kFaultSignals) EXPECT_EQ(sigismember(&mask, fault), 0) << fault;
  // The starting thread's own mask is as it was.
  sigset_t own;
  ::pthread_sigmask(SIG_BLOCK, nullptr, &own);
  EXPECT_EQ(sigismember(&own, SIGTERM), 0);
}

extern "C" void tell_and_leave(int signal_number) {
  const char line[] = "the fault's handler ran\n";
  (void)::write(STDERR_FILENO, line, sizeof line - 1);
  ::_exit(100 + signal_number);
}

TEST(QuietThreadDeathTest, AFaultOnItRunsTheFaultsHandler) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const int fault : signals::kFaultSignals) {
    EXPECT_EXIT(
        {
          struct sigaction action {};
          action.sa_handler = tell_and_leave;
          sigemptyset(&action.sa_mask);
          ::sigaction(fault, &action, nullptr);
          // raise() on the thread itself: a blocked fault would stay
          // pending, and the thread would just go on and return.
          start_quiet_thread([fault] { ::raise(fault); }).join();
          ::_exit(1);
        },
        ::testing::ExitedWithCode(100 + fault), "the fault's handler ran")
        << fault;
  }
}

}  // namespace
}  // namespace threads
