/*
 * Builds Windows console records by hand and checks what map_key_record and map_mouse_record make
 * of them. Each key case holds one record and one expected code, and since the mapping keeps no
 * state between calls, the order of the cases does not matter. The records are plain structs, so
 * the tests need no Windows headers and run on every platform.
 */
#include "console/keyboard/win32_key_mapping.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console/keyboard/keys.hpp"

namespace console {
namespace {

using namespace control_keys;

// The mapping has its own list in an unnamed namespace, out of reach from here, so the numbers are
// written out again.
constexpr std::uint16_t vk_back = 0x08, vk_tab = 0x09, vk_return = 0x0D, vk_shift = 0x10,
                        vk_control = 0x11, vk_menu = 0x12, vk_escape = 0x1B, vk_left = 0x25,
                        vk_right = 0x27, vk_up = 0x26, vk_delete = 0x2E, vk_f1 = 0x70,
                        vk_cancel = 0x03, vk_numpad4 = 0x64;

// The unnamed namespace matters: the terminal decoder's tests define a different Case, and the two
// would clash if linked into one program.
struct Case {
  const char* name;
  KeyRecord record;
  int expected;  // -1: the record gives nothing
};

// GoogleTest finds this by argument-dependent lookup and prints the name of a failing case instead
// of the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The character is passed separately from the key because Windows has already applied Shift, Ctrl
// and the layout to it; the mapping must not work it out again.
KeyRecord press(std::uint16_t vk, std::uint16_t scan, char16_t ch, std::uint32_t state = 0) {
  return KeyRecord{true, vk, scan, ch, state};
}

KeyRecord release(std::uint16_t vk, std::uint16_t scan, char16_t ch, std::uint32_t state = 0) {
  return KeyRecord{false, vk, scan, ch, state};
}

class Win32KeyTable : public ::testing::TestWithParam<Case> {};

TEST_P(Win32KeyTable, MapsTheRecord) {
  const InputEvent event = map_key_record(GetParam().record);
  // An event that is neither a key nor nothing becomes -2, which no case lists, so a mouse or
  // focus event from a key record fails.
  const int got = event.kind == InputEvent::Kind::nothing ? -1 : event.is_key() ? event.key : -2;
  EXPECT_EQ(got, GetParam().expected) << GetParam().name;
}

using namespace keys;

// AltGr arrives as right Alt with left Ctrl. Ctrl cancels Alt, so the character decides: '@'
// passes, while the euro sign has no code page 437 byte and gives nothing. Alt+C goes by position:
// virtual key J at scan code 0x2E is alt_c, while C at 0x17 gives 256 + 0x17 = 279. Right Alt+C
// must be other, since 256 + 0x2E = 302 would pass for the interruption key. Ctrl+M has no rule of
// its own: its character 0x0D is already the code of Enter.
INSTANTIATE_TEST_SUITE_P(
    Keys, Win32KeyTable,
    ::testing::Values(
        Case{"letter", press('A', 0x1E, u'a'), 'a'},
        Case{"Shift letter", press('A', 0x1E, u'A', shift), 'A'},
        Case{"caps lock makes no difference to the record", press('A', 0x1E, u'A', caps_lock), 'A'},
        Case{"AltGr character", press('E', 0x12, u'\u20ac', right_alt | left_ctrl), -1},
        Case{"AltGr character in code page 437", press('Q', 0x10, u'@', right_alt | left_ctrl),
             '@'},
        Case{"accented character", press(0xBA, 0x1A, u'\u00e8'), 0x8A},
        Case{"keypad digit", press(vk_numpad4, 0x4B, u'4', num_lock), '4'},
        Case{"release gives nothing", KeyRecord{false, 'A', 0x1E, u'a', 0}, -1},
        Case{"release of Alt alone gives nothing", release(vk_menu, 0x38, 0), -1},
        Case{"Alt+keypad 0233: the character comes with the release of Alt",
             release(vk_menu, 0x38, u'\u00e9'), 0x82},
        Case{"Alt+keypad 65", release(vk_menu, 0x38, u'A', num_lock), 'A'},
        Case{"Alt+keypad 128 in the OEM code page", release(vk_menu, 0x38, u'\u00c7'), 0x80},
        Case{"Alt+keypad character code page 437 lacks", release(vk_menu, 0x38, u'\u20ac'), -1},
        Case{"release of another key carrying a character", release('A', 0x1E, u'a'), -1},
        Case{"release of a keypad digit while Alt is held",
             release(vk_numpad4, 0x4B, u'4', left_alt | num_lock), -1},
        Case{"release of Esc", release(vk_escape, 0x01, 0x1B), -1},
        Case{"lone Shift", press(vk_shift, 0x2A, 0, shift), -1},
        Case{"lone Ctrl", press(vk_control, 0x1D, 0, left_ctrl), -1},
        Case{"lone Alt", press(vk_menu, 0x38, 0, left_alt), -1},
        Case{"Break key comes as a control event", press(vk_cancel, 0x46, 0, left_ctrl), -1},
        Case{"Enter", press(vk_return, 0x1C, u'\r'), enter},
        Case{"keypad Enter", press(vk_return, 0x1C, u'\r', enhanced), enter},
        Case{"Shift+Enter", press(vk_return, 0x1C, u'\r', shift), enter},
        Case{"Ctrl+Enter", press(vk_return, 0x1C, u'\n', left_ctrl), ctrl_enter},
        Case{"Ctrl+M", press('M', 0x32, u'\r', left_ctrl), enter},
        Case{"Backspace", press(vk_back, 0x0E, u'\b'), backspace},
        Case{"Ctrl+H", press('H', 0x23, u'\b', left_ctrl), backspace},
        Case{"Ctrl+Backspace", press(vk_back, 0x0E, 0x7F, left_ctrl), ctrl_backspace},
        Case{"Shift+Backspace", press(vk_back, 0x0E, u'\b', shift), other},
        Case{"Alt+Backspace", press(vk_back, 0x0E, u'\b', left_alt), alt_backspace},
        Case{"Left", press(vk_left, 0x4B, 0, enhanced), left},
        Case{"Shift+Left", press(vk_left, 0x4B, 0, enhanced | shift), left},
        Case{"Ctrl+Left", press(vk_left, 0x4B, 0, enhanced | left_ctrl), other},
        Case{"Ctrl+S", press('S', 0x1F, 0x13, left_ctrl), left},
        Case{"Right", press(vk_right, 0x4D, 0, enhanced), right},
        Case{"Up", press(vk_up, 0x48, 0, enhanced), up},
        Case{"Delete", press(vk_delete, 0x53, 0, enhanced), del},
        Case{"F1", press(vk_f1, 0x3B, 0), f1}, Case{"Tab", press(vk_tab, 0x0F, u'\t'), tab},
        Case{"Shift+Tab", press(vk_tab, 0x0F, 0, shift), shift_tab},
        Case{"Esc", press(vk_escape, 0x01, 0x1B), escape},
        Case{"Ctrl+C is an ordinary key", press('C', 0x2E, 0x03, left_ctrl), ctrl_c},
        Case{"Ctrl+A", press('A', 0x1E, 0x01, right_ctrl), 1},
        Case{"Ctrl+digit has no character", press('2', 0x03, 0, left_ctrl), other},
        Case{"Alt+C", press('C', 0x2E, u'c', left_alt), alt_c},
        Case{"Alt+Shift+C with caps lock", press('C', 0x2E, u'C', left_alt | shift | caps_lock),
             alt_c},
        Case{"Alt+C by position on another layout", press('J', 0x2E, u'j', left_alt), alt_c},
        Case{"C key of another layout with Alt", press('C', 0x17, u'c', left_alt), 256 + 0x17},
        Case{"right Alt+C", press('C', 0x2E, u'c', right_alt), other},
        Case{"both Alts+C", press('C', 0x2E, u'c', right_alt | left_alt), other},
        Case{"Ctrl+left Alt+C is AltGr", press('C', 0x2E, 0, left_alt | left_ctrl), other},
        Case{"AltGr+C", press('C', 0x2E, 0, right_alt | left_ctrl), other},
        Case{"Alt+letter", press('A', 0x1E, u'a', left_alt), 256 + 0x1E},
        Case{"Alt+digit", press('1', 0x02, u'1', left_alt), other}));

TEST(Win32MouseMapping, KeepsPositionButtonAndMovement) {
  // A record gives x before y, while the mouse state has the row first, so 12, 3 becomes row 3,
  // column 12.
  const InputEvent click = map_mouse_record({12, 3, 0x0001, 0});
  EXPECT_EQ(click, InputEvent::of_mouse({3, 12, true, false}));
  // The left button and the movement flag are both 0x0001, in different fields. Setting only the
  // second shows that the mapping does not mix them up.
  const InputEvent move = map_mouse_record({5, 6, 0, 0x0001});
  EXPECT_TRUE(move.is_mouse_move());
  EXPECT_FALSE(move.mouse.left_button);
}

}  // namespace
}  // namespace console
