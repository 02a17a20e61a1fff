// Whatever bytes come in, valid UTF-8 comes out: valid text unchanged,
// each invalid byte one U+FFFD.

#include "values/valid_utf8.hpp"

#include <gtest/gtest.h>

namespace values {
namespace {

TEST(ValidUtf8, KeepsValidTextAndReplacesEachInvalidByte) {
  const std::string r = "\xEF\xBF\xBD";
  const struct {
    std::string_view in;
    std::string out;
  } cases[] = {
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"", ""},
      {"citt\xC3\xA0 \xE2\x82\xAC \xF0\x9F\x98\x80", "citt\xC3\xA0 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       "a" + r + "b"},                           // a byte no sequence starts with
      {"\x80\xBF", r + r},                       // stray continuation bytes
      {"\xC3", r},                               // cut at the end
      {"\xE2\x82x", r + r + "x"},                // cut before another character
      {"\xC0\xAF", r + r},                       // overlong "/"
      {"\xE0\x80\xAF", r + r + r},               // overlong, three bytes
      {"\xED\xA0\x80", r + r + r},               // a surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},       // beyond U+10FFFF
      {"\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},  // U+10000, the first of four bytes
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},          // U+FFFD itself stays
  };
  for (const auto& c : cases) EXPECT_EQ(valid_utf8(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace values
