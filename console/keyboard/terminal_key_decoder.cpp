#include "console/keyboard/terminal_key_decoder.hpp"

#include <optional>

#include "console/keyboard/keys.hpp"
#include "console/screen/cp437.hpp"

namespace console {

namespace {

constexpr unsigned char esc = 0x1B;
constexpr std::size_t longest_params = 32;

// Parameters "p1;p2" of a CSI sequence: the key number and the modifier
// (1 + Shift 1 + Alt 2 + Ctrl 4), each 1 when missing.
struct CsiParams {
  int key = 1;
  int modifier = 1;
  bool private_marker = false;  // starts with < = > ?
};

CsiParams parse_params(const std::string& params) {
  CsiParams p;
  if (!params.empty() && params.front() >= '<' && params.front() <= '?') {
    p.private_marker = true;
    return p;
  }
  int field = 0;
  int value = 0;
  bool any = false;
  auto store = [&] {
    if (any && field == 0) p.key = value;
    if (any && field == 1) p.modifier = value;
  };
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      if (value < 10000) value = value * 10 + (c - '0');
      any = true;
    } else if (c == ';') {
      store();
      ++field;
      value = 0;
      any = false;
    }
  }
  store();
  return p;
}

// The cursor and function keys that the final letters of CSI and SS3 name.
std::optional<int> letter_key(unsigned char final_byte) {
  switch (final_byte) {
    case 'A':
      return keys::up;
    case 'B':
      return keys::down;
    case 'C':
      return keys::right;
    case 'D':
      return keys::left;
    case 'H':
      return keys::home;
    case 'F':
      return keys::end;
    case 'P':
      return keys::function_key(1);
    case 'Q':
      return keys::function_key(2);
    case 'R':
      return keys::function_key(3);
    case 'S':
      return keys::function_key(4);
    default:
      return std::nullopt;
  }
}

// "CSI n ~" keys.
int tilde_key(int n) {
  switch (n) {
    case 1:
    case 7:
      return keys::home;
    case 2:
      return keys::insert;
    case 3:
      return keys::del;
    case 4:
    case 8:
      return keys::end;
    case 5:
      return keys::page_up;
    case 6:
      return keys::page_down;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return keys::function_key(n - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return keys::function_key(n - 11);
    case 23:
    case 24:
      return keys::function_key(n - 12);
    default:
      return keys::other;
  }
}

// SS3 keys: the cursor and F1..F4 keys, and the keypad in application mode.
int ss3_key(unsigned char final_byte) {
  if (auto key = letter_key(final_byte)) return *key;
  if (final_byte == 'M') return keys::enter;
  if (final_byte >= 'j' && final_byte <= 'y') return "*+,-./0123456789"[final_byte - 'j'];
  if (final_byte == 'X') return '=';
  return keys::other;
}

}  // namespace

void TerminalKeyDecoder::feed(std::string_view bytes, std::uint32_t now_ms,
                              std::vector<InputEvent>& out) {
  if (bytes.empty()) return;
  idle(now_ms, out);
  last_byte_ms_ = now_ms;
  for (char c : bytes) take(static_cast<unsigned char>(c), out);
}

void TerminalKeyDecoder::idle(std::uint32_t now_ms, std::vector<InputEvent>& out) {
  if (state_ == State::ground) return;
  if (static_cast<std::uint32_t>(now_ms - last_byte_ms_) < escape_wait_ms) return;
  switch (state_) {
    case State::escape:
      emit(keys::escape, out);
      break;
    case State::ss3:
      emit(keys::alt_letter('O'), out);
      break;  // Alt+Shift+O
    case State::csi:
      // Alt+[ alone; a sequence cut short is dropped.
      if (params_.empty()) emit(keys::other, out);
      break;
    default:
      break;
  }
  state_ = State::ground;
}

std::optional<std::uint32_t> TerminalKeyDecoder::due_in_ms(std::uint32_t now_ms) const {
  if (state_ == State::ground) return std::nullopt;
  const std::uint32_t waited = now_ms - last_byte_ms_;  // wraps like the clock
  return waited >= escape_wait_ms ? 0 : escape_wait_ms - waited;
}

void TerminalKeyDecoder::take(unsigned char byte, std::vector<InputEvent>& out) {
  switch (state_) {
    case State::ground:
      take_ground(byte, out);
      break;
    case State::escape:
      take_escape(byte, out);
      break;
    case State::csi:
      take_csi(byte, out);
      break;
    case State::csi_bracket:
      // The Linux console's F1..F5: ESC [ [ A..E.
      state_ = State::ground;
      if (byte >= 'A' && byte <= 'E') {
        emit(keys::function_key(byte - 'A' + 1), out);
      } else {
        emit(keys::other, out);
        if (byte < 0x20 || byte >= 0x7F) take_ground(byte, out);
      }
      break;
    case State::ss3:
      state_ = State::ground;
      if (byte >= 0x40 && byte <= 0x7E) {
        emit(ss3_key(byte), out);
      } else {
        emit(keys::alt_letter('O'), out);
        take_ground(byte, out);
      }
      break;
    case State::utf8:
      take_utf8(byte, out);
      break;
  }
}

void TerminalKeyDecoder::take_ground(unsigned char byte, std::vector<InputEvent>& out) {
  if (byte == esc) {
    state_ = State::escape;
  } else if (byte == 0x7F || byte == 0x08) {
    emit(keys::backspace, out);
  } else if (byte == 0x1C) {
    emit(keys::ctrl_break, out);  // the terminal's quit key, Ctrl+\ .
  } else if (byte == 0x00) {
    emit(keys::other, out);  // Ctrl+Space: 0 would read as "no key"
  } else if (byte < 0x80) {
    emit(byte, out);  // printable ASCII and the other control bytes as they are
  } else if (byte >= 0xC2 && byte <= 0xDF) {
    state_ = State::utf8, code_point_ = byte & 0x1F, continuation_left_ = 1, smallest_ = 0x80;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    state_ = State::utf8, code_point_ = byte & 0x0F, continuation_left_ = 2, smallest_ = 0x800;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    state_ = State::utf8, code_point_ = byte & 0x07, continuation_left_ = 3, smallest_ = 0x10000;
  }
  // Any other byte cannot start a character: ignored.
}

void TerminalKeyDecoder::take_escape(unsigned char byte, std::vector<InputEvent>& out) {
  state_ = State::ground;
  if (byte == '[') {
    state_ = State::csi;
    params_.clear();
  } else if (byte == 'O') {
    state_ = State::ss3;
  } else if (byte == 'c' || byte == 'C') {
    emit(keys::alt_c, out);
  } else if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')) {
    emit(keys::alt_letter(static_cast<char>(byte)), out);
  } else if (byte == 0x7F || byte == 0x08) {
    emit(keys::alt_backspace, out);
  } else if (byte >= 0x20 && byte < 0x7F) {
    emit(keys::other, out);  // Alt with a digit or a sign
  } else {
    // Esc followed by another key: both count (ESC ESC holds the second).
    emit(keys::escape, out);
    take_ground(byte, out);
  }
}

void TerminalKeyDecoder::take_csi(unsigned char byte, std::vector<InputEvent>& out) {
  if (byte >= 0x20 && byte <= 0x3F) {
    if (params_.size() < longest_params) params_.push_back(static_cast<char>(byte));
    return;
  }
  state_ = State::ground;
  if (byte == '[' && params_.empty()) {
    state_ = State::csi_bracket;
  } else if (byte >= 0x40 && byte <= 0x7E) {
    finish_csi(byte, out);
  } else {
    // Not part of a sequence: the sequence is dropped, the byte is a key.
    take_ground(byte, out);
  }
}

void TerminalKeyDecoder::finish_csi(unsigned char final_byte, std::vector<InputEvent>& out) {
  const CsiParams p = parse_params(params_);
  const bool plain_or_shift = p.modifier == 1 || p.modifier == 2;
  if (p.private_marker) {
    emit(keys::other, out);  // mouse reports and the like: not read here
  } else if (final_byte == 'I' || final_byte == 'O') {
    out.push_back(InputEvent::of_focus());
  } else if (final_byte == 'Z') {
    emit(keys::shift_tab, out);
  } else if (final_byte == '~') {
    emit(plain_or_shift ? tilde_key(p.key) : keys::other, out);
  } else if (auto key = letter_key(final_byte)) {
    emit(plain_or_shift ? *key : keys::other, out);
  } else {
    emit(keys::other, out);
  }
}

void TerminalKeyDecoder::take_utf8(unsigned char byte, std::vector<InputEvent>& out) {
  if (byte < 0x80 || byte > 0xBF) {
    // A character cut short: dropped, and the byte starts afresh.
    state_ = State::ground;
    take_ground(byte, out);
    return;
  }
  code_point_ = (code_point_ << 6) | (byte & 0x3F);
  if (--continuation_left_ > 0) return;
  state_ = State::ground;
  const bool valid = code_point_ >= smallest_ && code_point_ <= 0x10FFFF &&
                     (code_point_ < 0xD800 || code_point_ > 0xDFFF);
  if (!valid) return;
  if (auto b = unicode_to_cp437(code_point_)) emit(*b, out);
}

}  // namespace console
