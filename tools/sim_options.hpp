// Command-line options of the instrument simulator.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sim {

enum class ValueKind { sequence, constant, random };

struct Options {
  std::string link;         // symlink put at this path, pointing at the port end
  bool from_stdin = false;  // send the lines read from standard input
  bool raw_stdin = false;   // with from_stdin: forward the bytes unchanged
  std::int64_t count = 0;   // generated lines; 0 = endless
  double rate = 1.0;        // generated lines per second; 0 = as fast as possible
  ValueKind kind = ValueKind::sequence;
  std::int64_t first = 1;            // seq start or the constant
  std::int64_t low = 0, high = 100;  // random range, both included
  std::uint64_t seed = 1;
  std::string line_end = "\r\n";
  int split_ms = 0;               // pause after the first byte of each line
  int noise = 0;                  // noise bytes after each line
  double random_seconds = 0;      // random bytes at full speed before the good lines
  std::string log_path;           // every value sent, one per line
  bool wait_open = false;         // wait for the port to be opened (and flushed)
  int delay_ms = 0;               // pause before the first line
  int hold_ms = 0;                // keep the port after the last line; -1 = until stopped
  std::int64_t reopen_after = 0;  // lines between two cable pulls; 0 = never
  bool reopen_mid_line = false;   // pull the cable in the middle of a line
  int reopen_gap_ms = 1000;       // how long the cable stays out
};

// Parses argv; on a bad option prints the reason and the usage on stderr and
// returns nothing. "--help" prints the usage on stdout and returns nothing too.
std::optional<Options> parse_options(int argc, char** argv, bool& help);

}  // namespace sim
