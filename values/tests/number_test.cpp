/*
 * Runs lines of text through parsing, window sum, division and text form, then tests each of these
 * steps and the digit helpers by itself. A number is carried as a 64-bit whole while it fits and
 * as a binary64 value beyond that, so many cases sit right at that boundary. Division always
 * yields a double, and the text form keeps 16 significant digits of it and writes stars when the
 * result is too wide.
 */
#include "values/number.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "values/decimal_digits.hpp"

namespace {

using values::Number;

// What the program does with every line: text to number, window sum of one
// line, division by the window size 1, text form of the quotient.
std::string reading_text(const std::string& line) {
  // Adding to a whole 0 leaves the kind to the parsed number: a whole line stays whole, a floating
  // one makes the sum floating.
  const Number sum = values::add(Number::of_whole(0), values::text_to_number(line));
  return values::text_form(values::divide(sum, 1));
}

struct LineCase {
  const char* line;
  const char* text_form;
};

class LineToTextForm : public testing::TestWithParam<LineCase> {};

TEST_P(LineToTextForm, GivesTheTextForm) {
  EXPECT_EQ(reading_text(GetParam().line), GetParam().text_form) << "line: " << GetParam().line;
}

// Blanks and line ends are skipped only before the sign, and the first character that is no digit
// ends the number, so "12-3" gives 12 while "-\n5" gives 0. Long numbers show the 16-digit
// rounding: 12345678901234562 has 17 digits and ends up as 12345678901234560. Nineteen nines pass
// the 64-bit bound, become the double 1e19 and just fit with 20 characters before the point; the
// same value with a minus needs 21 and turns into 23 stars.
INSTANTIATE_TEST_SUITE_P(
    Lines, LineToTextForm,
    testing::Values(
        LineCase{"123\r\n", "123.00"}, LineCase{"-45\r\n", "-45.00"},
        LineCase{"00012\r\n", "12.00"}, LineCase{"\r\n", "0.00"}, LineCase{"", "0.00"},
        LineCase{"-\r\n", "0.00"}, LineCase{"-0\r\n", "0.00"}, LineCase{"\n-7\r\n", "-7.00"},
        LineCase{"\r\r5\r\n", "5.00"}, LineCase{"\t 8\r\n", "8.00"}, LineCase{"12-3\r\n", "12.00"},
        LineCase{"--5\r\n", "0.00"}, LineCase{"-\n5\r\n", "0.00"}, LineCase{"1\r2\r\n", "1.00"},
        LineCase{"9999999999\r\n", "9999999999.00"}, LineCase{"10000000000\r\n", "10000000000.00"},
        LineCase{"-999999999\r\n", "-999999999.00"}, LineCase{"-1000000000\r\n", "-1000000000.00"},
        LineCase{"123456789012345\r\n", "123456789012345.00"},
        LineCase{"12345678901234562\r\n", "12345678901234560.00"},
        LineCase{"123456789012345680\r\n", "123456789012345700.00"},
        LineCase{"9223372036854775807\r\n", "9223372036854776000.00"},
        LineCase{"9223372036854775808\r\n", "9223372036854776000.00"},
        LineCase{"9999999999999999999\r\n", "10000000000000000000.00"},
        LineCase{"-9999999999999999999\r\n", "***********************"},
        LineCase{"100000000000000000000\r\n", "***********************"},
        LineCase{"-1000000000000000000\r\n", "-1000000000000000000.00"},
        LineCase{"-10000000000000000000\r\n", "***********************"}));

// The bound is the same size on both sides of zero here: 9223372036854775807 stays whole with
// either sign, and one more makes the number floating.
TEST(TextToNumber, StaysWholeUpToThe64BitBoundThenTurnsFloating) {
  const Number largest = values::text_to_number("9223372036854775807\r\n");
  ASSERT_TRUE(largest.is_whole());
  EXPECT_EQ(largest.whole, INT64_MAX);
  const Number negative = values::text_to_number("-9223372036854775807");
  ASSERT_TRUE(negative.is_whole());
  EXPECT_EQ(negative.whole, -INT64_MAX);

  const Number past = values::text_to_number("9223372036854775808\r\n");
  ASSERT_FALSE(past.is_whole());
  // This is 2^63, a power of two, so binary64 holds it exactly and the comparison needs no
  // tolerance.
  EXPECT_EQ(past.floating, 9223372036854775808.0);
  // Digits after the bound keep being accumulated in binary64, step by step.
  const Number longer = values::text_to_number("92233720368547758080");
  ASSERT_FALSE(longer.is_whole());
  EXPECT_EQ(longer.floating, 9223372036854775808.0 * 10.0);
}

// A floating -0.0 would keep its sign; the whole kind has just one zero, so the minus is gone
// before any text is made.
TEST(TextToNumber, MinusZeroIsTheWholeNumberZero) {
  const Number zero = values::text_to_number("-000\r\n");
  ASSERT_TRUE(zero.is_whole());
  EXPECT_EQ(zero.whole, 0);
}

// The C library's isspace also accepts vertical tab and form feed. Here they end the number before
// its first digit, which leaves 0 and not 5.
TEST(TextToNumber, OnlyCrLfTabAndSpaceAreSkipped) {
  EXPECT_EQ(values::text_to_number("\v5").whole, 0);
  EXPECT_EQ(values::text_to_number("\f5").whole, 0);
}

TEST(Equal, ComparesValuesAcrossKinds) {
  EXPECT_TRUE(values::equal(Number::of_whole(1), Number::of_floating(1.0)));
  EXPECT_TRUE(values::equal(Number::of_floating(1.0), Number::of_whole(1)));
  EXPECT_FALSE(values::equal(Number::of_whole(1), Number::of_floating(1.5)));
  // Converting INT64_MAX to double rounds it up to 2^63, so a comparison made after that
  // conversion would wrongly find these two equal.
  EXPECT_FALSE(
      values::equal(Number::of_whole(INT64_MAX), Number::of_floating(9223372036854775808.0)));
  // INT64_MIN is exactly -2^63 and has an exact double, so here the two kinds do meet.
  EXPECT_TRUE(
      values::equal(Number::of_whole(INT64_MIN), Number::of_floating(-9223372036854775808.0)));
  EXPECT_TRUE(values::equal(Number::of_whole(0), Number::of_floating(-0.0)));
  EXPECT_FALSE(values::equal(Number::of_whole(2), Number::of_whole(1)));
}

TEST(WindowArithmetic, DivisionRoundsWholeNumbersToNearestBinary64) {
  // 2^53 + 1 lies halfway between two doubles, and the tie goes to the even one, 2^53.
  EXPECT_EQ(values::divide(Number::of_whole((1LL << 53) + 1), 1), 9007199254740992.0);
  EXPECT_EQ(values::divide(Number::of_whole(INT64_MAX), 1), 9223372036854775808.0);
  EXPECT_EQ(values::divide(Number::of_floating(-2.5), 1), -2.5);
  EXPECT_EQ(values::divide(Number::of_whole(7), 2), 3.5);
}

TEST(WindowArithmetic, SumTakesTheFloatingKindFromEitherSide) {
  EXPECT_TRUE(values::add(Number::of_whole(2), Number::of_whole(3)).is_whole());
  const Number mixed = values::add(Number::of_whole(2), Number::of_floating(0.5));
  ASSERT_FALSE(mixed.is_whole());
  EXPECT_EQ(mixed.floating, 2.5);
  // The whole sum would overflow, which is undefined for signed integers, so the result must
  // change to the floating kind.
  EXPECT_FALSE(values::add(Number::of_whole(INT64_MAX), Number::of_whole(1)).is_whole());
}

// The minus depends on the digits to be written, not on the sign bit. Values with too many digits
// and infinity, which has none, both give the same 23 stars.
TEST(TextForm, NeverWritesAMinusBeforeZeroAndStarsWhatCannotFit) {
  EXPECT_EQ(values::text_form(-0.0), "0.00");
  EXPECT_EQ(values::text_form(1e300), "***********************");
  EXPECT_EQ(values::text_form(-1e300), "***********************");
  EXPECT_EQ(values::text_form(HUGE_VAL), "***********************");
}

TEST(DecimalDigits, AreExactForLargeWholeValues) {
  EXPECT_EQ(values::exact_decimal_digits(0.0), "0");
  EXPECT_EQ(values::exact_decimal_digits(18446744073709551616.0), "18446744073709551616");
  // 2^100 is exact as a double but far beyond 64-bit integers, so all 31 digits must come from
  // arithmetic on the digits themselves.
  EXPECT_EQ(values::exact_decimal_digits(std::ldexp(1.0, 100)), "1267650600228229401496703205376");
}

TEST(DecimalDigits, RoundingCarriesLeftThroughNines) {
  struct Case {
    const char* digits;
    const char* rounded;
  };
  // In the first case the dropped 5 rounds up, the carry runs through sixteen nines and the text
  // grows from 17 to 18 digits. In the third the dropped 4999 is under half, so the 6 stays;
  // rounding one digit at a time from the right would have raised it.
  for (const Case& c : {Case{"99999999999999995", "100000000000000000"},
                        Case{"12999999999999999700", "13000000000000000000"},
                        Case{"12345678901234564999", "12345678901234560000"},
                        Case{"1234567890123456", "1234567890123456"}}) {
    EXPECT_EQ(values::round_to_significant(c.digits, 16), c.rounded) << c.digits;
  }
}

// The two digit writers every text of the program uses: whole values without
// leading zeros (escape sequences), fields of a fixed width (dates, times,
// the reading's cents).
TEST(DecimalDigits, WholeAndFixedWidthWriters) {
  struct Whole {
    unsigned value;
    const char* text;
  };
  for (const Whole& c : {Whole{0, "0"}, Whole{7, "7"}, Whole{10, "10"}, Whole{200, "200"},
                         Whole{4294967295u, "4294967295"}}) {
    // The leading "x" shows that the writer appends and keeps what the string already holds.
    std::string out = "x";
    values::append_whole(out, c.value);
    EXPECT_EQ(out, std::string("x") + c.text) << c.value;
  }
  struct Fixed {
    int value;
    int places;
    const char* text;
  };
  // Short values are padded with zeros on the left, and long ones keep only their lowest digits,
  // so 2026 in two places gives "26".
  for (const Fixed& c : {Fixed{5, 2, "05"}, Fixed{2026, 4, "2026"}, Fixed{2026, 2, "26"},
                         Fixed{0, 4, "0000"}, Fixed{123, 2, "23"}}) {
    std::string out;
    values::append_digits(out, c.value, c.places);
    EXPECT_EQ(out, c.text) << c.value << " in " << c.places;
  }
}

}  // namespace
