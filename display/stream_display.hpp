#pragma once
// The display of a run without a screen (a service, a scheduled task): each
// record on standard output as its log line, each notice as one line on the
// error stream, nothing else. A journal or a file that reads the streams
// then holds what a screen would have shown.

#include <string_view>

#include "display/display.hpp"
#include "display/stream_output.hpp"

namespace logger {

class StreamDisplay final : public Display {
 public:
  void clear() override {}
  void screen_line(std::string_view) override {}
  void screen_text(std::string_view) override {}
  void record(std::string_view record) override { write_line(Stream::output, record); }
  void notice(std::string_view line) override { write_line(Stream::error, line); }
};

}  // namespace logger
