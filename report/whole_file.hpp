#pragma once
// Writing a file so that readers see the old one or the complete new one,
// never a part: the contents go to a temporary file beside it, which then
// takes its name.

#include <string>
#include <string_view>

namespace report {

// False when the file could not be written; no temporary file is left then.
bool write_whole_file(const std::string& path, std::string_view contents);

}  // namespace report
