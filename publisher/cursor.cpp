#include "publisher/cursor.hpp"

#include <charconv>

namespace publisher {
namespace {

// "name value...\n": the values after the name, or none.
std::optional<std::string_view> field(std::string_view& text, std::string_view name) {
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
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out, base);
  if (error != std::errc() || end == text.data()) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return true;
}

std::string hex(std::uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4) out[static_cast<std::size_t>(i)] = kDigits[value & 15];
  return out;
}

}  // namespace

std::string cursor_text(const Cursor& cursor) {
  return "offset " + std::to_string(cursor.offset) + "\nfile " +
         std::to_string(cursor.identity.volume) + " " + std::to_string(cursor.identity.file) +
         "\nhead " + hex(cursor.head) + "\nsequence " + std::to_string(cursor.sequence) + "\n" +
         (cursor.instant ? "instant " + std::to_string(*cursor.instant) + "\n" : std::string());
}

std::optional<Cursor> parse_cursor(std::string_view text) {
  Cursor cursor;
  auto offset = field(text, "offset");
  if (!offset || !number(*offset, cursor.offset) || !offset->empty() || cursor.offset < 0) {
    return std::nullopt;
  }
  auto file = field(text, "file");
  if (!file || !number(*file, cursor.identity.volume) || !file->starts_with(' '))
    return std::nullopt;
  file->remove_prefix(1);
  if (!number(*file, cursor.identity.file) || !file->empty()) return std::nullopt;
  auto head = field(text, "head");
  if (!head || head->size() != 16 || !number(*head, cursor.head, 16) || !head->empty()) {
    return std::nullopt;
  }
  // The lines later versions added, each once, in any order.
  bool have_sequence = false;
  while (!text.empty()) {
    std::string_view rest = text;
    if (auto sequence = field(rest, "sequence"); sequence && !have_sequence) {
      if (!number(*sequence, cursor.sequence) || !sequence->empty()) return std::nullopt;
      have_sequence = true;
    } else if (rest = text; auto instant = field(rest, "instant")) {
      std::int64_t seconds = 0;
      if (cursor.instant || !number(*instant, seconds) || !instant->empty()) return std::nullopt;
      cursor.instant = seconds;
    } else {
      return std::nullopt;
    }
    text = rest;
  }
  return cursor;
}

std::uint64_t head_digest(std::string_view head) {
  if (const std::size_t end = head.find('\n'); end != head.npos) head = head.substr(0, end + 1);
  std::uint64_t digest = 14695981039346656037ull;  // FNV-1a
  for (const char c : head) {
    digest ^= static_cast<unsigned char>(c);
    digest *= 1099511628211ull;
  }
  return digest;
}

std::string cursor_file_name(std::string_view log_name) {
  return std::string(log_name) + ".cursor";
}

}  // namespace publisher
