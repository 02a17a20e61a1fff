/*
 * Reads the log and the cursor file, and replaces the latter, through Win32 calls. A look at the
 * log opens it, takes its identity, size, head and bytes through that one handle, and closes it on
 * return, so no state or handle stays between calls. Both readers share one positioned read loop.
 * A replacement is written under a sibling name, flushed if asked, closed and then renamed over
 * the target, in that order; a failure after creation deletes the sibling. Errors carry the
 * system's code with the name asked for.
 */
#include <windows.h>

#include "errors/system_error.hpp"
#include "io/wide_text_win32.hpp"
#include "publisher/outbox_storage.hpp"
#include "publisher/sibling_name.hpp"

namespace publisher {
namespace {

using io::wide;

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  // Forgets the handle even when closing fails, so the destructor cannot close it a second time.
  bool close() {
    const bool ok = CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE h_;
};

// The log is shared with its writer and with whoever renames or deletes it.
HANDLE open_shared(const std::string& name) {
  return CreateFileW(wide(name).c_str(), GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The default argument is evaluated at each call, so the code is taken before the caller's Handle
// closes and can change it.
errors::SystemError failure(const std::string& name, DWORD error = GetLastError()) {
  return errors::SystemError{name, static_cast<std::uint32_t>(error)};
}

// Reads up to `max` bytes at `offset`; false on a read error (GetLastError()
// says why).
bool read_at(HANDLE file, std::int64_t offset, std::size_t max, std::string& out) {
  out.resize(max);
  std::size_t got = 0;
  while (got < max) {
    OVERLAPPED at{};
    const std::uint64_t position = static_cast<std::uint64_t>(offset) + got;
    // The 64-bit position goes in as two halves: 5 GiB (0x140000000) gives OffsetHigh 1 and Offset
    // 0x40000000.
    at.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD n = 0;
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(max - got, 1u << 20));
    if (!ReadFile(file, out.data() + got, ask, &n, &at)) {
      // Reading at or past the end is no failure: what was got so far is kept, and the string is
      // cut to it below.
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return false;
    }
    if (n == 0) break;
    got += n;
  }
  out.resize(got);
  return true;
}

class Win32OutboxStorage final : public OutboxStorage {
 public:
  errors::Result<void> read_log(const std::string& name, std::int64_t offset, std::size_t max,
                                LogExcerpt& out) override {
    Handle file(open_shared(name));
    if (file.get() == INVALID_HANDLE_VALUE) return failure(name);
    BY_HANDLE_FILE_INFORMATION facts{};
    if (!GetFileInformationByHandle(file.get(), &facts)) return failure(name);
    // The index's halves are joined into one number: high 1 and low 2 give 0x100000002.
    out.identity = FileIdentity{
        facts.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(facts.nFileIndexHigh) << 32) | facts.nFileIndexLow};
    out.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(facts.nFileSizeHigh) << 32) |
                                         facts.nFileSizeLow);
    if (!read_at(file.get(), 0, kHeadBytes, out.head)) return failure(name);
    out.bytes.clear();
    // An offset at or past the end leaves the bytes empty and succeeds; with size 100, offset 40
    // and a larger max, 60 bytes are asked for.
    if (offset < out.size &&
        !read_at(file.get(), offset, std::min<std::size_t>(max, out.size - offset), out.bytes)) {
      return failure(name);
    }
    return {};
  }

  errors::Result<std::string> read_small(const std::string& name, std::size_t max) override {
    Handle file(open_shared(name));
    if (file.get() == INVALID_HANDLE_VALUE) return failure(name);
    std::string bytes;
    if (!read_at(file.get(), 0, max, bytes)) return failure(name);
    return bytes;
  }

  errors::Result<void> replace(const std::string& name, std::string_view bytes,
                               bool durable) override {
    // CREATE_NEW refuses an existing name, a link planted there included,
    // and FILE_FLAG_OPEN_REPARSE_POINT keeps the opening from following one.
    const std::wstring target = wide(name);
    std::wstring fresh;
    HANDLE made = INVALID_HANDLE_VALUE;
    for (int tries = 0; made == INVALID_HANDLE_VALUE && tries < 8; ++tries) {
      fresh = wide(random_sibling_name(name));
      made = CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
      // Only a name already taken is worth another random one; other errors end the tries at once.
      if (made == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (made == INVALID_HANDLE_VALUE) return failure(name);
    Handle file(made);
    DWORD written = 0;
    if (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size() || (durable && !FlushFileBuffers(file.get()))) {
      // Taken before the close and the deletion, which can change the last error. A short write
      // may leave it at 0, so disk full is reported then.
      const DWORD error =
          written != bytes.size() && GetLastError() == 0 ? ERROR_DISK_FULL : GetLastError();
      file.close();
      DeleteFileW(fresh.c_str());
      return failure(name, error);
    }
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | (durable ? MOVEFILE_WRITE_THROUGH : 0);
    // Closed first, because the file was opened with no sharing and could not be renamed while
    // held.
    if (!file.close() || !MoveFileExW(fresh.c_str(), target.c_str(), flags)) {
      const DWORD error = GetLastError();
      DeleteFileW(fresh.c_str());
      return failure(name, error);
    }
    return {};
  }
};

}  // namespace

std::unique_ptr<OutboxStorage> make_system_outbox_storage() {
  return std::make_unique<Win32OutboxStorage>();
}

}  // namespace publisher
