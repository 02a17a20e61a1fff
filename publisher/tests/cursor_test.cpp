// The cursor file's text, and the texts that are not a cursor.

#include "publisher/cursor.hpp"

#include <gtest/gtest.h>

namespace publisher {
namespace {

TEST(CursorFile, TextRoundTrip) {
  const Cursor cursor{
      1830, FileIdentity{2049, 1835329}, 0x8c3f0e2ab1d9a470ull, std::nullopt, 61, 1792889402};
  const std::string text = cursor_text(cursor);
  EXPECT_EQ(text,
            "offset 1830\nfile 2049 1835329\nhead 8c3f0e2ab1d9a470\nsequence 61\n"
            "instant 1792889402\n");
  EXPECT_EQ(parse_cursor(text), cursor);
  const Cursor big{
      (std::int64_t{1} << 40), FileIdentity{~0ull, ~0ull}, 0, std::uint64_t{7}, ~0ull, -1};
  EXPECT_EQ(parse_cursor(cursor_text(big)), big);
  // Nothing sent yet: no instant.
  const Cursor fresh{0, FileIdentity{1, 2}, 3, std::nullopt, 0, std::nullopt};
  EXPECT_EQ(cursor_text(fresh), "offset 0\nfile 1 2\nhead 0000000000000003\nsequence 0\n");
  EXPECT_EQ(parse_cursor(cursor_text(fresh)), fresh);
}

TEST(CursorFile, AnEarlierVersionsFileHasNoNumberNorInstant) {
  const std::optional<Cursor> old =
      parse_cursor("offset 1830\nfile 2049 1835329\nhead 8c3f0e2ab1d9a470\n");
  ASSERT_TRUE(old.has_value());
  EXPECT_EQ(old->offset, 1830);
  EXPECT_EQ(old->sequence, 0u);
  EXPECT_FALSE(old->instant.has_value());
  // The added lines in the other order.
  const std::optional<Cursor> swapped =
      parse_cursor("offset 1\nfile 2 3\nhead 0000000000000004\ninstant 1792889402\nsequence 61\n");
  ASSERT_TRUE(swapped.has_value());
  EXPECT_EQ(swapped->sequence, 61u);
  EXPECT_EQ(swapped->instant, 1792889402);
}

TEST(CursorFile, TheTailIsOptionalAndUnknownFieldsArePassedOver) {
  Cursor cursor{
      1830,        FileIdentity{2049, 1835329}, 0x8c3f0e2ab1d9a470ull, 0x51d2c0a9e4f38b17ull, 0,
      std::nullopt};
  EXPECT_EQ(cursor_text(cursor),
            "offset 1830\nfile 2049 1835329\nhead 8c3f0e2ab1d9a470\nsequence 0\n"
            "tail 51d2c0a9e4f38b17\n");
  EXPECT_EQ(parse_cursor(cursor_text(cursor)), cursor);
  // A newer program's field, before or after the tail, does not hide it.
  EXPECT_EQ(parse_cursor("offset 1830\nfile 2049 1835329\nhead 8c3f0e2ab1d9a470\nnuovo 7\n"
                         "tail 51d2c0a9e4f38b17\naltro x y\n"),
            cursor);
  // The file an older program wrote: no tail, the offset on trust.
  cursor.tail.reset();
  EXPECT_EQ(parse_cursor("offset 1830\nfile 2049 1835329\nhead 8c3f0e2ab1d9a470\n"), cursor);
}

TEST(CursorFile, DamagedTextsAreNoCursor) {
  for (const std::string_view text : {
           "",
           "offset 1830\nfile 2049 1835329\n",                          // cut short
           "offset 1830\nfile 2049 1835329\nhead 8c3f0e2ab1d9a47",      // no line end
           "offset -5\nfile 2049 1835329\nhead 8c3f0e2ab1d9a470\n",     // negative
           "offset 18x0\nfile 2049 1835329\nhead 8c3f0e2ab1d9a470\n",   // not a number
           "offset 1830\nfile 2049\nhead 8c3f0e2ab1d9a470\n",           // one number
           "offset 1830\nfile 2049 1835329\nhead 8c3f0e2ab1d9a4\n",     // short digest
           "offset 1830\nfile 2049 1835329\nhead 8c3f0e2ab1d9a470\nx",  // trailing bytes
           "file 2049 1835329\noffset 1830\nhead 8c3f0e2ab1d9a470\n",   // other order
           "offset 1830\nfile 2049 1835329\nhead 8c3f0e2ab1d9a470\ntail 51d2c0\n",  // short tail
           "offset 1\nfile 2 3\nhead 0000000000000004\nsequence -1\n",              // negative
           "offset 1\nfile 2 3\nhead 0000000000000004\nsequence 1\nsequence 2\n",   // twice
           "offset 1\nfile 2 3\nhead 0000000000000004\ninstant 1\ninstant 1\n",     // twice
           "offset 1\nfile 2 3\nhead 0000000000000004\ninstant 17x\n",              // not a number
           "offset 1\nfile 2 3\nhead 0000000000000004\nsequence 5",                 // no line end
       }) {
    EXPECT_FALSE(parse_cursor(text).has_value()) << text;
  }
}

TEST(CursorFile, HeadDigestCoversTheFirstLineOnly) {
  EXPECT_EQ(head_digest("2020-02-12 14:26:06 , 42.00\r\nmore"),
            head_digest("2020-02-12 14:26:06 , 42.00\r\nother"));
  EXPECT_NE(head_digest("2020-02-12 14:26:06 , 42.00\r\n"),
            head_digest("2020-02-12 14:26:07 , 42.00\r\n"));
  EXPECT_EQ(cursor_file_name("air-voltage.log"), "air-voltage.log.cursor");
}

}  // namespace
}  // namespace publisher
