#pragma once
// The process-wide date style: a date pattern and the century switch
// (four-digit years). The program sets it once at start-up.

#include <string>
#include <string_view>

namespace values {

class DateStyle {
 public:
  // Stores the pattern as given; the century switch follows the first run of
  // the letter y (either case): on for four or more letters, off otherwise.
  void set_date_pattern(std::string_view pattern);
  // Only changes the switch; asking for the state it already has changes nothing.
  void set_century(bool on);

  const std::string& pattern() const { return pattern_; }
  bool century() const { return century_; }

 private:
  std::string pattern_ = "mm/dd/yy";
  bool century_ = false;
};

}  // namespace values
