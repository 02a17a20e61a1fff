#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <string>

#include "io/replace_file_win32.hpp"
#include "io/wide_text_win32.hpp"
#include "report/report_files.hpp"

namespace report {
namespace {

using io::wide;

FileIdentity identity_from(const BY_HANDLE_FILE_INFORMATION& info) {
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

errors::Result<OpenedLog> open_log(const std::string& path) {
  OpenedLog log;
  // The logger may be appending meanwhile: share everything.
  const HANDLE handle = CreateFileW(wide(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // A folder cannot be opened as a file: it is refused as one, not as a
    // file that could not be read.
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return not_regular_file(path);
    }
    return errors::SystemError{path, code};
  }
  BY_HANDLE_FILE_INFORMATION info{};
  // A pipe or a character device (NUL, CON) is no file on a disk.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return not_regular_file(path);
  }
  if (!GetFileInformationByHandle(handle, &info)) {
    const DWORD code = GetLastError();
    CloseHandle(handle);
    return errors::SystemError{path, code};
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    CloseHandle(handle);
    return not_regular_file(path);
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    return errors::SystemError{path, ERROR_TOO_MANY_OPEN_FILES};
  }
  log.file = _fdopen(fd, "rb");
  if (log.file == nullptr) {
    _close(fd);  // closes the handle too
    return errors::SystemError{path, ERROR_NOT_ENOUGH_MEMORY};
  }
  log.identity = identity_from(info);
  log.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return log;
}

std::optional<FileIdentity> identity_of(const std::string& path) {
  // No access asked: only the file's information is read. Backup semantics
  // let a folder be opened too, so that its identity compares as well.
  const HANDLE handle = CreateFileW(wide(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  if (!known) return std::nullopt;
  return identity_from(info);
}

std::FILE* open_for_writing(const std::string& path) { return _wfopen(wide(path).c_str(), L"wb"); }

void remove_file(const std::string& path) { (void)DeleteFileW(wide(path).c_str()); }

errors::Result<void> replace_file(const std::string& from, const std::string& to) {
  if (const DWORD code = io::win32::replace_file(wide(from), wide(to)); code != 0) {
    return errors::SystemError{to, code};
  }
  return {};
}

// The C library keeps the code of the failed system call (CreateFile,
// WriteFile, ReadFile) as the thread's last error; errno holds only its
// translation into fewer classes.
std::uint32_t last_system_error() { return GetLastError(); }

}  // namespace report
