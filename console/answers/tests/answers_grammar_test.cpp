/*
 * Checks parse_answer and bad_answer_error from tables of typed texts, without a console or
 * keyboard. Numeric texts must give the right kind of number as well as the right value, blank
 * ones an answer without a value, and all others no answer but a matching error. A new case is one
 * more row in a table.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "console/answers/answers.hpp"

namespace console {
namespace {

using values::Number;

struct NumericCase {
  std::string text;
  Number expected;
};

// GoogleTest finds this overload by the argument's type and uses it to show the typed text when a
// case fails.
void PrintTo(const NumericCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class NumericAnswers : public ::testing::TestWithParam<NumericCase> {};

TEST_P(NumericAnswers, GiveTheirNumberOfTheRightKind) {
  const auto answer = parse_answer(GetParam().text);
  ASSERT_TRUE(answer.has_value());
  // Two optionals are nested: the outer one says the text was accepted, the inner one that it
  // holds a number.
  ASSERT_TRUE(answer->has_value());
  const Number& got = **answer;
  const Number& want = GetParam().expected;
  // The kind is asserted first, because it decides which field is compared; "3" and "3.0" have
  // equal values but must differ here.
  ASSERT_EQ(got.kind, want.kind);
  if (want.is_whole()) {
    EXPECT_EQ(got.whole, want.whole);
  } else {
    // Exact equality is meant: the conversion must give the nearest binary64, not merely a close
    // one.
    EXPECT_EQ(got.floating, want.floating);
  }
}

// 255 nines, as long as the longest line that line input keeps; the nearest binary64 is the same
// as for 1e255.
const std::string three_hundred_nines(255, '9');

INSTANTIATE_TEST_SUITE_P(
    Grammar, NumericAnswers,
    ::testing::Values(
        NumericCase{"3", Number::of_whole(3)}, NumericCase{"03", Number::of_whole(3)},
        NumericCase{"3.0", Number::of_floating(3.0)}, NumericCase{" 3 ", Number::of_whole(3)},
        NumericCase{"-1", Number::of_whole(-1)}, NumericCase{"2.5", Number::of_floating(2.5)},
        NumericCase{"1.0", Number::of_floating(1.0)}, NumericCase{"01", Number::of_whole(1)},
        NumericCase{"1.5", Number::of_floating(1.5)},
        NumericCase{"9223372036854775807", Number::of_whole(INT64_MAX)},
        NumericCase{"-9223372036854775807", Number::of_whole(-INT64_MAX)},
        // One past the bound: the nearest binary64, 2^63.
        NumericCase{"9223372036854775808", Number::of_floating(9223372036854775808.0)},
        NumericCase{"-9223372036854775808", Number::of_floating(-9223372036854775808.0)},
        NumericCase{"0.1", Number::of_floating(0.1)},
        NumericCase{three_hundred_nines, Number::of_floating(1e255)}));

// Here the outer optional is filled and the inner one empty, which keeps a blank line apart from a
// bad answer.
TEST(BlankAnswers, HaveNoValue) {
  for (const char* text : {"", " ", "   "}) {
    const auto answer = parse_answer(text);
    ASSERT_TRUE(answer.has_value()) << '"' << text << '"';
    EXPECT_FALSE(answer->has_value()) << '"' << text << '"';
  }
}

struct BadCase {
  std::string text;
  int code;
  std::string operation;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class BadAnswers : public ::testing::TestWithParam<BadCase> {};

// Each text goes through both functions, as in question(): it must first be refused as a number,
// then get its error. The code decides which description and choices are expected.
TEST_P(BadAnswers, AreNeverNumbersAndNameTheirError) {
  EXPECT_FALSE(parse_answer(GetParam().text).has_value());
  const FatalError error = bad_answer_error(GetParam().text);
  EXPECT_EQ(error.code, GetParam().code);
  EXPECT_EQ(error.operation, GetParam().operation);
  if (error.code == 1003) {
    EXPECT_EQ(error.description, "Variable does not exist");
    EXPECT_EQ(error.choices, (std::vector<std::string>{"Quit", "Retry"}));
  } else {
    EXPECT_EQ(error.description, "Syntax error");
    EXPECT_EQ(error.choices, std::vector<std::string>{"Quit"});
  }
}

// The rows cover the separate ways to fail: "12-" and "1e5" leave characters after the digits,
// "3." has no digit after its point, ".5" and "- 3" have none where the number should start. The
// last row's bytes above 127 are not letters to the grammar, so it is no name either.
INSTANTIATE_TEST_SUITE_P(
    Grammar, BadAnswers,
    ::testing::Values(BadCase{"12-", 1449, "&"}, BadCase{"3a", 1449, "&"},
                      BadCase{"abc", 1003, "ABC"}, BadCase{"com3", 1003, "COM3"},
                      BadCase{"_x1", 1003, "_X1"}, BadCase{"  Ab_9  ", 1003, "AB_9"},
                      BadCase{"+3", 1449, "&"}, BadCase{"- 3", 1449, "&"}, BadCase{"3.", 1449, "&"},
                      BadCase{".5", 1449, "&"}, BadCase{"1e5", 1449, "&"},
                      BadCase{"1 2", 1449, "&"},
                      // Looks like an expression; it is never evaluated.
                      BadCase{"1+1", 1449, "&"}, BadCase{"a b", 1449, "&"},
                      BadCase{"9a", 1449, "&"}, BadCase{"\x82t\xe9", 1449, "&"}));

// The whole text is compared, which also fixes the two blanks after the code.
TEST(FatalErrorMessage, JoinsThePiecesInOrder) {
  EXPECT_EQ(bad_answer_error("com3").message(), "Error BASE/1003  Variable does not exist: COM3");
  EXPECT_EQ(bad_answer_error("3a").message(), "Error BASE/1449  Syntax error: &");
}

}  // namespace
}  // namespace console
