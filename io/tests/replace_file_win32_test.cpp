// Replacing a file another program holds: waited for while it lets go, and
// named for what it is when it does not.

#include "io/replace_file_win32.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs replace_file against real files and checks the code it returns, how often it paused and
// what the files hold afterwards. Each test builds a Folder first, fills it with write(), may
// block the target with hold(), and looks at the result with read(). The folder's name depends
// only on the process id, so tests of one run share a path and each must leave it empty for the
// next. Every handle has to be closed before the Folder goes out of scope, or its files cannot be
// deleted.
class Folder {
 public:
  Folder() {
    wchar_t base[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, base);
    path_ = std::wstring(base) + L"crea-replace-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  // RemoveDirectoryW takes only an empty folder, so a test that creates a file under another name
  // must add it here.
  ~Folder() {
    for (const wchar_t* name : {L"\\new", L"\\old"}) DeleteFileW((path_ + name).c_str());
    RemoveDirectoryW(path_.c_str());
  }
  std::wstring file(const wchar_t* name) const { return path_ + L"\\" + name; }

 private:
  std::wstring path_;
};

void write(const std::wstring& path, const std::string& text) {
  const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  // A failed ASSERT leaves only this function; the calling test goes on.
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
  CloseHandle(h);
}

std::string read(const std::wstring& path) {
  const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<none>";
  char buffer[64] = {};
  DWORD done = 0;
  ReadFile(h, buffer, sizeof buffer, &done, nullptr);
  CloseHandle(h);
  return std::string(buffer, done);
}

// Open as a reader that shares reading and writing but not deletion holds
// it: a collector of metrics, a spreadsheet with the table.
HANDLE hold(const std::wstring& path) {
  return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(HeldFileReplace, AReaderThatLetsGoIsWaitedFor) {
  Folder folder;
  write(folder.file(L"old"), "old");
  write(folder.file(L"new"), "new");
  HANDLE holder = hold(folder.file(L"old"));
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  int pauses = 0;
  const DWORD code = io::win32::replace_file(folder.file(L"new"), folder.file(L"old"), [&] {
    ++pauses;
    CloseHandle(holder);  // the reader lets go during the first pause
    holder = INVALID_HANDLE_VALUE;
    return true;
  });
  // Still open only if the pause never ran.
  if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(pauses, 1);
  EXPECT_EQ(read(folder.file(L"old")), "new");
}

TEST(HeldFileReplace, AReaderThatHoldsOnIsNamedAsTheReason) {
  Folder folder;
  write(folder.file(L"old"), "old");
  write(folder.file(L"new"), "new");
  const HANDLE holder = hold(folder.file(L"old"));
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  // This overload uses the real clock, so the call keeps trying for about 200 ms.
  const DWORD code = io::win32::replace_file(folder.file(L"new"), folder.file(L"old"));
  CloseHandle(holder);
  EXPECT_EQ(code, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(read(folder.file(L"old")), "old");
  EXPECT_EQ(read(folder.file(L"new")), "new");  // the caller removes it
}

// ERROR_PATH_NOT_FOUND is not a held code, so replace_file returns before it consults the pause.
TEST(HeldFileReplace, OtherFailuresAreNotWaitedFor) {
  Folder folder;
  write(folder.file(L"new"), "new");
  int pauses = 0;
  const DWORD code =
      io::win32::replace_file(folder.file(L"new"), folder.file(L"no-folder\\old"), [&] {
        ++pauses;
        return true;
      });
  EXPECT_EQ(code, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(pauses, 0);
}

}  // namespace
