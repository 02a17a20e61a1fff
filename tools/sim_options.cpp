#include "tools/sim_options.hpp"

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

bool to_int(std::string_view text, std::int64_t& out) {
  if (text.empty()) return false;
  std::string s(text);
  char* end = nullptr;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (*end != '\0') return false;
  out = v;
  return true;
}

bool to_double(std::string_view text, double& out) {
  if (text.empty()) return false;
  std::string s(text);
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return *end == '\0' && out >= 0;
}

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

bool parse_line_end(std::string_view e, Options& o) {
  if (e == "crlf")
    o.line_end = "\r\n";
  else if (e == "lf")
    o.line_end = "\n";
  else if (e == "cr")
    o.line_end = "\r";
  else if (e == "lfcr")
    o.line_end = "\n\r";
  else if (e == "none")
    o.line_end.clear();
  else
    return false;
  return true;
}

}  // namespace

std::optional<Options> parse_options(int argc, char** argv, bool& help) {
  const std::string_view usage = usage_text;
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
    if (name == "--stdin") {
      o.from_stdin = true;
      continue;
    }
    if (name == "--raw") {
      o.raw_stdin = true;
      continue;
    }
    if (name == "--wait-open") {
      o.wait_open = true;
      continue;
    }
    if (name == "--reopen-mid-line") {
      o.reopen_mid_line = true;
      continue;
    }
    if (!name.starts_with("--") || usage.find(std::string(name) + " ") == std::string_view::npos) {
      return fail("unknown option");
    }
    if (i + 1 >= argc) return fail("needs a value");
    std::string_view v = argv[++i];
    bool ok = true;
    std::int64_t n = 0;
    if (name == "--link")
      o.link = std::string(v), ok = !v.empty();
    else if (name == "--count")
      ok = to_int(v, o.count) && o.count >= 0;
    else if (name == "--rate")
      ok = to_double(v, o.rate);
    else if (name == "--values")
      ok = parse_values(v, o);
    else if (name == "--seed")
      ok = to_int(v, n), o.seed = static_cast<std::uint64_t>(n);
    else if (name == "--line-end")
      ok = parse_line_end(v, o);
    else if (name == "--split-ms")
      ok = to_ms(v, o.split_ms);
    else if (name == "--noise")
      ok = to_ms(v, o.noise);
    else if (name == "--random-bytes")
      ok = to_double(v, o.random_seconds);
    else if (name == "--log")
      o.log_path = std::string(v), ok = !v.empty();
    else if (name == "--delay-ms")
      ok = to_ms(v, o.delay_ms);
    else if (name == "--hold-ms")
      ok = to_ms(v, o.hold_ms, -1);
    else if (name == "--reopen-after")
      ok = to_int(v, o.reopen_after) && o.reopen_after >= 0;
    else if (name == "--reopen-gap-ms")
      ok = to_ms(v, o.reopen_gap_ms);
    else
      return fail("unknown option");
    if (!ok) return fail("bad value");
  }
  if (o.raw_stdin && !o.from_stdin) {
    std::fprintf(stderr, "instrument_sim: --raw needs --stdin\n%s", usage_text);
    return std::nullopt;
  }
  return o;
}

}  // namespace sim
