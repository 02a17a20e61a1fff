#include "console/keyboard/keys.hpp"

namespace console::keys {

namespace {
// PC scan codes of the letter keys, a..z, by their place on the keyboard.
constexpr std::uint8_t letter_scan_codes[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};
}  // namespace

int alt_letter(char letter) {
  if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
  if (letter < 'a' || letter > 'z') return other;
  return 256 + letter_scan_codes[letter - 'a'];
}

}  // namespace console::keys
