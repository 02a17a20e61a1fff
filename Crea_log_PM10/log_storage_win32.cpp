/*
 * Carries out the log's file operations through Win32 calls and turns a failed call into -1,
 * kInvalid or false. The class keeps no state of its own: handles travel through the interface as
 * integers, and what links one call to the next is the file position the system holds for each
 * handle. A writer opens a handle, may look at the last byte, appends, asks where the append ended
 * and closes. That question has to come before another read or write on the same handle, since
 * either moves the position.
 */
#include <windows.h>

#include <limits>
#include <vector>

#include "Crea_log_PM10/log_storage.hpp"

namespace logger {
namespace {

HANDLE os_handle(LogStorage::Handle handle) { return reinterpret_cast<HANDLE>(handle); }
LogStorage::Handle our_handle(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? LogStorage::kInvalid
                                        : reinterpret_cast<LogStorage::Handle>(handle);
}

// Converts in two passes: the first call, given no buffer, returns the length needed, and the
// second fills the string. The size is passed explicitly, so no terminator is counted; an empty
// name yields an empty string.
std::wstring wide(const std::string& name) {
  const int length =
      MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) {
    MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), out.data(), length);
  }
  return out;
}

class Win32LogStorage final : public LogStorage {
 public:
  bool exists(const std::string& name) override {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(wide(name).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    constexpr DWORD not_a_log =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    return (found.dwFileAttributes & not_a_log) == 0;
  }

  Handle create(const std::string& name) override {
    return our_handle(CreateFileW(wide(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  }

  Handle open_append(const std::string& name) override {
    // Append data without write data: every WriteFile lands whole at the end
    // of the file, even with other writers. Read access is for the last byte.
    constexpr DWORD access = FILE_APPEND_DATA | FILE_READ_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    return our_handle(CreateFileW(wide(name).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  }

  int last_byte(Handle handle) override {
    const std::int64_t length = size(handle);
    if (length <= 0) return -1;
    OVERLAPPED at{};
    // The offset goes in as two 32-bit halves, so logs past 4 GiB work: a length of 4294967297
    // gives offset 4294967296, that is low 0 and high 1.
    at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(length - 1) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(length - 1) >> 32);
    unsigned char byte = 0;
    DWORD read = 0;
    if (!ReadFile(os_handle(handle), &byte, 1, &read, &at) || read != 1) return -1;
    return byte;
  }

  std::int64_t append(Handle handle, std::string_view bytes) override {
    if (handle == kInvalid) return -1;
    // WriteFile counts in a DWORD. A longer text is clamped, not wrapped, and comes back as a
    // short write, which write_whole continues.
    const auto length = static_cast<DWORD>(bytes.size() < std::numeric_limits<DWORD>::max()
                                               ? bytes.size()
                                               : std::numeric_limits<DWORD>::max());
    DWORD written = 0;
    if (!WriteFile(os_handle(handle), bytes.data(), length, &written, nullptr)) return -1;
    return written;
  }

  std::int64_t end_of_last_append(Handle handle) override {
    if (handle == kInvalid) return -1;
    LARGE_INTEGER zero{};
    LARGE_INTEGER position{};
    // Moving by zero only reports the position. write_whole subtracts the count written: 120 after
    // 20 bytes means the piece began at 100.
    if (!SetFilePointerEx(os_handle(handle), zero, &position, FILE_CURRENT)) return -1;
    return position.QuadPart;
  }

  std::int64_t size(Handle handle) override {
    LARGE_INTEGER length{};
    if (handle == kInvalid || !GetFileSizeEx(os_handle(handle), &length)) return -1;
    return length.QuadPart;
  }

  bool cut_back(Handle handle, std::int64_t length) override {
    if (handle == kInvalid || length < 0) return false;
    // The append handle may not move the end of the file; a second handle on
    // the same file, shared like the first, may.
    const HANDLE writer =
        ReOpenFile(os_handle(handle), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0);
    if (writer == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER at{};
    at.QuadPart = length;
    // SetEndOfFile cuts at the handle's current position, so the move must come first and succeed.
    const bool done = SetFilePointerEx(writer, at, nullptr, FILE_BEGIN) && SetEndOfFile(writer);
    CloseHandle(writer);
    return done;
  }

  bool close(Handle handle) override {
    // kInvalid is accepted here because prepare passes on the result of create unchecked.
    return handle != kInvalid && CloseHandle(os_handle(handle));
  }
};

}  // namespace

std::unique_ptr<LogStorage> make_system_log_storage() {
  return std::make_unique<Win32LogStorage>();
}

}  // namespace logger
