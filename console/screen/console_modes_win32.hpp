#pragma once
// The decisions of the Windows console back end, apart from the calls that
// act on them so that tests can feed them the values the console returns:
// the input mode while the program runs and the one put back at the end,
// when the buffer has a new size, whether set-up's geometry is put back,
// whether reports go on the screen, and whether the window is held open
// before the process ends. Included only by the Windows back ends and
// their tests.

#include <windows.h>

#include <optional>

#include "console/screen/screen_device.hpp"

namespace console::win32 {

// The input mode while the program runs, from the one the console had:
// mouse and window-size records, no line input, echo or Ctrl+C processing,
// and, through ENABLE_EXTENDED_FLAGS, no QuickEdit (a click would select
// text and freeze every output until a key) and no insert mode. Only the
// console's own ENABLE_AUTO_POSITION is kept.
DWORD running_input_mode(DWORD current);

// The mode to put back at the end: the one found, with ENABLE_EXTENDED_FLAGS
// so that QuickEdit and insert mode come back as they were, even from a
// console that reports the mode without that flag.
DWORD restored_input_mode(DWORD found);

// The screen's new size when the buffer's size is no longer `shown` (the
// window was resized, or a terminal reflowed the buffer); nullopt otherwise
// or for a size no screen can have.
std::optional<ScreenSize> changed_size(COORD shown, COORD now);

// What the terminal's restore puts back of what set-up found: the buffer size and
// the window only while the buffer is still as set-up left it, so that a
// size the operator chose while the program ran is kept.
bool puts_back_geometry(COORD left_by_setup, COORD now);

// The window that shows the cursor at the end: `window` itself when the
// cursor is inside it; otherwise a window of the same size moved just
// enough (up or down, and sideways when needed) to hold it, inside the
// buffer. Set-up leaves the window where the operator had it; the showing
// moves it with the cursor, but a restored buffer size or a window the
// operator scrolled away can leave the cursor out of view.
SMALL_RECT window_showing(SMALL_RECT window, COORD cursor, COORD buffer);

// Reports go on the screen only when standard error is the console itself:
// GetConsoleMode succeeds on it. A character device that is no console
// (NUL, COM1, LPT1: GetFileType says FILE_TYPE_CHAR) takes them as bytes.
bool is_console(HANDLE handle);

// Whether the window is held open until a key before the process ends: after
// a report or exit status 1, when no other process shares the console (the
// program was started from Explorer, a shortcut or the Task Scheduler, and
// its window closes with it). `processes` is what GetConsoleProcessList
// returned; 0 (the call failed) holds nothing. A console without a window
// of its own (Wine's console on a terminal, a process started without a
// window) closes nothing, so nothing is held there.
bool holds_window(bool had_report_or_failure, DWORD processes, bool has_window);

// Whether a console input record ends the hold: the press of a key that is
// not Shift, Ctrl, Alt, Windows or a lock key alone.
bool ends_hold(const INPUT_RECORD& record);

}  // namespace console::win32
