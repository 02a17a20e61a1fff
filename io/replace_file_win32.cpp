#include "io/replace_file_win32.hpp"

namespace io::win32 {
namespace {

// Whether another program has `path` open in a way that forbids its
// removal: an open for deletion alone, sharing everything, is refused with
// a sharing violation only then.
bool held_by_another(const std::wstring& path) {
  const HANDLE probe =
      CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
  CloseHandle(probe);
  return false;
}

DWORD rename_over(const std::wstring& from, const std::wstring& to) {
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return 0;
  const DWORD error = GetLastError();
  if (error == ERROR_ACCESS_DENIED && held_by_another(to)) return ERROR_SHARING_VIOLATION;
  return error;
}

}  // namespace

DWORD replace_file(const std::wstring& from, const std::wstring& to,
                   const std::function<bool()>& pause) {
  for (;;) {
    const DWORD error = rename_over(from, to);
    const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
    if (!held || !pause()) return error;
  }
}

DWORD replace_file(const std::wstring& from, const std::wstring& to) {
  const ULONGLONG start = GetTickCount64();
  return replace_file(from, to, [start] {
    if (GetTickCount64() - start >= kHeldRetryMs) return false;
    Sleep(kHeldPauseMs);
    return true;
  });
}

}  // namespace io::win32
