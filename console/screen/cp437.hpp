#pragma once
// Code page 437: the character each byte is shown as, and the byte a typed
// character stands for.

#include <cstdint>
#include <optional>

namespace console {

// The character byte `b` is shown as, for all 256 bytes: the control bytes
// 1..31 as their graphic symbols (1 a smiling face U+263A, 9 a circle
// U+25CB, 27 an arrow U+2190), 0 as U+2007 (a blank) and 127 as U+2302.
char16_t cp437_to_unicode(std::uint8_t b);

// The byte a typed character stands for: 32..126 for ASCII's printable
// characters, 128..255 for the rest of the code page. Control characters,
// the symbols of the control bytes and characters the code page does not
// have give nullopt, so a typed character never becomes a control key.
std::optional<std::uint8_t> unicode_to_cp437(char32_t ch);

}  // namespace console
