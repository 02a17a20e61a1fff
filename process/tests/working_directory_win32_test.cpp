// The start-up notice about a log written into the Windows system directory.

#include "process/working_directory_win32.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "process/working_directory.hpp"

namespace {

using logger::win32::same_directory;

TEST(Win32WorkingDirectory, TheSameDirectoryWhateverTheCaseAndTheFinalBackslash) {
  struct Case {
    const wchar_t* current;
    const wchar_t* system;
    bool same;
  };
  for (const Case c : {
           Case{L"C:\\Windows\\System32", L"C:\\Windows\\system32", true},
           Case{L"C:\\WINDOWS\\SYSTEM32\\", L"C:\\Windows\\System32", true},
           Case{L"C:\\Windows\\SysWOW64", L"C:\\Windows\\System32", false},
           Case{L"C:\\Windows\\System32\\drivers", L"C:\\Windows\\System32", false},
           Case{L"C:\\Windows", L"C:\\Windows\\System32", false},
           Case{L"D:\\Misure", L"C:\\Windows\\System32", false},
           Case{L"C:\\", L"C:", false},
           Case{L"", L"C:\\Windows\\System32", false},
       }) {
    EXPECT_EQ(same_directory(c.current, c.system), c.same)
        << std::string(c.current, c.current + wcslen(c.current));
  }
}

TEST(Win32WorkingDirectory, ThePathIsShownInCodePage437) {
  EXPECT_EQ(logger::win32::screen_text(L"C:\\Windows\\System32"), "C:\\Windows\\System32");
  // U+00E8 is byte 8A in code page 437; the euro sign has no byte there and becomes a question
  // mark.
  EXPECT_EQ(logger::win32::screen_text(L"C:\\Misure\u00e8\u20ac"), "C:\\Misure\x8a?");
}

TEST(Win32WorkingDirectory, TheNoticeComesOnlyInTheSystemDirectory) {
  wchar_t before[MAX_PATH + 1] = {};
  ASSERT_NE(GetCurrentDirectoryW(MAX_PATH + 1, before), 0u);
  // Holds only if the tests are not started in the system directory itself.
  EXPECT_EQ(logger::working_directory_notice(), std::nullopt);

  wchar_t system[MAX_PATH + 1] = {};
  ASSERT_NE(GetSystemDirectoryW(system, MAX_PATH + 1), 0u);
  ASSERT_TRUE(SetCurrentDirectoryW(system));
  const auto notice = logger::working_directory_notice();
  // Put back before the assertions, since a failed ASSERT leaves the test at once and later tests
  // would run in the system directory.
  SetCurrentDirectoryW(before);
  ASSERT_TRUE(notice.has_value());
  EXPECT_EQ(*notice, "Attenzione: il log air-voltage.log viene scritto in " +
                         logger::win32::screen_text(system));
}

}  // namespace
