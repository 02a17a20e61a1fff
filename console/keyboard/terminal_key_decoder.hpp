#pragma once
// Turns the bytes a terminal sends for key presses into key codes. It is fed
// bytes together with the time they arrived (it never reads a device), so
// the same bytes decode the same however the reads split them.
//
//   printable ASCII and UTF-8 characters  their code page 437 byte (ignored
//                                         when the code page lacks them)
//   CR 13, LF 10, DEL and Ctrl+H 8, Tab 9, other control bytes themselves
//   Ctrl+\ (the quit key)                 256, Ctrl+Break
//   ESC alone for 50 ms                   27
//   ESC c, ESC C                          302, Alt+C
//   ESC letter                            Alt+letter (256 + scan code)
//   CSI / SS3 sequences                   consumed whole: Left (any form, with
//                                         or without Shift) 19, Right, Up,
//                                         Down, Home, End, Insert, Delete,
//                                         Page Up/Down, F1..F12, Shift+Tab
//                                         their codes, anything else `other`

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/keyboard/keys_event.hpp"

namespace console {

class TerminalKeyDecoder {
 public:
  // How long an ESC waits for the rest of a sequence before it counts as
  // the Esc key. Terminals send a sequence in one burst, far faster.
  static constexpr std::uint32_t escape_wait_ms = 50;

  // Bytes that arrived at now_ms (a wrapping millisecond count); every key
  // they complete is appended to `out`.
  void feed(std::string_view bytes, std::uint32_t now_ms, std::vector<InputEvent>& out);
  // No byte came up to now_ms: completes a lone ESC once it has waited long
  // enough, and drops a sequence cut short.
  void idle(std::uint32_t now_ms, std::vector<InputEvent>& out);
  // Part of a key is held, waiting for more bytes or for time to pass.
  bool holding() const { return state_ != State::ground; }
  // Milliseconds from now_ms until idle() would complete or drop what is
  // held (0: already); nullopt when nothing is held.
  std::optional<std::uint32_t> due_in_ms(std::uint32_t now_ms) const;

 private:
  enum class State { ground, escape, csi, csi_bracket, ss3, utf8 };

  void take(unsigned char byte, std::vector<InputEvent>& out);
  void take_ground(unsigned char byte, std::vector<InputEvent>& out);
  void take_escape(unsigned char byte, std::vector<InputEvent>& out);
  void take_csi(unsigned char byte, std::vector<InputEvent>& out);
  void take_utf8(unsigned char byte, std::vector<InputEvent>& out);
  void emit(int code, std::vector<InputEvent>& out) { out.push_back(InputEvent::of_key(code)); }
  void finish_csi(unsigned char final_byte, std::vector<InputEvent>& out);

  State state_ = State::ground;
  std::uint32_t last_byte_ms_ = 0;
  std::string params_;  // parameter bytes of the sequence being read
  char32_t code_point_ = 0;
  char32_t smallest_ = 0;  // below this the UTF-8 form is overlong
  int continuation_left_ = 0;
};

}  // namespace console
