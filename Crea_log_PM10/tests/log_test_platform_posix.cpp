/*
 * Answers no without any check, since a POSIX build is not a Windows program.
 */
#include "log_test_platform.hpp"

namespace log_test {

bool running_under_wine() { return false; }

}  // namespace log_test
