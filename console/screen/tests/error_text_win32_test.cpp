// Texts for the console on Windows: the program's UTF-8 widened as the
// console must show them, whatever its code page.

#include "console/screen/error_text_win32.hpp"

#include <gtest/gtest.h>

namespace {

using console::win32::console_text;

TEST(Win32ConsoleText, Utf8BecomesItsCharactersAndLoneLineFeedsCrLf) {
  struct Case {
    const char* what;
    std::string_view text;
    std::wstring_view wide;
  };
  for (const Case& c : {
           Case{"an accented folder", "C:\\Misure\\Citt\xc3\xa0\\air.log",
                L"C:\\Misure\\Citt\u00e0\\air.log"},
           Case{"a Greek one, outside every ANSI code page of the west", "C:\\\xce\xa9mega",
                L"C:\\\u03a9mega"},
           Case{"a byte that is no UTF-8 is shown, not dropped",
                "a\xff"
                "b",
                L"a\ufffd"
                "b"},
           Case{"a lone LF as text mode writes it", "a\nb\n", L"a\r\nb\r\n"},
           Case{"CR LF stays as it is", "a\r\nb", L"a\r\nb"},
           Case{"nothing", "", L""},
       }) {
    EXPECT_EQ(console_text(c.text), c.wide) << c.what;
  }
}

}  // namespace
