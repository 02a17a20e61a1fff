#pragma once
// The Windows form of a text for the console: the program's bytes in the
// ANSI code page, widened as the console shows them. Included only by the
// Windows back end and its tests.

#include <windows.h>

#include <string>
#include <string_view>

namespace console::win32 {

// `text` read in `code_page` (CP_ACP in the program), as UTF-16, with every
// lone LF made CR LF as stdio's text mode writes it to a file.
std::wstring console_text(std::string_view text, UINT code_page);

}  // namespace console::win32
