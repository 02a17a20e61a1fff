#pragma once
// The program's arguments as UTF-8, the one encoding of names inside the
// program. Windows hands main its command line in the ANSI code page, which
// cannot hold every folder name (a Greek one is changed into the nearest
// Latin letters before the program sees it): there the line is read again
// as the system keeps it, in UTF-16.

#include <string>
#include <vector>

namespace logger {

// Without the program's own name.
std::vector<std::string> program_arguments(int argc, char** argv);

}  // namespace logger
