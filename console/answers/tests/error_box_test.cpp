/*
 * Runs the error box against a fake device with scripted keys and clicks, checking the choice
 * taken, the drawing and the screen left behind. The fixture fills a console with text and keeps a
 * copy of it; run() feeds the events, and screen_as_before() compares the result with that copy.
 * The box is gone once run() returns, so its look is captured from the input.on_read hook while it
 * is still up. The last tests check the layout computation alone, without a console.
 */
#include "console/answers/error_box.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/answers/fatal_error.hpp"
#include "console/keyboard/keys.hpp"
#include "console/keyboard/tests/keyboard_fakes.hpp"
#include "console/screen/tests/screen_fake_device.hpp"

namespace console {
namespace {

// The position is the result: 0 for Quit, 1 for Retry; Esc gives -1.
const std::vector<std::string> quit_retry = {"Quit", "Retry"};
const std::string message = "Error BASE/1003  Variable does not exist: ABC";

class ErrorBoxTest : public ::testing::Test {
 protected:
  ErrorBoxTest() {
    console.clear_screen();
    console.set_cursor(0, 0);
    // Text has to lie under the box, or a restore that merely blanked the area would pass. The 25
    // lines fit in 30 rows, so nothing scrolls.
    for (int i = 0; i < 24; ++i) console.line_output("line " + std::to_string(i) + " of text");
    console.line_output("Inserire il numero della porta seriale: abc");
    before = console.screen();
  }

  int run(std::vector<InputEvent> events, int current = 0) {
    input.events.assign(events.begin(), events.end());
    return run_error_box(console, keyboard, end, message, quit_retry, current);
  }
  static InputEvent key(int code) { return InputEvent::of_key(code); }
  static InputEvent click(int row, int col) {
    return InputEvent::of_mouse({row, col, true, false});
  }

  // Checks the console's own screen against the copy and then the device against that screen, so
  // restoring just one of the two fails.
  bool screen_as_before() const {
    const Screen& now = console.screen();
    for (int r = 0; r < now.rows(); ++r) {
      for (int c = 0; c < now.cols(); ++c) {
        if (!(now.cell(r, c) == before.cell(r, c))) return false;
      }
    }
    return now.cursor_row() == before.cursor_row() && now.cursor_col() == before.cursor_col() &&
           device.mirrors(now);
  }

  // Uses the cursor row from before the box, and must be given the same size, message and choices
  // as the run for the positions to match.
  ErrorBoxLayout layout() const {
    return layout_error_box(30, 80, before.cursor_row(), message, quit_retry);
  }
  // The attribute of each choice's first cell, as the device shows it now.
  std::vector<int> choice_attrs() const {
    std::vector<int> attrs;
    for (int col : layout().choice_cols)
      attrs.push_back(device.cell(layout().choices_row, col).attr);
    return attrs;
  }

  // Members are constructed in this order, and console, keyboard and dialogue are built from those
  // above them.
  FakeScreenDevice device{30, 80};
  Console console{device, Screen(30, 80)};
  Screen before;
  FakeInputDevice input;
  FakeClock clock;
  BreakFlag flag;
  EndRequest end;
  Keyboard keyboard{input, clock, flag, end};
  CallLevels levels;
  Dialogue dialogue{console, keyboard, levels, end};
};

TEST_F(ErrorBoxTest, DrawsFrameMessageAndChoicesInTheirColours) {
  std::vector<std::string> rows;
  std::vector<int> attrs;
  input.on_read = [&] {
    // Keeps the first read only, before a key can change the current choice.
    if (!rows.empty()) return;
    const ErrorBoxLayout l = layout();
    for (int r = l.top; r <= l.bottom; ++r) rows.push_back(device.row_text(r).substr(l.left));
    attrs = choice_attrs();
    attrs.push_back(device.cell(l.top, l.left).attr);
    attrs.push_back(device.cell(l.first_message_row, l.message_col).attr);
  };
  EXPECT_EQ(run({key(keys::enter)}), 0);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[2], "?  " + message + "  ?");
  EXPECT_NE(rows[4].find(" Quit    Retry "), std::string::npos) << rows[4];
  // The order is Quit, Retry, the frame's corner, the message's first cell.
  EXPECT_EQ(attrs, (std::vector<int>{current_attr, box_attr, box_attr, box_attr}));
  // The box stands in the middle of the screen.
  const ErrorBoxLayout l = layout();
  // The remainder is 0 here, so the sum must be 29: six rows from 12 to 17, with 12 free above and
  // below.
  EXPECT_EQ(l.top + l.bottom, 30 - 1 - ((30 - 6) % 2));
  // A box of odd width cannot be centred exactly on 80 columns, hence the slack of one.
  EXPECT_LE(std::abs((l.left + l.right) - 79), 1);
  EXPECT_TRUE(screen_as_before());
}

struct Flow {
  const char* name;
  std::vector<int> keys;
  int taken;
};

// GoogleTest picks this up to print a flow by name instead of dumping its bytes.
void PrintTo(const Flow& f, std::ostream* os) { *os << f.name; }

class ErrorBoxFlows : public ErrorBoxTest, public ::testing::WithParamInterface<Flow> {};

TEST_P(ErrorBoxFlows, TakeTheRightChoiceAndPutTheScreenBack) {
  std::vector<InputEvent> events;
  for (int k : GetParam().keys) events.push_back(key(k));
  EXPECT_EQ(run(events), GetParam().taken);
  EXPECT_TRUE(input.events.empty());  // every key up to the end was read
  EXPECT_TRUE(screen_as_before());
}

using namespace keys;

// With two choices both arrows wrap: Right twice goes 0, 1, 0, and Left from 0 gives 1. A first
// letter in either case takes its choice without Enter.
INSTANTIATE_TEST_SUITE_P(
    Keys, ErrorBoxFlows,
    ::testing::Values(Flow{"Enter", {enter}, 0}, Flow{"space", {space}, 0},
                      Flow{"Right Enter", {right, enter}, 1}, Flow{"Tab Enter", {tab, enter}, 1},
                      Flow{"Right wraps", {right, right, enter}, 0},
                      Flow{"Left wraps", {left, enter}, 1},
                      Flow{"Shift+Tab", {shift_tab, enter}, 1},
                      Flow{"Left back", {right, left, space}, 0}, Flow{"q", {'q'}, 0},
                      Flow{"R", {'R'}, 1}, Flow{"r", {'r'}, 1}, Flow{"Esc", {escape}, -1},
                      Flow{"others ignored", {'x', ctrl_c, up, f1, '1', enter}, 0}),
    [](const auto& info) {
      // Test names allow no blanks or plus signs, so "Shift+Tab" becomes "Shift_Tab"; flow names
      // must still differ after this.
      std::string name;
      for (char c : std::string(info.param.name)) name += std::isalnum((unsigned char)c) ? c : '_';
      return name;
    });

TEST_F(ErrorBoxTest, CurrentChoiceFollowsTheArrows) {
  std::vector<std::vector<int>> seen;
  input.on_read = [&] { seen.push_back(choice_attrs()); };
  EXPECT_EQ(run({key(right), key(enter)}), 1);
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.front(), (std::vector<int>{current_attr, box_attr}));
  EXPECT_EQ(seen.back(), (std::vector<int>{box_attr, current_attr}));
}

TEST_F(ErrorBoxTest, ALeftClickOnAChoiceTakesIt) {
  const ErrorBoxLayout l = layout();
  const int retry = l.choice_cols[1];
  // The label " Retry " is seven cells wide with its blanks, so retry + 6 is its last cell and
  // retry - 1 lies in the gap.
  EXPECT_EQ(run({InputEvent::of_mouse({l.choices_row, retry + 2, false, true}),  // a movement
                 click(l.choices_row, retry - 1),                                // between them
                 InputEvent::of_mouse({l.choices_row, retry, false, false}),     // no button
                 click(l.choices_row, retry + 6)}),
            1);
  EXPECT_TRUE(screen_as_before());
}

TEST_F(ErrorBoxTest, UntilQuitShowsTheBoxAgainAfterRetryOrEsc) {
  FatalError error{1003, "Variable does not exist", "ABC", quit_retry};
  // Right Enter takes Retry, Esc takes nothing and r takes Retry, each bringing a new box. Right
  // twice then ends on Quit only because a new box starts at the first choice.
  input.keys({right, enter, escape, 'r', right, right, enter});
  EXPECT_TRUE(error_box_until_quit(dialogue, error));
  EXPECT_TRUE(input.events.empty());
  EXPECT_TRUE(screen_as_before());
}

TEST_F(ErrorBoxTest, AnInterruptionTakesTheBoxDownBeforeTheReport) {
  levels.push("MAIN", "");
  levels.set_statement(21);
  // Alt+C ends the loop, so the Enter behind it stays unread and is the one event left.
  input.keys({right, alt_c, enter});
  FatalError error{1449, "Syntax error", "&", {"Quit"}};
  EXPECT_FALSE(error_box_until_quit(dialogue, error));
  EXPECT_TRUE(end.requested());
  // The report stands where the box was: the box came down first.
  EXPECT_EQ(device.row_text(before.cursor_row() + 1), "Cancelled at: MAIN (21)");
  EXPECT_EQ(input.events.size(), 1u);
}

TEST(ErrorBoxLayout, BreaksALongMessageAndKeepsInsideTheScreen) {
  const ErrorBoxLayout l = layout_error_box(24, 30, 5, message, {"Quit"});
  EXPECT_GT(l.message_lines.size(), 1u);
  // 24 is the 30 columns less a frame cell and two blanks on each side; the 45-character message
  // therefore needs several lines.
  for (const std::string& line : l.message_lines) EXPECT_LE(line.size(), 24u) << line;
  EXPECT_GE(l.left, 0);
  EXPECT_LE(l.right, 29);
}

TEST(ErrorBoxLayout, OnATallBufferStandsWhereTheWindowIs) {
  // Centring on all 9001 rows would put the box near row 4500, far from the cursor at row 5.
  const ErrorBoxLayout l = layout_error_box(9001, 120, 5, message, quit_retry);
  EXPECT_GE(l.top, 0);
  EXPECT_LT(l.bottom, 25);
}

}  // namespace
}  // namespace console
