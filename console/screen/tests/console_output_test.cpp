/*
 * Checks the console against a fake device that records what it is sent: showings, scrolled rows,
 * cells, bells and error text. An operation changes the console's screen, the console sends the
 * difference, and the test compares the device with the screen or counts what was sent. The fixed
 * cases cover single operations, redirected error output, resizes and the end of a run. A random
 * sequence then checks that the partial updates add up to the whole screen.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "console/screen/console.hpp"
#include "console/screen/tests/screen_fake_device.hpp"

namespace console {
namespace {

struct Fixture {
  // The device must be declared before the console, which is constructed with it: members are
  // initialised in declaration order.
  explicit Fixture(int rows = 5, int cols = 12, bool errors_to_screen = true)
      : device(rows, cols, errors_to_screen), console(device, Screen(rows, cols)) {}
  FakeScreenDevice device;
  Console console;
};

// Every operation has reached the device, cells and cursor, when it returns.
TEST(ConsoleShowing, EveryOperationIsShownBeforeItReturns) {
  // One fixture serves all the operations, so each starts from the screen and cursor the previous
  // one left.
  Fixture f;
  const std::vector<std::pair<const char*, std::function<void(Console&)>>> operations = {
      {"clear screen", [](Console& c) { c.clear_screen(); }},
      {"set cursor", [](Console& c) { c.set_cursor(2, 7); }},
      {"console write", [](Console& c) { c.write("abc\b"); }},
      {"line output", [](Console& c) { c.line_output("Inserire il numero: "); }},
      {"error output", [](Console& c) { c.error_output("\r\nCancelled at: "); }},
      {"put and show",
       [](Console& c) {
         // A direct change to the screen bypasses the console's operations, so it needs the
         // explicit show() to reach the device.
         c.screen().put(0, 0, Cell{u'X', 0x4F});
         c.show();
       }},
  };
  for (const auto& [name, operation] : operations) {
    operation(f.console);
    EXPECT_TRUE(f.device.mirrors(f.console.screen())) << name;
  }
}

TEST(ConsoleShowing, NothingIsSentWhenNothingChanged) {
  Fixture f;
  f.console.line_output("x");
  const int shows = f.device.shows;
  f.console.show();
  // Line output starts a new line before its text, so "x" went to row 1, column 0 and left the
  // cursor at (1,1).
  f.console.set_cursor(1, 1);  // where it already is
  EXPECT_EQ(f.device.shows, shows);
}

TEST(ConsoleShowing, ALineOutputOnAFullScreenSendsOneScrollAndOnlyTheNewRow) {
  Fixture f(4, 40);
  f.console.clear_screen();
  for (int i = 0; i < 4; ++i) f.console.line_output("line " + std::to_string(i));
  const int scrolled = f.device.scrolled_rows;
  f.console.line_output("2020-02-12 14:26:06 , 42.00");
  EXPECT_EQ(f.device.scrolled_rows, scrolled + 1);
  // The record is 27 characters long, so not even the blank rest of its row is sent.
  EXPECT_EQ(f.device.cells_sent_last, 27);
  EXPECT_EQ(f.device.row_text(3), "2020-02-12 14:26:06 , 42.00");
  EXPECT_EQ(f.device.row_text(0), "line 1");
  EXPECT_TRUE(f.device.mirrors(f.console.screen()));
}

TEST(ConsoleShowing, TheBellSoundsOnceTheTextBeforeItIsShown) {
  Fixture f;
  f.console.write("AB\aCD");
  // The text is split at the bell: "AB" is shown, the bell rings with "AB" on the device, then
  // "CD" follows in a second showing.
  EXPECT_EQ(f.device.events, (std::vector<std::string>{"show", "bell: AB", "show"}));
  EXPECT_EQ(f.device.row_text(0), "ABCD");
}

TEST(ConsoleErrorOutput, GoesToTheScreenWhenStandardErrorIsTheConsole) {
  Fixture f(5, 20, true);
  f.console.error_output("\r\nCancelled at: ");
  EXPECT_EQ(f.device.error_stream_, "");
  EXPECT_EQ(f.device.row_text(1), "Cancelled at:");
}

TEST(ConsoleErrorOutput, GoesUnchangedToStandardErrorOtherwiseAndLeavesTheScreen) {
  Fixture f(5, 20, false);
  f.console.write("kept");
  // The explicit length carries the string past its NUL, where construction from a plain C string
  // would stop.
  const std::string report("\r\nError BASE/1003  x\r\n\x1b\a\0end", 27);
  f.console.error_output(report);
  EXPECT_EQ(f.device.error_stream_, report);
  EXPECT_EQ(f.device.row_text(0), "kept");
  EXPECT_EQ(f.console.screen().cursor_col(), 4);
  // The one showing is that of "kept"; the BEL in the report rings no bell on the device.
  EXPECT_EQ(f.device.events, (std::vector<std::string>{"show"}));
}

TEST(ConsoleResize, TheNextShowingTakesTheNewSizeAndDrawsEverything) {
  Fixture f(5, 12);
  f.console.line_output("abcdefghij");
  f.device.resize_to(3, 6);
  f.console.show();
  EXPECT_EQ(f.console.screen().rows(), 3);
  EXPECT_EQ(f.console.screen().cols(), 6);
  // Row 1 is where the line output put its text; at 6 columns it holds the first six of the ten
  // letters.
  EXPECT_EQ(f.device.row_text(1), "abcdef");
  EXPECT_TRUE(f.device.mirrors(f.console.screen()));
}

TEST(ConsoleResize, ALineAfterAResizeIsLaidOutForTheNewWidth) {
  Fixture f(5, 20);
  f.console.line_output("first");
  f.device.resize_to(5, 8);
  // No showing in between: the line itself must take the new size first,
  // so that it wraps at 8 columns, not at 20.
  f.console.line_output("0123456789");
  EXPECT_EQ(f.console.screen().cols(), 8);
  EXPECT_EQ(f.device.row_text(f.console.screen().cursor_row() - 1), "01234567");
  EXPECT_EQ(f.device.row_text(f.console.screen().cursor_row()), "89");
  EXPECT_TRUE(f.device.mirrors(f.console.screen()));
}

TEST(ConsoleEnd, TheCursorEndsOnAFreshLine) {
  Fixture f(5, 20);
  f.console.line_output("record");
  f.console.end_on_fresh_line();
  EXPECT_EQ(f.console.screen().cursor_col(), 0);
  EXPECT_EQ(f.console.screen().cursor_row(), 2);
  f.console.end_on_fresh_line();  // already there: no empty line more
  EXPECT_EQ(f.console.screen().cursor_row(), 2);
}

// The device is built only from what each showing sent; after any sequence
// of operations it must still show exactly the screen.
TEST(ConsoleShowing, TheDeviceMirrorsTheScreenUnderRandomOperations) {
  // The fixed seed makes a failing step repeatable.
  std::mt19937 random(7);
  Fixture f(6, 9);
  for (int step = 0; step < 3000; ++step) {
    std::string bytes(random() % 30, '\0');
    for (auto& b : bytes) {
      const int pick = static_cast<int>(random() % 10);
      // About three bytes in ten are line feed, carriage return or backspace, so the cursor moves
      // often; the rest take any value, including NUL, BEL and ESC.
      b = pick == 0   ? '\n'
          : pick == 1 ? '\r'
          : pick == 2 ? '\b'
                      : static_cast<char>(random() % 256);
    }
    switch (random() % 10) {
      case 0:
        f.console.clear_screen();
        break;
      case 1:
        // Rows run to 7 and columns to 10, so positions outside the 6 x 9 starting screen occur
        // too.
        f.console.set_cursor(static_cast<int>(random() % 8), static_cast<int>(random() % 11));
        break;
      case 2:
        f.device.resize_to(1 + static_cast<int>(random() % 8), 1 + static_cast<int>(random() % 12));
        f.console.show();
        break;
      case 3:
        f.console.screen().put(static_cast<int>(random() % 6), static_cast<int>(random() % 9),
                               Cell{u'#', 0x4F});
        f.console.show();
        break;
      case 4:
        f.console.line_output(bytes);
        break;
      default:
        f.console.write(bytes);
    }
    // Checked after each step, and fatal, so the reported step is the first to differ.
    ASSERT_TRUE(f.device.mirrors(f.console.screen())) << "step " << step;
  }
}

TEST(ConsoleFailureReport, IsByteForByte) {
  EXPECT_EQ(console_failure_report(ConsoleFailure::kAllocate),
            "\r\nUnrecoverable error 10001: Could not allocate console\r\n");
  EXPECT_EQ(console_failure_report(ConsoleFailure::kOutput),
            "\r\nUnrecoverable error 10001: Could not allocate console (output)\r\n");
  EXPECT_EQ(console_failure_report(ConsoleFailure::kInput),
            "\r\nUnrecoverable error 10001: Could not allocate console (input)\r\n");
}

}  // namespace
}  // namespace console
