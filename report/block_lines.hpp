#pragma once
// Splits a file into lines with large block reads, so that a log of any
// length streams through a fixed amount of memory.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace report {

// Of a longer line only this many bytes are handed on (a record is far shorter).
constexpr std::size_t kKeptLineBytes = 256;

class LineSink {
 public:
  virtual ~LineSink() = default;
  // text: the line without its LF (at most kKeptLineBytes bytes);
  // ended: an LF ended it (false only for a last line cut short);
  // shortened: the line was longer than text; number: 1 for the first line.
  virtual void line(std::string_view text, bool ended, bool shortened, std::uint64_t number) = 0;
};

// Reads `file` to its end; false when a read failed before the end.
bool read_lines(std::FILE* file, LineSink& sink);

}  // namespace report
