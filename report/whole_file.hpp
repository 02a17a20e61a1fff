#pragma once
// Writing a file so that readers see the old one or the complete new one,
// never a part: the contents go to a temporary file beside it, which then
// takes its name.

#include <cstdint>
#include <string>
#include <string_view>

namespace report {

// False when the file could not be written, `code` then the system's error
// code (0 when it gave none); no temporary file is left then.
bool write_whole_file(const std::string& path, std::string_view contents, std::uint32_t& code);

}  // namespace report
