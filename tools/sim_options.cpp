/*
 * Turns the command line into one Options value, or into nothing plus printed text. parse_options
 * walks the words left to right, tries each as a flag, then looks it up in the usage text and
 * passes the word after it to parse_valued, whose converters accept a whole word or refuse it.
 * Some of them write their output before refusing, so a failed parse returns nothing rather than
 * the half-filled Options. An option given twice keeps its last value.
 */
#include "tools/sim_options.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace sim {
namespace {

constexpr const char* usage_text =
    "usage: instrument_sim [options]\n"
    "Opens a pty pair, prints the path of its port end and sends lines on it.\n"
    "  --link PATH           put a symlink to the port end at PATH (replaces a link)\n"
    "  --stdin               send the lines of standard input (with the line end)\n"
    "  --raw                 with --stdin: forward the input bytes unchanged\n"
    "  --count N             generated lines, 0 = endless (default 0)\n"
    "  --rate R              generated lines per second, 0 = full speed (default 1)\n"
    "  --values P            seq:START | const:V | random:LO:HI (default seq:1)\n"
    "  --seed S              seed of random values, noise and random bytes (default 1)\n"
    "  --line-end E          crlf | lf | cr | lfcr | none (default crlf)\n"
    "  --split-ms M          pause M ms between the first byte of a line and the rest\n"
    "  --noise N             N noise bytes (never digits, '-', CR, LF) after each line\n"
    "  --random-bytes SEC    random bytes at full speed for SEC seconds, then CR LF\n"
    "  --log FILE            write each value once its line is sent, one per line\n"
    "  --wait-open           wait until the port is opened and flushed (at most 1 s\n"
    "                        after the open) before sending; again after a reopen\n"
    "  --delay-ms M          pause M ms before the first line\n"
    "  --hold-ms M           keep the port M ms after the last line, -1 = until stopped\n"
    "  --reopen-after N      every N lines close the pty and open a new one behind --link\n"
    "  --reopen-mid-line     ... after sending the first byte of the next line\n"
    "  --reopen-gap-ms M     time between closing and the new pty (default 1000)\n";

// Takes the whole text or nothing: "12x" stops at the x and is refused. An empty text is refused
// first, because strtoll would read it as 0 with end on the terminator. out changes on success
// alone.
bool to_int(std::string_view text, std::int64_t& out) {
  if (text.empty()) return false;
  std::string s(text);
  char* end = nullptr;
  // strtoll leaves errno alone when it succeeds, so an ERANGE from an earlier call has to be
  // cleared first.
  errno = 0;
  long long v = std::strtoll(s.c_str(), &end, 10);
  // strtoll gives the nearest end of the range for a number beyond it: a
  // value that is not the one asked for is refused, never sent.
  if (*end != '\0' || errno == ERANGE) return false;
  out = v;
  return true;
}

// Whether a whole number of a --values pattern lies beyond what the
// simulator can send, for a line that says so.
bool out_of_range(std::string_view pattern) {
  // Tests the field after each colon. In "random:0:9223372036854775808" the first field, "0",
  // fits; the second is one above the largest 64-bit value, so strtoll sets ERANGE and the answer
  // is true. A field that is no number at all is left for parse_values to refuse.
  std::size_t start = pattern.find(':');
  while (start != std::string_view::npos) {
    const std::size_t next = pattern.find(':', start + 1);
    const std::string field(pattern.substr(
        start + 1, next == std::string_view::npos ? std::string_view::npos : next - start - 1));
    char* end = nullptr;
    errno = 0;
    (void)std::strtoll(field.c_str(), &end, 10);
    if (!field.empty() && *end == '\0' && errno == ERANGE) return true;
    start = next;
  }
  return false;
}

bool to_double(std::string_view text, double& out) {
  if (text.empty()) return false;
  std::string s(text);
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  // A NaN fails the comparison with 0, so it is refused along with negative numbers.
  return *end == '\0' && out >= 0;
}

// The upper limit is one day in milliseconds, 24 * 60 * 60 * 1000, which keeps the cast to int
// lossless. lowest lets an option admit -1 as a special value.
bool to_ms(std::string_view text, int& out, int lowest = 0) {
  std::int64_t v = 0;
  if (!to_int(text, v) || v < lowest || v > 86'400'000) return false;
  out = static_cast<int>(v);
  return true;
}

bool parse_values(std::string_view p, Options& o) {
  std::int64_t a = 0, b = 0;
  if (p.starts_with("seq:") && to_int(p.substr(4), a)) {
    o.kind = ValueKind::sequence;
    o.first = a;
    return true;
  }
  if (p.starts_with("const:") && to_int(p.substr(6), a)) {
    o.kind = ValueKind::constant;
    o.first = a;
    return true;
  }
  if (p.starts_with("random:")) {
    auto rest = p.substr(7);
    auto colon = rest.find(':');
    // "random:-5:5" leaves "-5:5", split at index 2 into -5 and 5. A third field, as in
    // "random:1:2:3", makes the second number "2:3", which to_int refuses. The bounds must be in
    // order because the uniform distribution that later draws from them requires it.
    if (colon != std::string_view::npos && to_int(rest.substr(0, colon), a) &&
        to_int(rest.substr(colon + 1), b) && a <= b) {
      o.kind = ValueKind::random;
      o.low = a;
      o.high = b;
      return true;
    }
  }
  return false;
}

bool parse_line_end(std::string_view name, Options& o) {
  struct LineEnd {
    std::string_view name, bytes;
  };
  static constexpr LineEnd ends[] = {
      {"crlf", "\r\n"}, {"lf", "\n"}, {"cr", "\r"}, {"lfcr", "\n\r"}, {"none", ""}};
  for (const auto& end : ends) {
    if (end.name == name) {
      o.line_end = std::string(end.bytes);
      return true;
    }
  }
  return false;
}

// Options without a value; false when name is none of them.
bool parse_flag(std::string_view name, Options& o) {
  // The assignment's own value, true, is what tells the caller that the name was a flag.
  if (name == "--stdin") return o.from_stdin = true;
  if (name == "--raw") return o.raw_stdin = true;
  if (name == "--wait-open") return o.wait_open = true;
  if (name == "--reopen-mid-line") return o.reopen_mid_line = true;
  return false;
}

// Options with a value; false for a bad value.
bool parse_valued(std::string_view name, std::string_view v, Options& o) {
  if (name == "--link" || name == "--log") {
    (name == "--link" ? o.link : o.log_path) = std::string(v);
    return !v.empty();
  }
  if (name == "--count") return to_int(v, o.count) && o.count >= 0;
  if (name == "--rate") return to_double(v, o.rate);
  if (name == "--values") return parse_values(v, o);
  if (name == "--line-end") return parse_line_end(v, o);
  if (name == "--split-ms") return to_ms(v, o.split_ms);
  if (name == "--noise") return to_ms(v, o.noise);
  if (name == "--random-bytes") return to_double(v, o.random_seconds);
  if (name == "--delay-ms") return to_ms(v, o.delay_ms);
  if (name == "--hold-ms") return to_ms(v, o.hold_ms, -1);
  if (name == "--reopen-after") return to_int(v, o.reopen_after) && o.reopen_after >= 0;
  if (name == "--reopen-gap-ms") return to_ms(v, o.reopen_gap_ms);
  if (name == "--seed") {
    std::int64_t seed = 0;
    bool ok = to_int(v, seed);
    // A negative seed wraps modulo 2^64, so -1 becomes 18446744073709551615 and still gives a
    // repeatable sequence.
    o.seed = static_cast<std::uint64_t>(seed);
    return ok;
  }
  return false;
}

// The trailing space demands a full name: "--reopen" is not found, since the usage has a hyphen
// after it, while "--reopen-after" is. A new valued option therefore has to appear in the usage
// text, followed by a space, before parse_valued can ever see it.
bool is_valued_option(std::string_view name) {
  std::string_view usage = usage_text;
  return name.starts_with("--") && usage.find(std::string(name) + " ") != std::string_view::npos;
}

}  // namespace

std::optional<Options> parse_options(int argc, char** argv, bool& help) {
  Options o;
  help = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view name = argv[i];
    auto fail = [&](const char* why) {
      std::fprintf(stderr, "instrument_sim: %.*s: %s\n%s", static_cast<int>(name.size()),
                   name.data(), why, usage_text);
      return std::nullopt;
    };
    if (name == "--help" || name == "-h") {
      std::fputs(usage_text, stdout);
      help = true;
      return std::nullopt;
    }
    // Flags go first because the usage text shows them followed by spaces too; is_valued_option
    // would accept "--stdin" and swallow the next word as its value.
    if (parse_flag(name, o)) continue;
    if (!is_valued_option(name)) return fail("unknown option");
    if (i + 1 >= argc) return fail("needs a value");
    // The next word is taken whatever it looks like, which is what lets "--hold-ms -1" through.
    const std::string_view value = argv[++i];
    if (name == "--values" && out_of_range(value)) {
      return fail(
          "value out of range (whole numbers from -9223372036854775808 to 9223372036854775807)");
    }
    if (!parse_valued(name, value, o)) return fail("bad value");
  }
  // Checked after the loop so that --raw may come before --stdin.
  if (o.raw_stdin && !o.from_stdin) {
    std::fprintf(stderr, "instrument_sim: --raw needs --stdin\n%s", usage_text);
    return std::nullopt;
  }
  return o;
}

}  // namespace sim
