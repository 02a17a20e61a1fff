#pragma once
// Where the flow shows what it has to show. main picks the console's screen
// or, for a run without a screen (--no-screen), the standard streams; the
// flow only tells records from notices and from what a screen alone shows.

#include <string_view>

namespace logger {

class Display {
 public:
  virtual ~Display() = default;
  // The banner and the questions: what only a screen shows.
  virtual void clear() = 0;
  virtual void screen_line(std::string_view line) = 0;  // on a row of its own
  virtual void screen_text(std::string_view text) = 0;  // at the cursor (an echoed answer)
  // One record, as the log gets it (without its line end).
  virtual void record(std::string_view record) = 0;
  // One line for the operator: a port, log or start-up notice.
  virtual void notice(std::string_view line) = 0;
  // The window's title: the station's state in a few words, so that it
  // stays in view whatever scrolls. Only a screen has one.
  virtual void title(std::string_view text) { (void)text; }
  // While on, a title waits for the next record and goes out with it
  // (console::ScreenDevice::join_titles_to_next_showing).
  virtual void join_title_to_next_record(bool on) { (void)on; }
};

}  // namespace logger
