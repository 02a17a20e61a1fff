// The command line read as the system keeps it, in UTF-16: split as the C
// runtime splits it, and every name kept whole as UTF-8.

#include "cli/command_line_win32.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using logger::win32::split_command_line;
using logger::win32::utf8;

TEST(Win32CommandLine, SplitsAsTheCRuntime) {
  struct Case {
    std::wstring_view line;
    std::vector<std::wstring> arguments;
  };
  for (const Case& c : {
           Case{L"prog", {L"prog"}},
           Case{L"prog  --port 2\t--keep ", {L"prog", L"--port", L"2", L"--keep"}},
           Case{L"\"C:\\Program Files\\p.exe\" a", {L"C:\\Program Files\\p.exe", L"a"}},
           Case{L"p --report \"C:\\Misure\\Citt\u00e0\\air-voltage.log\"",
                {L"p", L"--report", L"C:\\Misure\\Citt\u00e0\\air-voltage.log"}},
           Case{L"p \"C:\\Dati\\\\\" x", {L"p", L"C:\\Dati\\", L"x"}},  // 2n backslashes: n
           Case{L"p a\\\\\\\"b", {L"p", L"a\\\"b"}},                    // 2n+1: n and a quote
           Case{L"p a\\b\\\\c", {L"p", L"a\\b\\\\c"}},                  // none before a quote
           Case{L"p \"a \"\"b\"\" c\"", {L"p", L"a \"b\" c"}},          // "" inside quotes
           Case{L"p \"\" x", {L"p", L"", L"x"}},                        // an empty argument
           Case{L"p a\"b c\"d", {L"p", L"ab cd"}},                      // quotes inside a word
       }) {
    EXPECT_EQ(split_command_line(c.line), c.arguments);
  }
}

TEST(Win32CommandLine, NamesBecomeUtf8) {
  EXPECT_EQ(utf8(L"C:\\Citt\u00e0\\\u03a9mega"), "C:\\Citt\xc3\xa0\\\xce\xa9mega");
  EXPECT_EQ(utf8(L""), "");
}

}  // namespace
