#pragma once
// The Windows form of a text for the console: the program's UTF-8 widened
// as the console shows it, whatever code page the console is set to.
// Included only by the Windows back end and its tests.

#include <windows.h>

#include <string>
#include <string_view>

namespace console::win32 {

// `text`, UTF-8, as UTF-16 (a byte that is no UTF-8 shows as U+FFFD), with
// every lone LF made CR LF as stdio's text mode writes it to a file.
std::wstring console_text(std::string_view text);

}  // namespace console::win32
