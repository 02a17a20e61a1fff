/*
 * Recognises Wine by an export of the loaded ntdll, and gives the Windows wording for a directory
 * where the log should be.
 */
#include <windows.h>

#include "log_test_platform.hpp"

namespace log_test {

bool running_under_wine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  // Wine's ntdll exports this name and Windows' own does not.
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

const char* directory_in_the_way_reason() { return "accesso negato"; }  // ERROR_ACCESS_DENIED

}  // namespace log_test
