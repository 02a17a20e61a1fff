/*
 * Checks the text helpers of the report by comparing whole output strings: log text escaped for
 * HTML, readings with two decimals, Italian number forms, clock times and counts. The tests share
 * no state.
 */
#include "report/html_text.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Escaped, MarkupBecomesTextAndInvalidUtf8BecomesTheReplacementCharacter) {
  EXPECT_EQ(report::escaped("<a href=\"x\">&'</a>"),
            "&lt;a href=&quot;x&quot;&gt;&amp;&#39;&lt;/a&gt;");
  EXPECT_EQ(report::escaped("perché"), "perché");                      // valid UTF-8 stays
  // 0xE9 opens a three-byte UTF-8 sequence, but '!' cannot continue it, so that one byte is
  // replaced and the '!' survives.
  EXPECT_EQ(report::escaped("perch\xE9!"), "perch\xEF\xBF\xBD!");      // a Latin-1 byte
  EXPECT_EQ(report::escaped("\xC3"), "\xEF\xBF\xBD");                  // cut sequence
  EXPECT_EQ(report::escaped("\xC0\xBC"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong '<'
  // The escape byte is a control character and is replaced, while the tab stays.
  EXPECT_EQ(report::escaped("a\x1B[2Jb\tc"), "a\xEF\xBF\xBD[2Jb\tc");
}

TEST(ReadingText, TwoDecimalsExactForLargeValues) {
  EXPECT_EQ(report::reading_text(42.0), "42.00");
  EXPECT_EQ(report::reading_text(-5.0), "-5.00");
  EXPECT_EQ(report::reading_text(2.0 / 3.0), "0.67");
  // Rounds to zero, and the minus sign must go with it.
  EXPECT_EQ(report::reading_text(-0.001), "0.00");
  EXPECT_EQ(report::reading_text(1e20), "100000000000000000000.00");
}

TEST(ItalianNumber, ADecimalCommaAndADotBetweenThousands) {
  const struct {
    const char* plain;
    const char* italian;
  } cases[] = {
      {"44.89", "44,89"},
      {"-5.00", "-5,00"},
      {"22440", "22.440"},
      {"0.02", "0,02"},
      {"-1234.50", "-1.234,50"},
      {"100000000000000000000.00", "100.000.000.000.000.000.000,00"},
      {"999.5", "999,5"},
      {"1.5e+20", "1,5e+20"},
      {"***********************", "***********************"},
  };
  // Dots go into the whole part only: 22440 becomes 22.440, while 999.5 has too few digits for
  // one. A row of asterisks passes through unchanged.
  for (const auto& c : cases) EXPECT_EQ(report::italian_number(c.plain), c.italian) << c.plain;
}

TEST(ClockAndCountText, ItalianForms) {
  EXPECT_EQ(report::clock_text(0), "00:00:00");
  EXPECT_EQ(report::clock_text(86399), "23:59:59");
  EXPECT_EQ(report::clock_text(125), "00:02:05");
  EXPECT_EQ(report::count_text(0), "0");
  EXPECT_EQ(report::count_text(999), "999");
  EXPECT_EQ(report::count_text(31536000), "31.536.000");
}

}  // namespace
