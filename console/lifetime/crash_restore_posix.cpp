#include <signal.h>

#include <cstdlib>
#include <exception>

#include "console/lifetime/crash_restore.hpp"
#include "console/screen/terminal.hpp"
#include "signals/program_signals_posix.hpp"

namespace console {
namespace {

[[noreturn]] void on_terminate() {
  restore_terminal_from_signal();
  std::abort();
}

extern "C" void on_fault(int signal_number) {
  restore_terminal_from_signal();
  // SA_RESETHAND gave the signal its default action back: raised again (a
  // fault returns to the faulting instruction, which raises it anew) it
  // ends the process as it would have without this handler.
  ::raise(signal_number);
}

}  // namespace

void restore_terminal_on_crash() {
  std::set_terminate(on_terminate);
  for (const int signal_number : signals::kFaultSignals) {
    struct sigaction action = {};
    action.sa_handler = on_fault;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    ::sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace console
