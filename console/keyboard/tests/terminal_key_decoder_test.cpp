/*
 * Feeds terminal bytes to TerminalKeyDecoder and compares the key codes that come out. One table
 * of cases runs twice, as a single read and byte by byte, since a read may end in the middle of a
 * sequence. The tests after it pick the time stamps by hand to check how long a lone ESC is held.
 * The time is an argument, so no test sleeps. Events collect in the caller's vector, and a
 * trailing ESC comes out only once idle is called late enough.
 */
#include "console/keyboard/terminal_key_decoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keyboard/keys.hpp"

namespace console {
namespace {

// An event that is no key becomes -1 instead of being skipped, so an unexpected one makes the
// comparison fail.
std::vector<int> codes(const std::vector<InputEvent>& events) {
  std::vector<int> out;
  for (const InputEvent& e : events) out.push_back(e.is_key() ? e.key : -1);
  return out;
}

// Decodes the bytes as one read, then lets time pass so that a held ESC
// completes.
std::vector<int> decode(const std::string& bytes) {
  TerminalKeyDecoder decoder;
  std::vector<InputEvent> out;
  decoder.feed(bytes, 1000, out);
  // Exactly escape_wait_ms after the read already counts as long enough: the case "lone ESC"
  // relies on this boundary.
  decoder.idle(1000 + TerminalKeyDecoder::escape_wait_ms, out);
  EXPECT_FALSE(decoder.holding());
  return codes(out);
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<int> expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class TerminalKeyTable : public ::testing::TestWithParam<Case> {};

TEST_P(TerminalKeyTable, DecodesInOneRead) {
  EXPECT_EQ(decode(GetParam().bytes), GetParam().expected) << GetParam().name;
}

// The same bytes one at a time, each read 1 ms after the last, decode the same.
TEST_P(TerminalKeyTable, DecodesTheSameByteByByte) {
  TerminalKeyDecoder decoder;
  std::vector<InputEvent> out;
  // Starts 16 below the wrap. The longest case has 16 bytes, the last stamped 0xFFFFFFFF, so the
  // count wraps between the last byte and the idle call. A decoder that compared stamps directly,
  // not by unsigned difference, could misjudge the wait.
  std::uint32_t now = 0xFFFFFFF0u;  // across the wrap of the millisecond count
  // The string is built by length, so the zero byte of Ctrl+Space is fed as one byte and not lost
  // as a terminator.
  for (char c : GetParam().bytes) decoder.feed(std::string(1, c), now++, out);
  decoder.idle(now + TerminalKeyDecoder::escape_wait_ms, out);
  EXPECT_EQ(codes(out), GetParam().expected) << GetParam().name;
}

using namespace keys;

// Literals are split after "\x1b" where a hex digit follows, because "\x1bc" would be read as a
// single escape. Alt+letter is 256 plus the scan code of the key: A is at 0x1E, which gives 286.
// In the invalid UTF-8 case the lead byte 0xC3 is dropped but the 'a' after it is kept. A control
// byte inside a CSI sequence discards the sequence, while one straight after ESC leaves the Esc
// key standing.
INSTANTIATE_TEST_SUITE_P(
    Keys, TerminalKeyTable,
    ::testing::Values(
        Case{"printable", "a3 ~", {'a', '3', ' ', '~'}}, Case{"enter is CR", "\r", {enter}},
        Case{"Ctrl+J is LF", "\n", {ctrl_enter}},
        Case{"DEL and Ctrl+H delete", std::string("\x7f\x08"), {backspace, backspace}},
        Case{"Ctrl+C is an ordinary key", "\x03", {ctrl_c}}, Case{"Ctrl+S", "\x13", {left}},
        Case{"quit key is Ctrl+Break", "\x1c", {ctrl_break}},
        Case{"Ctrl+Space is no 'no key'", std::string(1, '\0'), {other}},
        Case{"UTF-8 to code page 437", "\xc3\xa9\xc3\x84\xe2\x96\x91", {0x82, 0x8E, 0xB0}},
        Case{"UTF-8 outside code page 437 ignored",
             "\xe2\x82\xac"
             "a\xf0\x9f\x98\x80",
             {'a'}},
        Case{"invalid UTF-8 ignored",
             "\xff\xc3"
             "a\x80\xc0\xaf",
             {'a'}},
        Case{"lone ESC", "\x1b", {escape}}, Case{"ESC ESC", "\x1b\x1b", {escape, escape}},
        Case{"Alt+C both cases",
             "\x1b"
             "c\x1b"
             "C",
             {alt_c, alt_c}},
        Case{"Alt+other letter",
             "\x1b"
             "a",
             {256 + 0x1E}},
        Case{"Alt+Backspace", "\x1b\x7f", {alt_backspace}},
        Case{"left arrow, CSI and SS3", "\x1b[D\x1bOD", {left, left}},
        Case{"Shift+Left", "\x1b[1;2D", {left}}, Case{"Ctrl+Left", "\x1b[1;5D", {other}},
        Case{"other arrows", "\x1b[A\x1b[B\x1b[C\x1bOA", {up, down, right, up}},
        Case{"Home End both forms", "\x1b[H\x1b[F\x1b[1~\x1b[4~", {home, end, home, end}},
        Case{"Insert Delete PgUp PgDn",
             "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
             {insert, del, page_up, page_down}},
        Case{"Ctrl+Delete", "\x1b[3;5~", {other}},
        Case{"F1 F5 F12", "\x1bOP\x1b[15~\x1b[24~", {f1, function_key(5), f12}},
        Case{"Linux console F1", "\x1b[[A", {f1}}, Case{"Shift+Tab", "\x1b[Z", {shift_tab}},
        Case{"unknown sequence consumed whole",
             "\x1b[?1;2c"
             "x",
             {other, 'x'}},
        Case{"keypad Enter in application mode", "\x1bOM", {enter}},
        Case{"sequence broken by a control byte", "\x1b[1\r", {enter}},
        Case{"ESC then a control byte", "\x1b\r", {escape, enter}}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores here, and the results must differ:
      // two case names that differ only in punctuation would clash.
      std::string name;
      for (char c : std::string(info.param.name)) name += std::isalnum((unsigned char)c) ? c : '_';
      return name;
    });

TEST(TerminalKeyDecoder, EscapeWaitsForTheRestOfASplitSequence) {
  TerminalKeyDecoder decoder;
  std::vector<InputEvent> out;
  EXPECT_EQ(decoder.due_in_ms(100), std::nullopt);  // nothing held: never due
  decoder.feed("\x1b", 100, out);
  EXPECT_EQ(decoder.due_in_ms(100), TerminalKeyDecoder::escape_wait_ms);
  EXPECT_EQ(decoder.due_in_ms(130), TerminalKeyDecoder::escape_wait_ms - 30);
  decoder.idle(100 + TerminalKeyDecoder::escape_wait_ms - 1, out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(decoder.holding());
  EXPECT_EQ(decoder.due_in_ms(100 + TerminalKeyDecoder::escape_wait_ms - 1), 1u);
  // Long past the deadline the answer stays 0; an unsigned subtraction without a check would wrap
  // to a huge wait.
  EXPECT_EQ(decoder.due_in_ms(100 + TerminalKeyDecoder::escape_wait_ms + 500), 0u);
  // Stamped 40 ms after the ESC, which is still within the wait, so the two reads join into one
  // left arrow.
  decoder.feed("[D", 140, out);
  EXPECT_EQ(codes(out), std::vector<int>{keys::left});
  EXPECT_EQ(decoder.due_in_ms(140), std::nullopt);
}

// Esc and a key typed after the wait, each read when it arrived: Esc, then
// the key, never Alt+key; read together they would be Alt+key.
TEST(TerminalKeyDecoder, EscAndAKeyStampedApartAreTwoKeys) {
  // With "c" a wrong join would give alt_c, a code of its own; "x" stands for the ordinary
  // letters.
  for (const char* key : {"c", "x"}) {
    SCOPED_TRACE(key);
    TerminalKeyDecoder decoder;
    std::vector<InputEvent> out;
    decoder.feed("\x1b", 1000, out);
    decoder.idle(1000 + TerminalKeyDecoder::escape_wait_ms, out);
    decoder.feed(key, 1080, out);
    EXPECT_EQ(codes(out), (std::vector<int>{keys::escape, key[0]}));
  }
}

TEST(TerminalKeyDecoder, EscapeAloneLongEnoughIsTheEscKey) {
  TerminalKeyDecoder decoder;
  std::vector<InputEvent> out;
  decoder.feed("\x1b", 100, out);
  decoder.idle(150, out);
  EXPECT_EQ(codes(out), std::vector<int>{keys::escape});
  // A late "[D" is no longer part of it: the keys [ and D.
  out.clear();
  decoder.feed("\x1b", 200, out);
  // No idle call comes between these reads: feed itself must see that 60 ms have passed and
  // release the ESC before it decodes the new bytes.
  decoder.feed("[D", 260, out);
  EXPECT_EQ(codes(out), (std::vector<int>{keys::escape, '[', 'D'}));
}

TEST(TerminalKeyDecoder, FocusReportsAreEventEntries) {
  TerminalKeyDecoder decoder;
  std::vector<InputEvent> out;
  // Both sequences are complete, so they come out without an idle call. Gaining and losing the
  // focus give the same kind.
  decoder.feed("\x1b[I\x1b[O", 0, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].kind, InputEvent::Kind::focus);
  EXPECT_EQ(out[1].kind, InputEvent::Kind::focus);
}

}  // namespace
}  // namespace console
