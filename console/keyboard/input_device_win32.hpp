#pragma once
// Details of the Windows console input that its tests check. Included only
// by the Windows back end and its tests.

#include <windows.h>

namespace console::win32 {

// Whether a failed read of the console input (GetLastError()) means the
// console is gone for good, not a passing refusal.
bool console_input_gone(DWORD error);

}  // namespace console::win32
