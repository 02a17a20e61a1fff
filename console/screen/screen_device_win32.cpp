// The console on Windows: the console's screen buffer "CONOUT$" and input
// "CONIN$", opened by name so that redirected standard handles do not matter.

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "console/screen/console.hpp"
#include "console/screen/console_handles_win32.hpp"
#include "console/screen/console_modes_win32.hpp"
#include "console/screen/screen_device.hpp"
#include "console/screen/terminal.hpp"

namespace console {
namespace {

HANDLE g_out = INVALID_HANDLE_VALUE;
HANDLE g_in = INVALID_HANDLE_VALUE;
CONSOLE_SCREEN_BUFFER_INFO g_saved_info{};
bool g_have_saved_info = false;
COORD g_size_after_setup{};
DWORD g_saved_input_mode = 0;
bool g_have_saved_input_mode = false;
std::atomic<bool> g_input_mode_set{false};
bool g_restored = false;
std::atomic<bool> g_lost{false};
std::atomic<ControlEventFunction> g_control_event_function{nullptr};

BOOL WINAPI on_control_event(DWORD event_type) {
  const ControlEventFunction function = g_control_event_function.load();
  return function != nullptr && function(event_type) ? TRUE : FALSE;
}

// Once per process, whichever comes first: the screen's set-up or the
// registration of the function. A run without a screen that has a console
// (a command file started by hand, a task run while the user is logged on)
// gets its events too, or the default handler would end it without the end
// sequence.
void install_control_handler() {
  static std::atomic<bool> installed{false};
  if (!installed.exchange(true)) SetConsoleCtrlHandler(on_control_event, TRUE);
}

// WriteConsoleOutputW takes one rectangle; a tall one goes out in bands of
// rows so that no single call needs a buffer of megabytes.
constexpr int kCellsPerCall = 16 * 1024;

// GetConsoleTitleW's room: the longest title a console keeps.
constexpr std::size_t kTitleRoom = 1024;

class ConsoleBufferDevice final : public ScreenDevice {
 public:
  ConsoleBufferDevice(HANDLE out, COORD size, bool errors_to_screen)
      : out_(out), shown_size_(size), errors_to_screen_(errors_to_screen) {}

  void show(const Screen& screen, const Damage& damage) override {
    if (damage.scroll > 0) {
      // The console moves the rows itself; only the new cells are written.
      const SMALL_RECT moved{0, static_cast<SHORT>(damage.scroll),
                             static_cast<SHORT>(screen.cols() - 1),
                             static_cast<SHORT>(screen.rows() - 1)};
      CHAR_INFO fill{};
      fill.Char.UnicodeChar = L' ';
      fill.Attributes = kStandardAttr;
      ScrollConsoleScreenBufferW(out_, &moved, nullptr, COORD{0, 0}, &fill);
    }
    if (damage.cells_changed()) write_rectangle(screen, damage);
    if (damage.cursor_moved) {
      SetConsoleCursorPosition(out_, COORD{static_cast<SHORT>(screen.cursor_col()),
                                           static_cast<SHORT>(screen.cursor_row())});
    }
  }

  void bell() override { Beep(700, 165); }

  // The screen is the console's buffer. Its size changes when the operator
  // resizes the window (Windows Terminal, or a console that wraps its text
  // on resize): asked before every showing, so that the next one draws the
  // whole screen at the new size.
  std::optional<ScreenSize> resized() override {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(out_, &info)) return std::nullopt;
    const auto size = win32::changed_size(shown_size_, info.dwSize);
    if (size) shown_size_ = info.dwSize;
    return size;
  }

  bool error_stream_is_console() override { return errors_to_screen_; }

  // SetConsoleTitleW; the window's own title is kept at the first one, for
  // restore_title().
  void set_title(std::string_view title) override {
    if (!old_title_) {
      std::wstring old(kTitleRoom, L'\0');
      const DWORD length = GetConsoleTitleW(old.data(), static_cast<DWORD>(old.size()));
      old.resize(length);
      old_title_ = std::move(old);
    }
    std::wstring wide;
    for (const char c : title) {
      const auto byte = static_cast<unsigned char>(c);
      // The program's titles are ASCII; anything else is shown as '?'.
      if (byte >= 0x20 && byte < 0x7F) wide.push_back(static_cast<wchar_t>(byte));
      if (byte >= 0x80 && (byte & 0xC0) != 0x80) wide.push_back(L'?');
    }
    SetConsoleTitleW(wide.c_str());
  }
  void restore_title() {
    if (old_title_) SetConsoleTitleW(old_title_->c_str());
    old_title_.reset();
  }

  void write_error_stream(std::string_view bytes) override {
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
    while (!bytes.empty()) {
      DWORD written = 0;
      if (!WriteFile(err, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
          written == 0) {
        return;
      }
      bytes.remove_prefix(written);
    }
  }

 private:
  void write_rectangle(const Screen& screen, const Damage& damage) {
    const int width = damage.right - damage.left + 1;
    const int band = std::max(1, kCellsPerCall / width);
    for (int top = damage.top; top <= damage.bottom; top += band) {
      const int height = std::min(band, damage.bottom - top + 1);
      cells_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
      for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
          const Cell cell = screen.cell(top + r, damage.left + c);
          CHAR_INFO& out = cells_[static_cast<std::size_t>(r * width + c)];
          out.Char.UnicodeChar = static_cast<WCHAR>(cell.ch);
          out.Attributes = cell.attr;
        }
      }
      SMALL_RECT region{static_cast<SHORT>(damage.left), static_cast<SHORT>(top),
                        static_cast<SHORT>(damage.right), static_cast<SHORT>(top + height - 1)};
      WriteConsoleOutputW(out_, cells_.data(),
                          COORD{static_cast<SHORT>(width), static_cast<SHORT>(height)}, COORD{0, 0},
                          &region);
    }
  }

  HANDLE out_;
  COORD shown_size_;
  bool errors_to_screen_;
  std::vector<CHAR_INFO> cells_;
  std::optional<std::wstring> old_title_;  // the window's title before the first set_title
};

std::optional<ConsoleBufferDevice> g_device;
std::optional<Console> g_console;

HANDLE open_console(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

Console* fail(ConsoleFailure failure) {
  const std::string report = console_failure_report(failure);
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD written = 0;
  if (err != nullptr && err != INVALID_HANDLE_VALUE) {
    WriteFile(err, report.data(), static_cast<DWORD>(report.size()), &written, nullptr);
  }
  return nullptr;
}

// The cells of the visible window, taken into the screen as they are: the
// program starts on top of what the console showed.
void take_window(Screen& screen, const SMALL_RECT& window) {
  const int width = window.Right - window.Left + 1;
  const int height = window.Bottom - window.Top + 1;
  if (width <= 0 || height <= 0) return;
  std::vector<CHAR_INFO> cells(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  SMALL_RECT region = window;
  if (!ReadConsoleOutputW(g_out, cells.data(),
                          COORD{static_cast<SHORT>(width), static_cast<SHORT>(height)}, COORD{0, 0},
                          &region)) {
    return;
  }
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      const CHAR_INFO& in = cells[static_cast<std::size_t>(r * width + c)];
      screen.put(window.Top + r, window.Left + c,
                 Cell{static_cast<char16_t>(in.Char.UnicodeChar),
                      static_cast<std::uint8_t>(in.Attributes & 0xFF)});
    }
  }
}

}  // namespace

void set_control_event_function(ControlEventFunction function) {
  g_control_event_function.store(function);
  install_control_handler();
}

namespace {

Console* set_up() {
  if (g_console) return nullptr;  // one terminal at a time
  // ERROR_ACCESS_DENIED: the process has a console already (one without a
  // window of its own, as in a terminal under Wine).
  if (GetConsoleWindow() == nullptr && !AllocConsole() && GetLastError() != ERROR_ACCESS_DENIED) {
    return fail(ConsoleFailure::kAllocate);
  }
  g_out = open_console(L"CONOUT$");
  if (g_out == INVALID_HANDLE_VALUE) return fail(ConsoleFailure::kOutput);
  g_in = open_console(L"CONIN$");
  if (g_in == INVALID_HANDLE_VALUE) {
    CloseHandle(g_out);
    g_out = INVALID_HANDLE_VALUE;
    return fail(ConsoleFailure::kInput);
  }
  install_control_handler();

  CONSOLE_SCREEN_BUFFER_INFO info{};
  g_have_saved_info = GetConsoleScreenBufferInfo(g_out, &info) != 0;
  if (g_have_saved_info) {
    g_saved_info = info;
    // The window stays as the operator has it, in size and place: moved to
    // the buffer's top it would grow to the rows it was scrolled down by,
    // for the whole run. The showing moves it with the cursor.
    SetConsoleScreenBufferSize(g_out, info.dwSize);
    GetConsoleScreenBufferInfo(g_out, &info);
  } else {
    info.dwSize = COORD{80, 25};
    info.srWindow = SMALL_RECT{0, 0, -1, -1};
  }

  g_size_after_setup = info.dwSize;
  Screen screen(info.dwSize.Y, info.dwSize.X);
  take_window(screen, info.srWindow);
  screen.set_cursor(info.dwCursorPosition.Y, info.dwCursorPosition.X);
  screen.clear_damage();

  g_have_saved_input_mode = GetConsoleMode(g_in, &g_saved_input_mode) != 0;
  SetConsoleMode(g_in, win32::running_input_mode(g_saved_input_mode));
  g_input_mode_set.store(true);

  const bool errors_to_screen = win32::is_console(GetStdHandle(STD_ERROR_HANDLE));
  g_device.emplace(g_out, info.dwSize, errors_to_screen);
  g_console.emplace(*g_device, std::move(screen));
  g_console->show();
  return &*g_console;
}

void restore_all() {
  if (!g_console || g_restored) return;
  g_restored = true;
  g_console->show();
  g_device->restore_title();
  CONSOLE_SCREEN_BUFFER_INFO now{};
  if (g_have_saved_info && GetConsoleScreenBufferInfo(g_out, &now) &&
      win32::puts_back_geometry(g_size_after_setup, now.dwSize)) {
    SetConsoleScreenBufferSize(g_out, g_saved_info.dwSize);
  }
  // The operator reads the last lines where the cursor is.
  if (GetConsoleScreenBufferInfo(g_out, &now)) {
    const SMALL_RECT window = win32::window_showing(now.srWindow, now.dwCursorPosition, now.dwSize);
    if (std::memcmp(&window, &now.srWindow, sizeof window) != 0) {
      SetConsoleWindowInfo(g_out, TRUE, &window);
    }
  }
  restore_terminal_from_signal();
  CloseHandle(g_out);
  g_out = INVALID_HANDLE_VALUE;
  // The control handler stays: removing it (SetConsoleCtrlHandler) would wait
  // for the console's lock, which a handler holding its thread for the end
  // sequence (a closed window) keeps. It lets the platform handle every
  // event once the end sequence has run (OutsideEnd::mark_ended).
}

// The console of the process, set up by set_up(): the buffer and the input.
class ConsoleTerminal final : public Terminal {
 public:
  ~ConsoleTerminal() override { restore(); }
  Console& console() override { return *g_console; }
  std::intptr_t input_handle() const override {
    return g_in == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<std::intptr_t>(g_in);
  }
  void restore() override { restore_all(); }
  // The console went away without a control event (FreeConsole, a closed
  // pseudo console): the program ends as after one that needs no holding,
  // through the same handler, so that its records are written or rescued.
  void lost() override {
    if (g_lost.exchange(true)) return;
    const ControlEventFunction function = g_control_event_function.load();
    if (function != nullptr) function(kEndWithoutHold);
  }

 private:
  static constexpr unsigned long kEndWithoutHold = CTRL_C_EVENT;  // an outside end, not held
};

}  // namespace

std::unique_ptr<Terminal> open_terminal() {
  if (set_up() == nullptr) return nullptr;
  return std::make_unique<ConsoleTerminal>();
}

// Windows has no signals; what another thread may safely put back is the
// input mode.
void restore_terminal_from_signal() {
  if (!g_input_mode_set.exchange(false)) return;
  if (g_have_saved_input_mode) SetConsoleMode(g_in, win32::restored_input_mode(g_saved_input_mode));
}

}  // namespace console
