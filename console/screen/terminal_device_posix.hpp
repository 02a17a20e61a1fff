#pragma once
// The screen device of a POSIX terminal: the changes of the screen model as
// the escape sequences every emulator understands. Shared by the terminal
// (terminal_posix.cpp) and its tests.

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/screen/screen_device.hpp"

namespace console::posix {

// The terminal's own title kept on its stack, and put back from it.
inline constexpr std::string_view kTitlePush = "\x1b[22;0t";
inline constexpr std::string_view kTitlePop = "\x1b[23;0t";

class TerminalDevice final : public ScreenDevice {
 public:
  // Draws on `fd` (not owned, non-blocking), a terminal of `size`;
  // `resized` is raised by the window-change handler and taken by
  // resized(). `on_lost` is called once, when a write finds the terminal
  // gone (hung up). `title_pushed` (when given) is raised while the
  // terminal's own title waits on its stack, so that a signal handler's
  // restore can pop it too.
  TerminalDevice(int fd, ScreenSize size, bool errors_to_screen, std::atomic<bool>& resized,
                 std::function<void()> on_lost = {}, std::atomic<bool>* title_pushed = nullptr);

  // Never waits for the terminal: what it cannot take now is sent by a
  // later call, which then draws the whole screen as it is by then.
  void show(const Screen& screen, const Damage& damage) override;
  bool behind() const override { return !lost_ && !held_ && (sent_ < out_.size() || repaint_); }
  void bell() override;
  std::optional<ScreenSize> resized() override;
  bool error_stream_is_console() override { return errors_to_screen_; }
  void write_error_stream(std::string_view bytes) override;

  // The terminal may show anything now (it was given to another program
  // meanwhile): the next showing draws the whole screen.
  void redraw_all();
  // While held nothing is sent (the terminal belongs to another program
  // for now); the first showing after draws the whole screen.
  void hold(bool held) {
    held_ = held;
    if (held) repaint_ = true;
  }
  // Whether a write found the terminal gone: nothing is sent any more.
  bool lost() const { return lost_; }

  // OSC 2, the first time after pushing the title the terminal had (CSI
  // 22;0t), sent as the next showing's first bytes when a showing is still
  // going out, and not at all while held. take_title_restore() is what puts
  // the old one back (CSI 23;0t), "" when none waits; retitle() sets the
  // last title again after a restore (a job continued).
  void set_title(std::string_view title) override;
  void join_titles_to_next_showing(bool on) override;
  std::string_view take_title_restore();
  void retitle();

 private:
  void draw(const Screen& screen, const Damage& damage);
  void draw_all(const Screen& screen);
  void draw_cells(const Screen& screen, int row, Span span);
  // Writes what is left of out_; false when some of it is still left.
  bool send();
  void lose();
  void forget_state();
  void move_to(int row, int col);
  void set_attr(std::uint8_t attr);

  int fd_;
  ScreenSize size_;
  bool errors_to_screen_;
  std::atomic<bool>& resized_;
  std::function<void()> on_lost_;
  std::string out_;       // one showing, sent with one write when the terminal takes it
  std::size_t sent_ = 0;  // how much of out_ the terminal took
  bool repaint_ = false;  // the next showing draws every cell
  bool lost_ = false;
  bool held_ = false;
  std::atomic<bool> own_title_pushed_{false};
  std::atomic<bool>& title_pushed_;
  std::string title_;          // the last title, as sent
  std::string pending_title_;  // the OSC of a title that waits for the terminal
  bool join_titles_ = false;   // titles wait for the next showing
  int row_ = -1;               // where the terminal's cursor is, -1 when not known
  int col_ = -1;
  int attr_ = -1;  // the colours in force on the terminal, -1 when not known
};

// The terminal's size, or nullopt when it does not say.
std::optional<ScreenSize> window_size(int fd);

}  // namespace console::posix
