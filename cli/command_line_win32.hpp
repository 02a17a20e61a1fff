#pragma once
// Details of the Windows side of program_arguments() that its tests check.
// Included only by the Windows back end and its tests.

#include <string>
#include <string_view>
#include <vector>

namespace logger::win32 {

// A command line as GetCommandLineW gives it split into its arguments by
// the C runtime's rules, the program's name first: outside quotes a blank
// ends an argument; 2n backslashes before a quote are n and the quote opens
// or closes a quoted part, 2n+1 are n and a quote; `""` inside quotes is a
// quote; other backslashes are themselves. The name ends at the first blank,
// or at the quote that closes a quoted one, backslashes as they are.
std::vector<std::wstring> split_command_line(std::wstring_view line);

// UTF-16 as UTF-8 (a lone surrogate as U+FFFD).
std::string utf8(std::wstring_view text);

}  // namespace logger::win32
