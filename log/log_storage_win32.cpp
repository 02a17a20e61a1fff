#include "log/log_storage_win32.hpp"

#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "clocks/system_clock.hpp"
#include "io/wide_text_win32.hpp"

namespace logger {
namespace win32 {

OpenRequest renew_request() {
  return OpenRequest{GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL};
}

OpenRequest append_request() {
  return OpenRequest{FILE_APPEND_DATA | FILE_READ_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL};
}

std::optional<DWORD> attributes_after_renew(DWORD attributes) {
  constexpr DWORD not_a_log = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  if ((attributes & not_a_log) == 0) return std::nullopt;
  const DWORD kept = attributes & ~not_a_log;
  // No mark at all is said with FILE_ATTRIBUTE_NORMAL (0 would mean "leave
  // the marks as they are").
  return kept == 0 ? static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL) : kept;
}

bool is_hold(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

bool tries_again(DWORD error, std::uint32_t waited_ms, bool held) {
  return is_hold(error) && !held && waited_ms + kBusyPauseMs <= kBusyBudgetMs;
}

}  // namespace win32

namespace {

using win32::wide;

HANDLE os_handle(LogStorage::Handle handle) { return reinterpret_cast<HANDLE>(handle); }
LogStorage::Handle our_handle(HANDLE handle) {
  return reinterpret_cast<LogStorage::Handle>(handle);
}

errors::SystemError failure(DWORD error, const std::string& what = {}) {
  return errors::SystemError{what, static_cast<std::uint32_t>(error)};
}
// The failure GetLastError() tells of the call just made.
errors::SystemError last_failure() { return failure(GetLastError()); }
// An operation asked of no handle: the system was never called.
errors::SystemError no_handle() { return errors::SystemError{}; }

HANDLE open_file(const std::string& name, const win32::OpenRequest& request) {
  return CreateFileW(wide(name).c_str(), request.access, request.share_mode, nullptr,
                     request.creation, request.flags, nullptr);
}

// Takes the hidden and system marks off a renewed log, through its handle.
void clear_marks(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return;
  const auto marks = win32::attributes_after_renew(info.dwFileAttributes);
  if (!marks) return;
  FILE_BASIC_INFO basic{};  // zero times: left as they are
  basic.FileAttributes = *marks;
  SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
}

class Win32LogStorage final : public LogStorage {
 public:
  explicit Win32LogStorage(values::Clock& clock) : clock_(clock) {}
  explicit Win32LogStorage(std::unique_ptr<values::Clock> own)
      : own_clock_(std::move(own)), clock_(*own_clock_) {}

  bool exists(const std::string& name) override {
    // Whatever the marks (hidden, system, read-only), a file of that name is
    // the operator's log: keep must append to it, never empty it. Only an
    // answer that the name is free counts as absent; any other failure to
    // look (access denied, a share held) means something is there.
    const DWORD attributes = GetFileAttributesW(wide(name).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND &&
           error != ERROR_INVALID_NAME;
  }

  Result<Handle> create(const std::string& name) override {
    HANDLE file = INVALID_HANDLE_VALUE;
    const std::optional<DWORD> refused = patiently([&] {
      file = open_file(name, win32::renew_request());
      if (file == INVALID_HANDLE_VALUE) return false;
      if (SetEndOfFile(file)) return true;  // a fresh handle stands at offset 0
      const DWORD error = GetLastError();   // ERROR_USER_MAPPED_FILE, a lock, ...
      CloseHandle(file);
      file = INVALID_HANDLE_VALUE;
      SetLastError(error);
      return false;
    });
    if (refused) return failure(*refused, name);
    held_ = false;
    clear_marks(file);
    return our_handle(file);
  }

  Result<Handle> open_append(const std::string& name) override {
    HANDLE file = INVALID_HANDLE_VALUE;
    const std::optional<DWORD> refused = patiently([&] {
      file = open_file(name, win32::append_request());
      return file != INVALID_HANDLE_VALUE;
    });
    if (refused) return failure(*refused, name);
    return our_handle(file);
  }

  Result<int> last_byte(Handle handle) override {
    const Result<std::int64_t> length = size(handle);
    if (!length) return length.error();
    if (*length <= 0) return -1;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(*length - 1) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(*length - 1) >> 32);
    unsigned char byte = 0;
    DWORD read = 0;
    if (!ReadFile(os_handle(handle), &byte, 1, &read, &at)) return last_failure();
    return read == 1 ? byte : -1;
  }

  Result<std::int64_t> append(Handle handle, std::string_view bytes) override {
    if (handle == kInvalid) return no_handle();
    const auto length = static_cast<DWORD>(bytes.size() < std::numeric_limits<DWORD>::max()
                                               ? bytes.size()
                                               : std::numeric_limits<DWORD>::max());
    DWORD written = 0;
    // A refused write (a locked range) puts nothing down, so it may be made again.
    const std::optional<DWORD> refused = patiently(
        [&] { return WriteFile(os_handle(handle), bytes.data(), length, &written, nullptr) != 0; });
    if (refused) return failure(*refused);
    held_ = false;
    return std::int64_t{written};
  }

  Result<std::int64_t> end_of_last_append(Handle handle) override {
    if (handle == kInvalid) return no_handle();
    LARGE_INTEGER zero{};
    LARGE_INTEGER position{};
    if (!SetFilePointerEx(os_handle(handle), zero, &position, FILE_CURRENT)) return last_failure();
    return std::int64_t{position.QuadPart};
  }

  Result<std::int64_t> size(Handle handle) override {
    if (handle == kInvalid) return no_handle();
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(os_handle(handle), &length)) return last_failure();
    return std::int64_t{length.QuadPart};
  }

  Result<void> cut_back(Handle handle, std::int64_t length) override {
    if (handle == kInvalid || length < 0) return no_handle();
    // The append handle may not move the end of the file; a second handle on
    // the same file, shared like the first, may.
    const HANDLE writer =
        ReOpenFile(os_handle(handle), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0);
    if (writer == INVALID_HANDLE_VALUE) return last_failure();
    LARGE_INTEGER at{};
    at.QuadPart = length;
    const bool done = SetFilePointerEx(writer, at, nullptr, FILE_BEGIN) && SetEndOfFile(writer);
    const DWORD error = done ? ERROR_SUCCESS : GetLastError();
    CloseHandle(writer);
    if (!done) return failure(error);
    return {};
  }

  Result<void> close(Handle handle) override {
    if (handle == kInvalid) return no_handle();
    if (!CloseHandle(os_handle(handle))) return last_failure();
    return {};
  }

 private:
  // Runs `attempt` (true: it succeeded; false: GetLastError() says why)
  // again while win32::tries_again() says so; none when an attempt
  // succeeded, else the error of the last one.
  template <typename Attempt>
  std::optional<DWORD> patiently(Attempt attempt) {
    const std::uint32_t started = clock_.milliseconds();
    for (;;) {
      if (attempt()) return std::nullopt;
      const DWORD error = GetLastError();
      if (!win32::tries_again(error, clock_.milliseconds() - started, held_)) {
        if (win32::is_hold(error)) held_ = true;  // it outlasted the budget, or did before
        return error;
      }
      clock_.sleep_ms(win32::kBusyPauseMs);
    }
  }

  std::unique_ptr<values::Clock> own_clock_;  // the system storage's
  values::Clock& clock_;
  bool held_ = false;
};

}  // namespace

std::unique_ptr<LogStorage> win32::make_log_storage(values::Clock& clock) {
  return std::make_unique<Win32LogStorage>(clock);
}

std::unique_ptr<LogStorage> make_system_log_storage() {
  return std::make_unique<Win32LogStorage>(clocks::make_system_clock());
}

}  // namespace logger
