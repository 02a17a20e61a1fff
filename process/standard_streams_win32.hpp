#pragma once
// Details of the Windows side of open_closed_standard_streams() that its
// tests check. Included only by the Windows back end and its tests.

#include <windows.h>

namespace logger::win32 {

// A standard handle that can be written to or read from as it is: not
// null, not INVALID_HANDLE_VALUE, and a handle of this process now (a
// parent can leave the value of a handle it closed, which the next handle
// the program opens, a port, may get).
bool is_usable_standard_handle(HANDLE handle);

}  // namespace logger::win32
