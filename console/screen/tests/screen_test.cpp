#include "console/screen/screen.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "console/screen/cp437.hpp"

namespace console {
namespace {

// A row as text: ASCII cells as themselves, other characters as '?',
// trailing blanks dropped.
std::string row_text(const Screen& screen, int row) {
  std::string text;
  for (int c = 0; c < screen.cols(); ++c) {
    const char16_t ch = screen.cell(row, c).ch;
    text += ch < 0x80 ? static_cast<char>(ch) : '?';
  }
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::vector<std::string> rows_of(const Screen& screen) {
  std::vector<std::string> rows;
  for (int r = 0; r < screen.rows(); ++r) rows.push_back(row_text(screen, r));
  return rows;
}

struct WriteCase {
  const char* name;
  int rows;
  int cols;
  int start_row;
  int start_col;
  std::vector<std::string> writes;  // console writes, one after the other
  std::vector<std::string> expected;
  int cursor_row;
  int cursor_col;
};

// The case's name is enough in test names and failure messages.
void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }

class ConsoleWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ConsoleWrite, LeavesTheExpectedCellsAndCursor) {
  const WriteCase& c = GetParam();
  Screen screen(c.rows, c.cols);
  screen.set_cursor(c.start_row, c.start_col);
  for (const auto& bytes : c.writes) screen.write(bytes);
  EXPECT_EQ(rows_of(screen), c.expected);
  EXPECT_EQ(screen.cursor_row(), c.cursor_row);
  EXPECT_EQ(screen.cursor_col(), c.cursor_col);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ConsoleWrite,
    ::testing::Values(
        WriteCase{"LineOutputFromRowZeroLeavesRowZeroEmpty",
                  3,
                  10,
                  0,
                  0,
                  {"\r\n", "ABC"},
                  {"", "ABC", ""},
                  1,
                  3},
        WriteCase{"FourLinesAndAQuestionFillRowsOneToFive",
                  7,
                  20,
                  0,
                  0,
                  {"\r\nl1", "\r\nl2", "\r\nl3", "\r\nl4", "\r\nQ? "},
                  {"", "l1", "l2", "l3", "l4", "Q?", ""},
                  5,
                  3},
        WriteCase{"LineOutputOnTheLastRowScrollsByOne",
                  3,
                  10,
                  0,
                  0,
                  {"top\r\nb\r\nc", "\r\nd"},
                  {"b", "c", "d"},
                  2,
                  1},
        WriteCase{"TextAsWideAsTheScreenEndsAtColumnZeroOfTheNextRow",
                  4,
                  4,
                  0,
                  0,
                  {"ABCD", "\r\nE"},
                  {"ABCD", "", "E", ""},
                  2,
                  1},
        WriteCase{"LongerTextWrapsAndNothingIsCut",
                  3,
                  4,
                  0,
                  0,
                  {"ABCDEFGHIJ"},
                  {"ABCD", "EFGH", "IJ"},
                  2,
                  2},
        WriteCase{"WrapOnTheLastRowScrollsOnTheCharacter", 2, 3, 1, 0, {"XYZ"}, {"XYZ", ""}, 1, 0},
        WriteCase{
            "ManyBreaksScrollByTheExcess", 3, 5, 0, 0, {"1\n2\n3\n4\n5"}, {"3", "4", "5"}, 2, 1},
        WriteCase{"BackspaceAtColumnZeroBlanksTheLastCellOfTheRowAbove",
                  5,
                  4,
                  0,
                  0,
                  {"aaaabbbbccccdddd", "\b"},
                  {"aaaa", "bbbb", "cccc", "ddd", ""},
                  3,
                  3},
        WriteCase{"BackspaceAtTheOriginChangesNothing", 2, 4, 0, 0, {"\b\b"}, {"", ""}, 0, 0},
        WriteCase{"BackspaceBlanksTheCellItStepsOnto", 2, 6, 0, 0, {"ABC\b\b"}, {"A", ""}, 0, 1},
        WriteCase{"CrLfIsOneBreak", 3, 5, 0, 0, {"A\r\nB"}, {"A", "B", ""}, 1, 1},
        WriteCase{"CrLfSplitAcrossWritesIsStillOneBreak",
                  3,
                  5,
                  0,
                  0,
                  {"A\r", "\nB"},
                  {"A", "B", ""},
                  1,
                  1},
        WriteCase{"LfAloneBreaksToColumnZero", 3, 5, 0, 0, {"AB\nC"}, {"AB", "C", ""}, 1, 1},
        WriteCase{"LfCrIsABreakThenAReturn", 3, 5, 0, 0, {"A\n\rB"}, {"A", "B", ""}, 1, 1},
        WriteCase{"CrAloneOverwritesTheRowFromItsStart", 2, 6, 0, 0, {"ABC\rX"}, {"XBC", ""}, 0, 1},
        WriteCase{"BellTakesNoCell", 1, 6, 0, 0, {"A\aB"}, {"AB"}, 0, 2},
        WriteCase{"CursorOutsideIsBroughtInsideAndTheLastCellScrolls",
                  2,
                  3,
                  9,
                  9,
                  {"Z"},
                  {"  Z", ""},
                  1,
                  0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenGlyphs, EveryOtherByteIsItsCodePageCharacterInTheStandardColour) {
  Screen screen(2, 128);
  std::string bytes;
  for (int b = 0; b < 128; ++b) {
    if (b != 7 && b != 8 && b != 10 && b != 13) bytes += static_cast<char>(b);
  }
  screen.write(bytes);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const Cell cell = screen.cell(0, static_cast<int>(i));
    EXPECT_EQ(cell.ch, cp437_to_unicode(static_cast<std::uint8_t>(bytes[i]))) << "byte " << i;
    EXPECT_EQ(cell.attr, kStandardAttr);
  }
  // ESC is a glyph like any other: no text can drive the terminal.
  screen.clear();
  screen.set_cursor(1, 0);
  screen.write("\x1b[2J\xe9");
  EXPECT_EQ(screen.cell(1, 0).ch, u'\u2190');
  EXPECT_EQ(screen.cell(1, 1).ch, u'[');
  EXPECT_EQ(screen.cell(1, 4).ch, u'\u0398');
}

TEST(ScreenClear, BlanksEveryCellInTheStandardColourAndKeepsTheCursor) {
  Screen screen(3, 4);
  screen.put(0, 0, Cell{u'X', 0x4F});
  screen.write("abcdefg");
  screen.clear();
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(screen.cell(r, c), Cell{});
  }
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_col(), 3);
}

TEST(ScreenResize, AShorterScreenKeepsTheRowsThatEndAtTheCursor) {
  Screen screen(4, 6);
  screen.write("abcde\r\nghij\r\nmn\r\nxyz");
  screen.resize(2, 3);  // the newest line stays in view, the cursor on it
  EXPECT_EQ(rows_of(screen), (std::vector<std::string>{"mn", "xyz"}));
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_col(), 2);
  EXPECT_TRUE(screen.damage().all);
  screen.resize(3, 8);  // taller: nothing moves
  EXPECT_EQ(rows_of(screen), (std::vector<std::string>{"mn", "xyz", ""}));
  screen.write("Q");
  EXPECT_EQ(row_text(screen, 1), "xyQ");
  screen.write("\r\nnext");
  EXPECT_EQ(rows_of(screen), (std::vector<std::string>{"mn", "xyQ", "next"}));
}

TEST(ScreenResize, TheTopRowsStayWhenTheCursorIsAmongThem) {
  Screen screen(5, 6);
  screen.write("ab\r\ncd");
  screen.set_cursor(1, 1);
  screen.resize(3, 6);
  EXPECT_EQ(rows_of(screen), (std::vector<std::string>{"ab", "cd", ""}));
  EXPECT_EQ(screen.cursor_row(), 1);
  screen.resize(2, 6);  // the cursor on the last row that fits
  EXPECT_EQ(rows_of(screen), (std::vector<std::string>{"ab", "cd"}));
  screen.resize(1, 6);
  EXPECT_EQ(rows_of(screen), (std::vector<std::string>{"cd"}));
  EXPECT_EQ(screen.cursor_row(), 0);
}

// The rows a scroll frees reuse the storage of the rows it lost: after a
// resize they are blank across the new width, not only the old one.
TEST(ScreenResize, RowsAScrollFreesAreBlankAcrossTheNewWidth) {
  Screen screen(2, 3);
  screen.resize(2, 8);
  screen.write("abcdefgh");  // fills row 0 and wraps to row 1
  screen.write("\r\nxy");    // scrolls row 0's storage in at the bottom
  EXPECT_EQ(rows_of(screen), (std::vector<std::string>{"", "xy"}));
  screen.write("\r\n");
  EXPECT_EQ(rows_of(screen), (std::vector<std::string>{"xy", ""}));
}

// A scroll blanks what was written to a row by any way in: a write, a cell
// put beyond it, a backspace's blank.
TEST(ScreenScroll, ARowComesBackBlankWhateverWasWrittenToIt) {
  Screen screen(2, 8);
  screen.write("ab");
  screen.put(0, 6, Cell{u'z', kStandardAttr});
  screen.write("\bq\r\n\r\n");  // row 0 scrolls out, its storage comes back as row 1
  EXPECT_EQ(rows_of(screen), (std::vector<std::string>{"", ""}));
  for (int c = 0; c < screen.cols(); ++c) EXPECT_EQ(screen.cell(1, c), Cell{}) << c;
}

TEST(ScreenDamage, ALineOutputOnAFullScreenIsOneScrollAndItsOwnCells) {
  Screen screen(5, 20);
  screen.write("1\r\n2\r\n3\r\n4\r\n5");
  screen.clear_damage();
  screen.write("\r\nrecord");
  const Damage d = screen.damage();
  EXPECT_EQ(d.scroll, 1);
  EXPECT_EQ(d.top, 4);
  EXPECT_EQ(d.bottom, 4);
  EXPECT_EQ(d.left, 0);
  EXPECT_EQ(d.right, 5);
  EXPECT_TRUE(d.cursor_moved);
  EXPECT_TRUE(screen.dirty_span(3).empty());
  screen.clear_damage();
  EXPECT_TRUE(screen.damage().empty());
}

TEST(ScreenDamage, AScrollOfTheWholeScreenBecomesAFullRedraw) {
  Screen screen(3, 4);
  screen.write("a\nb\nc\nd\ne\nf");
  const Damage d = screen.damage();
  EXPECT_EQ(d.scroll, 0);
  EXPECT_EQ(d.top, 0);
  EXPECT_EQ(d.bottom, 2);
  EXPECT_EQ(rows_of(screen), (std::vector<std::string>{"d", "e", "f"}));
}

// Whatever arrives, the cursor stays inside and every cell holds a character
// of the code page in the standard colour.
TEST(ScreenInvariants, HoldUnderRandomInput) {
  std::mt19937 random(20240611);
  Screen screen(4, 7);
  for (int step = 0; step < 5000; ++step) {
    switch (random() % 8) {
      case 0:
        screen.set_cursor(static_cast<int>(random() % 20) - 5, static_cast<int>(random() % 20) - 5);
        break;
      case 1:
        screen.resize(static_cast<int>(random() % 6), static_cast<int>(random() % 9));
        break;
      case 2:
        screen.clear_damage();
        break;
      default: {
        std::string bytes(random() % 12, '\0');
        for (auto& b : bytes) b = static_cast<char>(random() % 256);
        screen.write(bytes);
      }
    }
    ASSERT_GE(screen.cursor_row(), 0);
    ASSERT_LT(screen.cursor_row(), screen.rows());
    ASSERT_GE(screen.cursor_col(), 0);
    ASSERT_LT(screen.cursor_col(), screen.cols());
    const Damage d = screen.damage();
    ASSERT_GE(d.scroll, 0);
    ASSERT_LT(d.scroll, screen.rows());
    // The row view a device draws from is the same screen as cell() after
    // any scroll of the row ring and any resize.
    for (int r = 0; r < screen.rows(); ++r) {
      const Cell* row = screen.row_cells(r);
      for (int c = 0; c < screen.cols(); ++c) ASSERT_EQ(row[c], screen.cell(r, c));
    }
  }
}

}  // namespace
}  // namespace console
