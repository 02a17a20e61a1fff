#pragma once
// The interactive display: everything on the console's screen, a record
// followed by the reminder of the key that ends.

#include <string>
#include <string_view>

#include "console/screen/console.hpp"
#include "display/display.hpp"

namespace logger {

inline constexpr std::string_view kEchoSuffix = "        ..... <ESC> Per uscire";

class ScreenDisplay final : public Display {
 public:
  explicit ScreenDisplay(console::Console& console) : console_(console) {}

  void clear() override;
  void screen_line(std::string_view line) override { console_.line_output(line); }
  void screen_text(std::string_view text) override { console_.write(text); }
  void record(std::string_view record) override;
  void notice(std::string_view line) override { console_.line_output(line); }
  void title(std::string_view text) override { console_.set_title(text); }
  void join_title_to_next_record(bool on) override { console_.join_titles_to_next_showing(on); }

 private:
  console::Console& console_;
  // The record and the echo suffix, built in a buffer kept from record to
  // record: no allocation once it has grown to the longest line.
  std::string shown_line_;
};

}  // namespace logger
