/*
 * Feeds scripted keys to line_input on a 10 by 40 fake console and checks both the string returned
 * and the cells shown, which can differ. The keys are queued before the call, since it returns
 * only on Enter or an interruption.
 */
#include "console/answers/line_input.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console/keyboard/keys.hpp"
#include "console/keyboard/tests/keyboard_fakes.hpp"
#include "console/screen/tests/screen_fake_device.hpp"

namespace console {
namespace {

constexpr std::string_view prompt = "Porta: ";

class LineInputTest : public ::testing::Test {
 protected:
  LineInputTest() { console.set_cursor(0, 0); }

  std::string type() { return line_input(prompt, console, keyboard, end, levels); }
  // What row `row` of the console shows, trailing blanks cut.
  std::string row(int r) const { return device.row_text(r); }

  FakeScreenDevice device{10, 40};
  Console console{device, Screen(10, 40)};
  FakeInputDevice input;
  FakeClock clock;
  BreakFlag flag;
  EndRequest end;
  CallLevels levels;
  Keyboard keyboard{input, clock, flag, end};
};

TEST_F(LineInputTest, EchoesTheAnswerAfterThePromptAndLeavesTheCursorThere) {
  input.text("3\r");
  EXPECT_EQ(type(), "3");
  // The prompt starts a new line, leaving row 0 empty; the cursor then stands at 7 + 1 = 8.
  EXPECT_EQ(row(0), "");
  EXPECT_EQ(row(1), "Porta: 3");
  EXPECT_EQ(device.cursor_row, 1);
  EXPECT_EQ(device.cursor_col, 8);
  // Enter adds no line break of its own; the next output brings it.
  console.line_output("next");
  EXPECT_EQ(row(2), "next");
}

TEST_F(LineInputTest, BackspaceDeletesTheLastCharacter) {
  input.keys({'1', '2', keys::backspace, '5', keys::enter});
  EXPECT_EQ(type(), "15");
  EXPECT_EQ(row(1), "Porta: 15");
  EXPECT_EQ(device.cursor_col, 9);
}

TEST_F(LineInputTest, DeletingAtThePromptChangesNothing) {
  // Left deletes like Backspace: the first one after 7 removes it, the second finds nothing left.
  input.keys({keys::backspace, keys::left, '7', keys::left, keys::left, keys::enter});
  EXPECT_EQ(type(), "");
  EXPECT_EQ(row(1), "Porta:");
  EXPECT_EQ(device.cursor_col, 7);
}

TEST_F(LineInputTest, OtherCodesAreNeitherShownNorKept) {
  input.keys({keys::escape, keys::ctrl_c, keys::f1, keys::up, keys::right, keys::del,
              keys::ctrl_backspace, keys::ctrl_enter, keys::tab, 1, keys::other,
              keys::alt_backspace, keys::enter});
  EXPECT_EQ(type(), "");
  EXPECT_EQ(row(1), "Porta:");
  EXPECT_EQ(row(2), "");
  EXPECT_EQ(device.cursor_row, 1);
  EXPECT_EQ(device.cursor_col, 7);
}

TEST_F(LineInputTest, CharactersPastTheLimitAreShownButNotKept) {
  const std::string digits = std::string(150, '1') + std::string(150, '2');
  input.text(digits);
  input.keys({keys::backspace, keys::enter});
  const std::string answer = type();
  // 255 kept, less the one deleted; the delete took back one shown cell.
  EXPECT_EQ(answer, digits.substr(0, 254));
  // Prompt and digits fill 7 + 299 = 306 cells, rows 1 to 8, so nothing scrolls away and the
  // joined rows hold every digit shown.
  std::string shown = row(1).substr(prompt.size());
  for (int r = 2; r < 10; ++r) shown += row(r);
  EXPECT_EQ(shown, digits.substr(0, 299));
}

TEST_F(LineInputTest, KeysTypedBeforeTheQuestionAreTakenInOrder) {
  input.text("4");
  // One poll moves the 4 into the keyboard's queue; later keys join behind it, which keeps the
  // order.
  keyboard.poll();  // while the banner is shown
  input.text("2\r");
  EXPECT_EQ(type(), "42");
}

TEST_F(LineInputTest, IsTheInnermostLevelAndReturnsAtOnceOnAnInterruption) {
  levels.push("MAIN", "Crea_log_PM10");
  levels.set_statement(21);
  input.text("12");
  input.keys({keys::alt_c, '3', keys::enter});
  // The text typed so far is still returned, so only end.requested() tells an interruption from an
  // answer.
  EXPECT_EQ(line_input(prompt, console, keyboard, end, levels), "12");
  EXPECT_TRUE(end.requested());
  // The cancellation report names the line input as the innermost level.
  bool reported = false;
  for (int r = 0; r < 10; ++r) reported = reported || row(r) == "Cancelled at: LINEINPUT (0)";
  EXPECT_TRUE(reported);
  // The line input's own level is gone again after the early return.
  EXPECT_EQ(levels.innermost()->name, "MAIN");
  EXPECT_EQ(input.events.size(), 2u);  // nothing after the interruption was read
}

}  // namespace
}  // namespace console
