/*
 * Checks the mapping between code page 437 bytes and Unicode in both directions. Each byte must
 * have its own visible character, while the way back covers only the bytes from 32 up, without
 * 127.
 */
#include "console/screen/cp437.hpp"

#include <gtest/gtest.h>

#include <set>

namespace console {
namespace {

TEST(Cp437, BytesShowAsTheirCharacters) {
  const struct {
    std::uint8_t byte;
    char16_t ch;
  } cases[] = {
      {0, u'\u2007'},   {1, u'\u263A'},   {7, u'\u2022'},   {9, u'\u25CB'},   {10, u'\u25D9'},
      {13, u'\u266A'},  {27, u'\u2190'},  {31, u'\u25BC'},  {' ', u' '},      {'A', u'A'},
      {'~', u'~'},      {127, u'\u2302'}, {128, u'\u00C7'}, {155, u'\u00A2'}, {158, u'\u20A7'},
      {179, u'\u2502'}, {201, u'\u2554'}, {219, u'\u2588'}, {224, u'\u03B1'}, {225, u'\u00DF'},
      {254, u'\u25A0'}, {255, u'\u00A0'},
  };
  // The cast makes a failure print the byte's number instead of a raw character.
  for (const auto& c : cases) EXPECT_EQ(cp437_to_unicode(c.byte), c.ch) << int(c.byte);
}

TEST(Cp437, EveryByteHasItsOwnCharacterAndNoneIsAControlCharacter) {
  std::set<char16_t> seen;
  for (int b = 0; b < 256; ++b) {
    const char16_t ch = cp437_to_unicode(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(ch >= 0x20 && ch != 0x7F && !(ch >= 0x80 && ch < 0xA0)) << b;
    seen.insert(ch);
  }
  // A set drops duplicates, so 256 entries mean no two bytes share a character.
  EXPECT_EQ(seen.size(), 256u);
}

TEST(Cp437, TypedCharactersGiveTheirByteBack) {
  for (int b = 32; b < 256; ++b) {
    if (b == 127) continue;
    EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(static_cast<std::uint8_t>(b))), b) << b;
  }
}

// U+263A, U+2302 and U+2007 are the glyphs of bytes 1, 127 and 0: they can be shown, yet give no
// byte back.
TEST(Cp437, CharactersWithoutAPrintableByteGiveNothing) {
  for (const char32_t ch : {U'\0', U'\x01', U'\x1b', U'\x7f', U'\x80', U'\u263A', U'\u2302',
                            U'\u2007', U'\u20AC', U'\u0100', U'\U0001F600'}) {
    EXPECT_EQ(unicode_to_cp437(ch), std::nullopt) << static_cast<unsigned>(ch);
  }
}

}  // namespace
}  // namespace console
