// Texts for the console on Windows: the program's ANSI bytes widened as the
// console must show them.

#include "console/screen/error_text_win32.hpp"

#include <gtest/gtest.h>

namespace {

using console::win32::console_text;

TEST(Win32ConsoleText, AnsiBytesBecomeTheirCharactersAndLoneLineFeedsCrLf) {
  struct Case {
    const char* what;
    std::string_view text;
    UINT code_page;
    std::wstring_view wide;
  };
  for (const Case& c : {
           Case{"a path with an accent, in 1252", "C:\\Users\\Nicol\xf2\\air.log", 1252,
                L"C:\\Users\\Nicol\u00f2\\air.log"},
           Case{"the same byte in 1250 is another letter", "Nicol\xf2", 1250, L"Nicol\u0148"},
           Case{"a lone LF as text mode writes it", "a\nb\n", 1252, L"a\r\nb\r\n"},
           Case{"CR LF stays as it is", "a\r\nb", 1252, L"a\r\nb"},
           Case{"nothing", "", 1252, L""},
       }) {
    EXPECT_EQ(console_text(c.text, c.code_page), c.wide) << c.what;
  }
}

}  // namespace
