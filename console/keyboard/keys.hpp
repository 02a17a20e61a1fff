#pragma once
// Key codes: one whole number per key press, in one code space for the whole
// program. Printable characters are their code page 437 byte (32..255, never
// 127); Ctrl+letter is 1..26. Keys without a character live above 255 as
// 256 + the key's PC scan code, so Ctrl+Break is 256 and Alt+C (scan 0x2E)
// is 302. The Left arrow is the exception: it shares 19 with Ctrl+S, since
// line input treats both as "delete".

#include <cstdint>

namespace console::keys {

// read_key's answer when no key is waiting (or the end was requested).
inline constexpr int none = 0;

inline constexpr int ctrl_c = 3;
inline constexpr int backspace = 8;  // also Ctrl+H
inline constexpr int tab = 9;        // also Ctrl+I
inline constexpr int ctrl_enter = 10;
inline constexpr int enter = 13;  // also Ctrl+M, Shift+Enter, keypad Enter
inline constexpr int left = 19;   // Left, Shift+Left, Ctrl+S
inline constexpr int escape = 27;
inline constexpr int space = 32;
inline constexpr int ctrl_backspace = 127;

// Interruption keys: never queued, they start the cancellation.
inline constexpr int ctrl_break = 256;
inline constexpr int alt_c = 302;

inline constexpr int alt_backspace = 256 + 0x0E;  // 270
inline constexpr int shift_tab = 256 + 0x0F;      // 271
inline constexpr int f1 = 256 + 0x3B;             // 315; F2..F10 follow
inline constexpr int home = 256 + 0x47;           // 327
inline constexpr int up = 256 + 0x48;             // 328
inline constexpr int page_up = 256 + 0x49;        // 329
inline constexpr int right = 256 + 0x4D;          // 333
inline constexpr int end = 256 + 0x4F;            // 335
inline constexpr int down = 256 + 0x50;           // 336
inline constexpr int page_down = 256 + 0x51;      // 337
inline constexpr int insert = 256 + 0x52;         // 338
inline constexpr int del = 256 + 0x53;            // 339
inline constexpr int f11 = 256 + 0x85;            // 389
inline constexpr int f12 = 256 + 0x86;            // 390
// Any other key press that has neither a character nor a code of its own
// (Shift+Backspace, Ctrl+arrows, Alt with a non-letter, ...).
inline constexpr int other = 511;

constexpr int function_key(int n) { return n <= 10 ? f1 + (n - 1) : f11 + (n - 11); }

constexpr bool is_interruption(int code) { return code == ctrl_break || code == alt_c; }

// The code of Alt plus a letter key, a..z or A..Z (the key's US-layout
// position gives the scan code); `other` for anything else. Alt+C is alt_c.
int alt_letter(char letter);

}  // namespace console::keys
