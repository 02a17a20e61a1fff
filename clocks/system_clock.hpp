#pragma once
// The computer's real clock behind values::Clock, one back end per platform.
// A room of its own above values and signals: its POSIX sleep lets the
// program's handled signals in, as every wait of the program does, and the
// values themselves have no business with signals.

#include <memory>

#include "values/clock.hpp"

namespace clocks {

std::unique_ptr<values::Clock> make_system_clock();

}  // namespace clocks
