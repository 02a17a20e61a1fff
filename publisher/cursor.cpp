/*
 * Converts the publisher's place in the log to and from its text form, and computes the digests
 * that tie that place to one log. The lines offset, file and head are required in that order;
 * those after them may be missing or shuffled. Parsing gives a whole cursor or none, never a
 * partly read one. The digests end up in saved files, so changing their arithmetic would make
 * every saved value disagree with a fresh one.
 */
#include "publisher/cursor.hpp"

#include <charconv>

namespace publisher {
namespace {

// "name value...\n": the values after the name, or none.
std::optional<std::string_view> field(std::string_view& text, std::string_view name) {
  // The line is consumed even when its name does not match, so a caller that tries several names
  // must hand in a fresh copy each time.
  const std::size_t end = text.find('\n');
  if (end == text.npos) return std::nullopt;
  std::string_view line = text.substr(0, end);
  text.remove_prefix(end + 1);
  if (!line.starts_with(name) || line.size() <= name.size() || line[name.size()] != ' ') {
    return std::nullopt;
  }
  return line.substr(name.size() + 1);
}

template <typename Number>
bool number(std::string_view& text, Number& out, int base = 10) {
  // from_chars skips no blanks and reports overflow as an error. It stops at the first character
  // that is not a digit, so callers check what is left to refuse "12x".
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out, base);
  if (error != std::errc() || end == text.data()) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return true;
}

std::string hex(std::uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(16, '0');
  // Filled from the last digit back and padded with zeros, 0xab becoming "00000000000000ab",
  // because parse_cursor insists on exactly 16 digits.
  for (int i = 15; i >= 0; --i, value >>= 4) out[static_cast<std::size_t>(i)] = kDigits[value & 15];
  return out;
}

}  // namespace

std::string cursor_text(const Cursor& cursor) {
  return "offset " + std::to_string(cursor.offset) + "\nfile " +
         std::to_string(cursor.identity.volume) + " " + std::to_string(cursor.identity.file) +
         "\nhead " + hex(cursor.head) + "\nsequence " + std::to_string(cursor.sequence) + "\n" +
         (cursor.instant ? "instant " + std::to_string(*cursor.instant) + "\n" : std::string()) +
         (cursor.tail ? "tail " + hex(*cursor.tail) + "\n" : std::string());
}

std::optional<Cursor> parse_cursor(std::string_view text) {
  Cursor cursor;
  auto offset = field(text, "offset");
  if (!offset || !number(*offset, cursor.offset) || !offset->empty() || cursor.offset < 0) {
    return std::nullopt;
  }
  auto file = field(text, "file");
  // Two numbers parted by one blank: after 2049 is read from "2049 1835329", the rest must begin
  // with that blank.
  if (!file || !number(*file, cursor.identity.volume) || !file->starts_with(' '))
    return std::nullopt;
  file->remove_prefix(1);
  if (!number(*file, cursor.identity.file) || !file->empty()) return std::nullopt;
  auto head = field(text, "head");
  if (!head || head->size() != 16 || !number(*head, cursor.head, 16) || !head->empty()) {
    return std::nullopt;
  }
  // The lines later versions added, each at most once, in any order; a line
  // this version does not know is passed over.
  bool have_sequence = false;
  while (!text.empty()) {
    if (text.find('\n') == text.npos) return std::nullopt;  // a line cut short
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end + 1);
    text.remove_prefix(end + 1);
    std::string_view rest = line;
    // Each attempt works on its own copy of the line, newline included, since field needs the
    // newline and uses up its input.
    if (auto tail = field(rest, "tail")) {
      std::uint64_t value = 0;
      if (cursor.tail || tail->size() != 16 || !number(*tail, value, 16) || !tail->empty()) {
        return std::nullopt;
      }
      cursor.tail = value;
    } else if (rest = line; auto sequence = field(rest, "sequence")) {
      if (have_sequence || !number(*sequence, cursor.sequence) || !sequence->empty()) {
        return std::nullopt;
      }
      // Zero is a valid sequence, so the value cannot show whether the line was already seen; tail
      // and instant are optionals and can.
      have_sequence = true;
    } else if (rest = line; auto instant = field(rest, "instant")) {
      std::int64_t seconds = 0;
      if (cursor.instant || !number(*instant, seconds) || !instant->empty()) return std::nullopt;
      cursor.instant = seconds;
    }
  }
  return cursor;
}

std::uint64_t head_digest(std::string_view head) {
  // The newline is part of the digest, so a first line still being written and the same line once
  // finished give different values.
  if (const std::size_t end = head.find('\n'); end != head.npos) head = head.substr(0, end + 1);
  std::uint64_t digest = 14695981039346656037ull;  // FNV-1a
  for (const char c : head) {
    digest ^= static_cast<unsigned char>(c);
    digest *= 1099511628211ull;
  }
  return digest;
}

std::uint64_t tail_digest(std::string_view bytes) {
  std::uint64_t digest = 0x9e3779b97f4a7c15ull ^ bytes.size();
  std::size_t i = 0;
  // Whole words first, then single bytes: 20 bytes make two words and four leftovers, while a full
  // 64 make eight words and none.
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word = 0;  // little-endian whatever the machine
    for (std::size_t b = 8; b-- > 0;) word = (word << 8) | static_cast<unsigned char>(bytes[i + b]);
    digest = (digest ^ word) * 0xff51afd7ed558ccdull;
    digest ^= digest >> 32;
  }
  for (; i < bytes.size(); ++i) {
    digest = (digest ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ull;
  }
  digest ^= digest >> 29;
  digest *= 0xc4ceb9fe1a85ec53ull;
  return digest ^ (digest >> 32);
}

std::string cursor_file_name(std::string_view log_name) {
  return std::string(log_name) + ".cursor";
}

}  // namespace publisher
