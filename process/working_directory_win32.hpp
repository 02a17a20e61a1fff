#pragma once
// What working_directory_notice() decides on Windows, for its tests.

#include <string>
#include <string_view>

namespace logger::win32 {

// Whether two directory paths, as GetCurrentDirectoryW and
// GetSystemDirectoryW give them, name the same directory: letters in any
// case, a final backslash or none.
bool same_directory(std::wstring_view a, std::wstring_view b);

// A path in code page 437 bytes for the screen; '?' for what it lacks.
std::string screen_text(std::wstring_view path);

}  // namespace logger::win32
