// The decisions of the Windows console back end, fed with the values the
// console calls return; and, under Wine, which handles count as a console.

#include "console/screen/console_modes_win32.hpp"

#include <gtest/gtest.h>

namespace console::win32 {
namespace {

constexpr DWORD kQuickEdit = ENABLE_QUICK_EDIT_MODE;
constexpr DWORD kInsert = ENABLE_INSERT_MODE;

TEST(Win32InputMode, QuickEditAndInsertOffWhileRunningAndBackAsTheyWereAtTheEnd) {
  struct Case {
    const char* console;
    DWORD found;
  };
  for (const Case c : {
           Case{"a console window's default (0x1F7)", 0x1F7},
           Case{"QuickEdit on, reported without the extended flag", kQuickEdit | 0x07},
           Case{"QuickEdit and insert off", ENABLE_EXTENDED_FLAGS | 0x07},
           Case{"a terminal's input with virtual terminal input", 0x2F7},
           Case{"a mode that could not be read", 0},
       }) {
    const DWORD running = running_input_mode(c.found);
    EXPECT_EQ(running & (ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS),
              static_cast<DWORD>(ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS))
        << c.console;
    // ENABLE_EXTENDED_FLAGS without these two bits is what turns them off.
    EXPECT_EQ(running & (kQuickEdit | kInsert), 0u) << c.console;
    EXPECT_EQ(running & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT |
                         ENABLE_VIRTUAL_TERMINAL_INPUT),
              0u)
        << c.console;
    EXPECT_EQ(running & ENABLE_AUTO_POSITION, c.found & ENABLE_AUTO_POSITION) << c.console;

    const DWORD restored = restored_input_mode(c.found);
    EXPECT_EQ(restored & ~static_cast<DWORD>(ENABLE_EXTENDED_FLAGS),
              c.found & ~static_cast<DWORD>(ENABLE_EXTENDED_FLAGS))
        << c.console;
    // Without the flag the console would leave QuickEdit off.
    EXPECT_NE(restored & ENABLE_EXTENDED_FLAGS, 0u) << c.console;
  }
}

TEST(Win32ScreenSize, ANewBufferSizeIsTakenOnceAndNothingElseIsASizeChange) {
  EXPECT_EQ(changed_size(COORD{80, 25}, COORD{80, 25}), std::nullopt);
  const auto wider = changed_size(COORD{80, 25}, COORD{120, 25});
  ASSERT_TRUE(wider.has_value());
  EXPECT_EQ(wider->cols, 120);
  EXPECT_EQ(wider->rows, 25);
  const auto taller = changed_size(COORD{120, 30}, COORD{120, 9001});
  ASSERT_TRUE(taller.has_value());
  EXPECT_EQ(taller->rows, 9001);
  EXPECT_EQ(changed_size(COORD{80, 25}, COORD{0, 0}), std::nullopt);  // a minimised window
  EXPECT_EQ(changed_size(COORD{80, 25}, COORD{-1, 25}), std::nullopt);
}

TEST(Win32ScreenSize, SetUpsGeometryIsPutBackOnlyOverTheSizeSetUpLeft) {
  EXPECT_TRUE(puts_back_geometry(COORD{120, 9001}, COORD{120, 9001}));
  EXPECT_FALSE(puts_back_geometry(COORD{120, 9001}, COORD{100, 9001}));  // wrapped on a resize
  EXPECT_FALSE(puts_back_geometry(COORD{120, 30}, COORD{120, 40}));      // a taller terminal
}

TEST(Win32Reports, NoHandleAndNoOtherCharacterDeviceIsTheConsole) {
  EXPECT_FALSE(is_console(nullptr));
  EXPECT_FALSE(is_console(INVALID_HANDLE_VALUE));
  // NUL is a character device, yet no console: 2>NUL must show nothing.
  const HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(nul, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileType(nul), static_cast<DWORD>(FILE_TYPE_CHAR));
  EXPECT_FALSE(is_console(nul));
  CloseHandle(nul);
}

TEST(Win32Reports, TheConsoleBufferTakesReportsOnTheScreen) {
  const HANDLE out =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no console to compare with";
  EXPECT_TRUE(is_console(out));
  CloseHandle(out);
}

// The window at the end: the cursor brought into view, the window's size
// kept, never outside the buffer (a 9,001-row buffer, 80 x 25 window).
TEST(Win32Window, TheEndShowsTheCursorInAWindowOfTheSameSize) {
  struct Case {
    const char* what;
    SMALL_RECT window;
    COORD cursor;
    SMALL_RECT shown;
  };
  const COORD buffer{80, 9001};
  for (const Case& c : {
           Case{"cursor in view: nothing moves",
                {0, 4000, 79, 4024},
                {5, 4010},
                {0, 4000, 79, 4024}},
           Case{"on the window's last row", {0, 4000, 79, 4024}, {0, 4024}, {0, 4000, 79, 4024}},
           Case{
               "below: the cursor on the last row", {0, 0, 79, 24}, {3, 5000}, {0, 4976, 79, 5000}},
           Case{"above: the cursor on the first row",
                {0, 6000, 79, 6024},
                {0, 100},
                {0, 100, 79, 124}},
           Case{"near the buffer's end", {0, 0, 79, 24}, {0, 9000}, {0, 8976, 79, 9000}},
           Case{"a narrow window follows sideways", {0, 0, 39, 24}, {70, 10}, {31, 0, 70, 24}},
       }) {
    const SMALL_RECT got = window_showing(c.window, c.cursor, buffer);
    EXPECT_EQ(got.Left, c.shown.Left) << c.what;
    EXPECT_EQ(got.Top, c.shown.Top) << c.what;
    EXPECT_EQ(got.Right, c.shown.Right) << c.what;
    EXPECT_EQ(got.Bottom, c.shown.Bottom) << c.what;
  }
  // A window taller than a buffer made smaller is cut to the buffer.
  const SMALL_RECT cut = window_showing(SMALL_RECT{0, 0, 79, 49}, COORD{0, 29}, COORD{80, 30});
  EXPECT_EQ(cut.Top, 0);
  EXPECT_EQ(cut.Bottom, 29);
}

TEST(Win32Hold, OnlyAWindowOfItsOwnIsHeldAndOnlyAfterAReportOrAFailure) {
  EXPECT_TRUE(holds_window(true, 1, true));    // started from Explorer: the window would close
  EXPECT_FALSE(holds_window(true, 2, true));   // started from cmd, which keeps the window
  EXPECT_FALSE(holds_window(true, 0, true));   // the process list could not be read
  EXPECT_FALSE(holds_window(false, 1, true));  // Esc, nothing to read
  EXPECT_FALSE(holds_window(true, 1, false));  // no window that could close (Wine on a terminal)
}

INPUT_RECORD key(bool down, WORD virtual_key, wchar_t ch = 0) {
  INPUT_RECORD r{};
  r.EventType = KEY_EVENT;
  r.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  r.Event.KeyEvent.wVirtualKeyCode = virtual_key;
  r.Event.KeyEvent.uChar.UnicodeChar = ch;
  r.Event.KeyEvent.wRepeatCount = 1;
  return r;
}

TEST(Win32Hold, ThePressOfARealKeyEndsTheHold) {
  EXPECT_TRUE(ends_hold(key(true, 'A', L'a')));
  EXPECT_TRUE(ends_hold(key(true, VK_RETURN, L'\r')));
  EXPECT_TRUE(ends_hold(key(true, VK_ESCAPE, 0x1B)));
  EXPECT_TRUE(ends_hold(key(true, VK_F1)));
  EXPECT_FALSE(ends_hold(key(false, 'A', L'a')));  // the release of the key that ended the run
  for (const WORD alone : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LWIN, VK_CAPITAL, VK_NUMLOCK}) {
    EXPECT_FALSE(ends_hold(key(true, alone))) << alone;
  }
  INPUT_RECORD focus{};
  focus.EventType = FOCUS_EVENT;
  EXPECT_FALSE(ends_hold(focus));
  INPUT_RECORD size{};
  size.EventType = WINDOW_BUFFER_SIZE_EVENT;
  EXPECT_FALSE(ends_hold(size));
}

}  // namespace
}  // namespace console::win32
