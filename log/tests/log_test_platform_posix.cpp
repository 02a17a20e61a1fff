/*
 * Fixed answers for POSIX, where the Windows program's question about Wine never arises.
 */
#include "log_test_platform.hpp"

namespace log_test {

bool running_under_wine() { return false; }

const char* directory_in_the_way_reason() { return "si tratta di una cartella"; }  // EISDIR

}  // namespace log_test
