/*
 * Tries an exclusive lock on one byte of the companion file without waiting, and keeps the handle
 * open on success because closing it would release the lock.
 */
#include <windows.h>

#include "io/wide_text_win32.hpp"
#include "metrics/metrics_claim.hpp"

namespace metrics {

using io::wide;

LockResult lock_companion(const std::string& lock_path) {
  // Full sharing lets a second program open the file and reach the lock itself; a sharing failure
  // here would be reported as unusable, not held.
  const HANDLE file = CreateFileW(wide(lock_path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LockResult::unusable;
  // Zeroed, so the range starts at offset 0 and every program contends for the same byte, which
  // need not exist in the file.
  OVERLAPPED whole{};
  if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole) != 0) {
    return LockResult::locked;  // the handle stays open for good
  }
  const DWORD reason = GetLastError();
  CloseHandle(file);
  return reason == ERROR_LOCK_VIOLATION ? LockResult::held : LockResult::unusable;
}

}  // namespace metrics
