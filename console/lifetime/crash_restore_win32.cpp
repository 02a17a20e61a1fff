/*
 * Installs a terminate handler that puts the terminal back before aborting; no fault signal is
 * hooked here.
 */
#include <cstdlib>
#include <exception>

#include "console/lifetime/crash_restore.hpp"
#include "console/screen/terminal.hpp"

namespace console {
namespace {

[[noreturn]] void on_terminate() {
  restore_terminal_from_signal();
  std::abort();
}

}  // namespace

void restore_terminal_on_crash() { std::set_terminate(on_terminate); }

}  // namespace console
