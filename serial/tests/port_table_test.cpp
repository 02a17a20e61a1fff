/*
 * Runs a PortTable on devices held in memory and checks three things after each operation: what it
 * returned, what it left in the port's entry, and which calls reached the device. The fixture owns
 * one opener and one table; the tests queue bytes or failures in the opener's device state, call
 * the table, then read the entry and the counters. That state survives a close and a reopen, so
 * counts run on through a test. Since the table reads ahead, bytes can be held in it after they
 * have left the device, and many expectations here turn on that.
 */
#include "serial/port_table.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "device_failures.hpp"
#include "fake_device.hpp"
#include "serial/error_codes.hpp"

namespace serial {
namespace {

using testing::device_failures;
using testing::FakeOpener;

class PortTableTest : public ::testing::Test {
 protected:
  // Opens port and checks that it worked, for the tests that start from an open port.
  void open_port(std::int32_t port) { ASSERT_TRUE(table.open(port)); }
  // Checks both codes of the entry: the table's own and the one the system gave, which is 0 where
  // the table itself refused. The assertion on the entry leaves only this helper, not the calling
  // test.
  void expect_codes(std::int32_t port, std::int32_t code, std::uint32_t system_code) {
    ASSERT_NE(table.entry(port), nullptr);
    EXPECT_EQ(table.entry(port)->error_code, code);
    EXPECT_EQ(table.entry(port)->system_error_code, system_code);
  }
  // The codes a failure the device gave leaves in the entry.
  void expect_failure(std::int32_t port, std::int32_t code, const errors::SystemError& failure) {
    expect_codes(port, code, failure.code);
  }

  // The opener stands before the table because the table is built on it; members are destroyed in
  // reverse order, so the opener also outlives it. The sevens in the buffer show whether a receive
  // wrote to it.
  FakeOpener opener;
  PortTable table{opener};
  std::array<std::uint8_t, 4> buffer{'7', '7', '7', '7'};
};

// The entries exist before any port is opened, so a caller can look up the state of a port that
// was never used.
TEST_F(PortTableTest, StartsWithEveryPortClosedAndNumbered) {
  for (std::int32_t port = 1; port <= 256; ++port) {
    const PortEntry* entry = table.entry(port);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->number, port);
    EXPECT_FALSE(entry->open);
    EXPECT_EQ(entry->handle, nullptr);
    EXPECT_EQ(entry->read_limit_in_effect, 0);
    EXPECT_EQ(entry->error_code, 0);
    EXPECT_EQ(entry->system_error_code, 0u);
  }
}

// 0 and 257 lie just outside the range 1 to 256; the two extremes would overflow or wrap in
// careless index arithmetic. With no entry for such a number there is no place for an error code,
// so the result alone tells of the failure.
TEST_F(PortTableTest, NumbersThatNameNoPortFailAtOnceWithoutTouchingAnything) {
  for (std::int32_t port : {0, -1, 257, std::numeric_limits<std::int32_t>::min(),
                            std::numeric_limits<std::int32_t>::max()}) {
    SCOPED_TRACE(port);
    EXPECT_EQ(table.entry(port), nullptr);
    EXPECT_FALSE(table.open(port));
    EXPECT_FALSE(table.init(port, 9600, "N", 8, 1));
    EXPECT_FALSE(table.flush(port));
    EXPECT_EQ(table.receive(port, buffer, 1, 1000), -1);
    EXPECT_FALSE(table.close(port));
  }
  EXPECT_TRUE(opener.opened.empty());
  EXPECT_EQ(buffer[0], '7');
}

TEST_F(PortTableTest, OpenReachesTheDeviceOfThatNumber) {
  // The two ends of the range and one number between them.
  for (std::int32_t port : {1, 3, 256}) {
    EXPECT_TRUE(table.open(port));
    EXPECT_TRUE(table.entry(port)->open);
    EXPECT_NE(table.entry(port)->handle, nullptr);
    expect_codes(port, 0, 0);
  }
  EXPECT_EQ(opener.opened, (std::vector<std::int32_t>{1, 3, 256}));
}

TEST_F(PortTableTest, FailedOpenIsRecordedAndLeavesThePortClosed) {
  // The failure stays set for the whole test; the single entry in opened at the end shows that no
  // later operation tried to open the port again.
  opener.fail_open = device_failures().missing;
  EXPECT_FALSE(table.open(5));
  expect_failure(5, 12, device_failures().missing);
  EXPECT_FALSE(table.entry(5)->open);
  EXPECT_EQ(table.entry(5)->handle, nullptr);

  // Everything after it fails with "not open", receive without waiting or writing.
  EXPECT_FALSE(table.init(5, 9600, "N", 8, 1));
  expect_codes(5, kErrorNotOpen, 0);
  EXPECT_FALSE(table.flush(5));
  expect_codes(5, kErrorNotOpen, 0);
  EXPECT_EQ(table.receive(5, buffer, 1, 1000), -1);
  expect_codes(5, kErrorNotOpen, 0);
  EXPECT_FALSE(table.close(5));
  expect_codes(5, kErrorNotOpen, 0);
  EXPECT_EQ(buffer[0], '7');
  EXPECT_EQ(opener.opened.size(), 1u);
}

TEST_F(PortTableTest, SecondOpenFailsWithEightAndKeepsTheFirstConnection) {
  open_port(4);
  // The byte is queued before the second open, so receiving it afterwards proves that the first
  // connection still works.
  opener.device(4).incoming = {'x'};
  EXPECT_FALSE(table.open(4));
  expect_codes(4, kErrorAlreadyOpen, 0);
  EXPECT_EQ(opener.opened.size(), 1u);
  EXPECT_EQ(opener.device(4).closes, 0);
  EXPECT_EQ(table.receive(4, buffer, 1, 0), 1);
  EXPECT_EQ(buffer[0], 'x');
}

TEST_F(PortTableTest, PortCanBeOpenedAgainAfterClose) {
  open_port(2);
  EXPECT_TRUE(table.close(2));
  EXPECT_FALSE(table.entry(2)->open);
  EXPECT_EQ(table.entry(2)->handle, nullptr);
  EXPECT_TRUE(table.open(2));
  EXPECT_EQ(opener.opened.size(), 2u);
}

// One call of init and the line settings it should produce. An absent parity and an empty one are
// separate inputs with the same meaning: none.
struct InitCase {
  std::optional<std::string_view> parity;
  std::int32_t data_bits;
  std::int32_t stop_bits;
  std::optional<LineConfig> expected;  // none: the values are refused with 5
};

TEST_F(PortTableTest, InitChecksAndConvertsItsValues) {
  // The rate is the 1200 that is passed to init below, so the cases vary only in the other three
  // values.
  const auto line = [](std::int32_t bits, Parity parity, StopBits stop) {
    return std::optional<LineConfig>(LineConfig{1200, bits, parity, stop});
  };
  // The first letter of the parity decides, in either case, so "Even" is taken and "xN" refused.
  // Data bits go from 5 to 8 with 0 standing for 8; stop bits are 1 or 2 with 0 standing for 1.
  // Anything else is refused, not brought into range.
  const InitCase cases[] = {
      {"N", 8, 1, line(8, Parity::none, StopBits::one)},
      {"n", 8, 1, line(8, Parity::none, StopBits::one)},
      {"", 8, 1, line(8, Parity::none, StopBits::one)},
      {std::nullopt, 8, 1, line(8, Parity::none, StopBits::one)},
      {"o", 7, 1, line(7, Parity::odd, StopBits::one)},
      {"E", 8, 1, line(8, Parity::even, StopBits::one)},
      {"Even", 8, 1, line(8, Parity::even, StopBits::one)},  // only the first letter counts
      {"m", 5, 2, line(5, Parity::mark, StopBits::two)},
      {"S", 6, 0, line(6, Parity::space, StopBits::one)},
      {"N", 0, 1, line(8, Parity::none, StopBits::one)},
      {"X", 8, 1, std::nullopt},
      {"xN", 8, 1, std::nullopt},
      {"N", 4, 1, std::nullopt},
      {"N", 9, 1, std::nullopt},
      {"N", 8, 3, std::nullopt},
      {"N", 8, -1, std::nullopt},
  };
  open_port(1);
  auto& device = opener.device(1);
  for (const InitCase& c : cases) {
    SCOPED_TRACE(std::string(c.parity.value_or("<none>")) + " " + std::to_string(c.data_bits) +
                 " " + std::to_string(c.stop_bits));
    // Emptied for each case, since the settings of the case before would otherwise pass for those
    // of a refused one.
    device.applied.reset();
    // The counters run on over all cases, so each case is measured from its own start.
    const int fetches = device.fetches, timeouts = device.timeout_sets;
    const bool ok = table.init(1, 1200, c.parity, c.data_bits, c.stop_bits);
    EXPECT_EQ(device.fetches, fetches + 1);  // the state is fetched before the values are checked
    if (c.expected) {
      EXPECT_TRUE(ok);
      expect_codes(1, 0, 0);
      ASSERT_TRUE(device.applied);
      EXPECT_EQ(device.applied->baud, c.expected->baud);
      EXPECT_EQ(device.applied->data_bits, c.expected->data_bits);
      EXPECT_EQ(device.applied->parity, c.expected->parity);
      EXPECT_EQ(device.applied->stop_bits, c.expected->stop_bits);
      // init sets the time-outs each time, even when the limit is 0 already; receive does so only
      // on a change.
      EXPECT_EQ(device.timeout_sets, timeouts + 1);
      EXPECT_EQ(device.timeouts.back(), 0);
    } else {
      EXPECT_FALSE(ok);
      expect_codes(1, kErrorBadValue, 0);
      EXPECT_FALSE(device.applied);
      // A refused value stops init before anything is changed: neither the line settings nor the
      // time-outs are touched.
      EXPECT_EQ(device.timeout_sets, timeouts);
    }
  }
}

TEST_F(PortTableTest, InitResetsTheReadLimitAndRemembersItsArguments) {
  open_port(1);
  opener.device(1).incoming = {'a'};
  // A receive needs no init before it. This one puts a limit of 1000 in effect, so that the reset
  // to 0 below can be seen.
  ASSERT_EQ(table.receive(1, buffer, 1, 1000), 1);
  EXPECT_EQ(table.entry(1)->read_limit_in_effect, 1000);
  EXPECT_FALSE(table.entry(1)->initialised_with);

  ASSERT_TRUE(table.init(1, 0, "N", 8, 1));
  EXPECT_EQ(table.entry(1)->read_limit_in_effect, 0);
  ASSERT_TRUE(table.entry(1)->initialised_with);
  EXPECT_EQ(table.entry(1)->initialised_with->parity, "N");
  EXPECT_EQ(opener.device(1).applied->baud, 0);  // 0 keeps the device's rate

  table.close(1);
  open_port(1);
  EXPECT_FALSE(table.entry(1)->initialised_with);  // a new connection is not set up yet
}

// Takes the steps of init in their order: fetch the state, check the values, apply the settings,
// set the time-outs. Each step fails in turn, and the counters show that the steps after it did
// not run.
TEST_F(PortTableTest, InitStopsAtTheFirstFailedSystemCall) {
  open_port(1);
  auto& device = opener.device(1);
  device.incoming = {'a'};
  // Leaves a limit of 1000 in effect and one time-out call counted, which the checks below start
  // from.
  ASSERT_EQ(table.receive(1, buffer, 1, 1000), 1);

  device.fail_fetch = device_failures().other;
  EXPECT_FALSE(table.init(1, 9600, "X", 8, 1));  // fetching comes before the value check
  expect_failure(1, kErrorOther, device_failures().other);
  EXPECT_EQ(device.applies, 0);
  device.fail_fetch.reset();

  device.fail_apply = device_failures().other_too;
  EXPECT_FALSE(table.init(1, 9600, "N", 8, 1));
  expect_failure(1, kErrorOther, device_failures().other_too);
  // Still the one call made by the receive above: init did not get as far as the time-outs.
  EXPECT_EQ(device.timeout_sets, 1);
  device.fail_apply.reset();

  device.fail_timeout = device_failures().busy;
  EXPECT_FALSE(table.init(1, 9600, "N", 8, 1));
  expect_failure(1, kErrorInUse, device_failures().busy);
  EXPECT_TRUE(device.applied);  // the new line settings stay in force
  // The limit in the entry follows only a successful call, so it still says what the device was
  // last told.
  EXPECT_EQ(table.entry(1)->read_limit_in_effect, 1000);
  EXPECT_FALSE(table.entry(1)->initialised_with);

  // A system call that failed without a reason fails the operation with code 0.
  device.fail_timeout = errors::SystemError{};
  EXPECT_FALSE(table.init(1, 9600, "N", 8, 1));
  expect_codes(1, 0, 0);
}

TEST_F(PortTableTest, FlushPurgesTheChosenBuffers) {
  struct Case {
    std::optional<std::int32_t> buffers;
    bool input, output;
  };
  open_port(1);
  auto& device = opener.device(1);
  // The values add up like bits: 1 is the input, 2 the output, 3 both. No value means both.
  for (const Case& c : {Case{std::nullopt, true, true}, Case{1, true, false}, Case{2, false, true},
                        Case{3, true, true}}) {
    device.purged_input = device.purged_output = false;
    EXPECT_TRUE(table.flush(1, c.buffers));
    EXPECT_EQ(device.purged_input, c.input);
    EXPECT_EQ(device.purged_output, c.output);
  }
  const int purges = device.purges;
  // 0 chooses no buffer and 4 lies beyond the two that exist; both are refused before the device
  // is called.
  for (std::int32_t bad : {0, 4, -1}) {
    EXPECT_FALSE(table.flush(1, bad));
    expect_codes(1, kErrorBadValue, 0);
  }
  EXPECT_EQ(device.purges, purges);  // nothing discarded

  device.fail_purge = device_failures().other;
  EXPECT_FALSE(table.flush(1));
  expect_failure(1, kErrorOther, device_failures().other);
}

TEST_F(PortTableTest, ReceiveHandsOutCountOrTheWholeBuffer) {
  struct Case {
    std::optional<std::int32_t> count;
    std::int32_t result;
  };
  open_port(1);
  auto& device = opener.device(1);
  // No count and a negative one ask for the whole buffer of 4, and 5 is cut to 4. A count of 0 is
  // not an empty success but gives -1.
  for (const Case& c : {Case{std::nullopt, 4}, Case{-1, 4}, Case{0, -1}, Case{1, 1}, Case{3, 3},
                        Case{4, 4}, Case{5, 4}}) {
    // -99 marks the missing count in the trace, because -1 is a case of its own.
    SCOPED_TRACE(c.count.value_or(-99));
    // A receive of one byte out of five can leave b to e held in the table. Refilling incoming
    // does not remove those, and the next case would get them first.
    ASSERT_TRUE(table.flush(1));  // nothing held from the case before
    device.incoming = {'a', 'b', 'c', 'd', 'e'};
    buffer.fill('7');
    EXPECT_EQ(table.receive(1, buffer, c.count, 0), c.result);
    // A result of -1 means no byte was given, so all four places must still hold '7'.
    const std::size_t given = c.result > 0 ? static_cast<std::size_t>(c.result) : 0;
    for (std::size_t i = 0; i < buffer.size(); ++i) {
      EXPECT_EQ(buffer[i], i < given ? "abcd"[i] : '7') << i;
    }
  }
}

// The receives of the line reader (one byte each) on a device read ahead and
// on one read a byte at a time give the same results, call by call; the
// read-ahead reads the device far less often.
TEST_F(PortTableTest, ReadAheadGivesTheResultsOfOneReceivePerByte) {
  // One event in a case: bytes reaching the device, one receive of a single byte, or a flush of
  // the input. The limit matters to receives only.
  struct Step {
    enum class Kind { arrive, receive, flush } kind;
    std::string bytes;  // arrive
    std::int64_t limit = 1000;
  };
  using K = Step::Kind;
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const auto arrive = [](std::string bytes) { return Step{K::arrive, std::move(bytes)}; };
  const auto receives = [](int n, std::int64_t limit = 1000) {
    return std::vector<Step>(static_cast<std::size_t>(n), Step{K::receive, {}, limit});
  };
  const auto join = [](std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  // The cases ask for more bytes than arrive, so that silence is compared too: the first brings 8
  // bytes for 10 receives, and the last kReadAhead + 5 bytes for kReadAhead + 7. In the flush case
  // 3456 must be gone, whether the table held them or the device still did.
  const Case cases[] = {
      {"two lines, then silence", join({{arrive("12\r\n34\r\n")}, receives(10)})},
      {"bytes come while some are held",
       join({{arrive("12\r")}, receives(1), {arrive("\n5")}, receives(5)})},
      {"flush drops what is held", join({{arrive("123456")},
                                         receives(2),
                                         {Step{K::flush, {}, 1000}},
                                         receives(2),
                                         {arrive("9")},
                                         receives(2)})},
      {"a change of the limit between held bytes",
       join({{arrive("abc")}, receives(1), receives(1, 250), receives(1, 0), receives(2)})},
      {"more than a read-ahead at once",
       join({{arrive(std::string(kReadAhead + 3, '8') + "\r\n")}, receives(kReadAhead + 7)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each table has an opener of its own, so that neither can take the bytes meant for the other.
    FakeOpener byte_opener, ahead_opener;
    PortTable by_byte(byte_opener), ahead(ahead_opener);
    ASSERT_TRUE(by_byte.open(2) && ahead.open(2));
    // With one byte per read nothing is left over to hold, so this table shows the plain behaviour
    // the other is measured against.
    byte_opener.device(2).most_per_read = 1;
    int step_number = 0;
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step_number++);
      // Both devices get the same bytes at the same step, before either table is called.
      for (auto* device : {&byte_opener.device(2), &ahead_opener.device(2)}) {
        if (step.kind == K::arrive)
          device->incoming.insert(device->incoming.end(), step.bytes.begin(), step.bytes.end());
      }
      if (step.kind == K::flush) {
        EXPECT_EQ(by_byte.flush(2, 1), ahead.flush(2, 1));
      }
      if (step.kind != K::receive) continue;
      // The Z shows up in the comparison if one table writes to its buffer on a receive where the
      // other does not.
      std::array<std::uint8_t, 1> one_by_byte{'Z'}, one_ahead{'Z'};
      EXPECT_EQ(by_byte.receive(2, one_by_byte, 1, step.limit),
                ahead.receive(2, one_ahead, 1, step.limit));
      EXPECT_EQ(one_by_byte, one_ahead);
      EXPECT_EQ(by_byte.entry(2)->error_code, ahead.entry(2)->error_code);
    }
    // A new limit must reach the device even when the byte asked for is already held. For the
    // limits 1000, 250, 0, 1000, 1000 both devices are told 1000, 250, 0, 1000.
    EXPECT_EQ(byte_opener.device(2).timeouts, ahead_opener.device(2).timeouts);
    EXPECT_LT(ahead_opener.device(2).reads, byte_opener.device(2).reads);
  }
}

TEST_F(PortTableTest, EveryByteOfAReadThatReportedALossSaysSo) {
  open_port(1);
  auto& device = opener.device(1);
  // Receives one byte at a time and writes L or a dot for each, ending early at the first receive
  // that gives nothing. A string shorter than the number asked for thus shows missing bytes.
  const auto lost_flags = [&](int receives) {
    std::string flags;
    for (int i = 0; i < receives; ++i) {
      if (table.receive(1, buffer, 1, 1000) < 1) break;
      flags += table.entry(1)->bytes_lost ? 'L' : '.';
    }
    return flags;
  };
  device.incoming = {'1', '2'};
  EXPECT_EQ(lost_flags(2), "..");
  device.incoming = {'3', '4', '\r'};
  // Concerns the next read that brings bytes. That read takes all three, so the '\r' left in the
  // table carries the loss as well, though only two bytes are handed out here.
  device.lose_bytes = true;
  EXPECT_EQ(lost_flags(2), "LL");
  device.incoming.push_back('\n');  // comes with the next read, after the held '\r'
  // The held '\r' still reports the loss of its read; '\n' comes with a new read that lost
  // nothing.
  EXPECT_EQ(lost_flags(2), "L.");
  EXPECT_EQ(table.receive(1, buffer, 1, 1000), -1);
  // A receive that gives no byte clears the mark, so it never speaks of an earlier byte.
  EXPECT_FALSE(table.entry(1)->bytes_lost);

  // A flush throws away the bytes with their loss.
  device.incoming = {'5', '6'};
  device.lose_bytes = true;
  EXPECT_EQ(lost_flags(1), "L");
  ASSERT_TRUE(table.flush(1));
  device.incoming = {'7'};
  EXPECT_EQ(lost_flags(1), ".");
}

TEST_F(PortTableTest, CloseDropsWhatIsHeldAndAReadFailureComesAfterIt) {
  open_port(1);
  auto& device = opener.device(1);
  device.incoming = {'1', '2', '3'};
  // This read takes all three bytes from the device; '2' and '3' stay in the table, which is why
  // they can outlast the failure set next.
  EXPECT_EQ(table.receive(1, buffer, 1, 1000), 1);
  // The bytes read before the device failed are still handed out, then the failure.
  device.fail_read = device_failures().other;
  EXPECT_EQ(table.receive(1, buffer, 1, 1000), 1);
  EXPECT_EQ(buffer[0], '2');
  EXPECT_EQ(table.receive(1, buffer, 1, 1000), 1);
  EXPECT_EQ(table.receive(1, buffer, 1, 1000), -1);
  expect_failure(1, kErrorOther, device_failures().other);
  device.fail_read.reset();

  device.incoming = {'4', '5'};
  EXPECT_EQ(table.receive(1, buffer, 1, 1000), 1);
  ASSERT_TRUE(table.close(1));
  open_port(1);
  // The device's state is the same after the reopen, so its queue is emptied: a byte that still
  // came could only be one the table had kept.
  device.incoming.clear();
  EXPECT_EQ(table.receive(1, buffer, 1, 1000), -1);  // the held '5' went with the close
  expect_codes(1, kErrorTimeout, 0);
}

TEST_F(PortTableTest, AWaitEndedByItsSourceIsCodeFourAndTheSourceIsPassedOnlyToWaits) {
  // A source that asks for nothing: no stop and nothing due. The early end of the wait comes from
  // the device's wait_ends.
  class Source final : public WaitSource {
   public:
    std::intptr_t handle() override { return -1; }
    bool stop_requested() override { return false; }
    std::optional<std::uint32_t> due_in_ms() override { return std::nullopt; }
    bool take() override { return true; }
  } source;
  open_port(1);
  auto& device = opener.device(1);
  device.wait_ends = true;
  EXPECT_EQ(table.receive(1, buffer, 1, 1000, &source), -1);
  expect_codes(1, kErrorWaitEnded, 0);
  // The device is set as before; without a source the read is not a watching one, so the silence
  // is an ordinary time-out.
  EXPECT_EQ(table.receive(1, buffer, 1, 1000), -1);  // without a source: a plain read
  expect_codes(1, kErrorTimeout, 0);
  device.incoming = {'x', 'y'};
  EXPECT_EQ(table.receive(1, buffer, 1, 1000, &source), 1);
  EXPECT_EQ(table.receive(1, buffer, 1, 1000, &source), 1);  // held: no read at all
  EXPECT_EQ(buffer[0], 'y');
  // Two of the four receives count: the first, and the one that fetched 'x' and 'y'. The plain one
  // had no source, and the last took 'y' from the table.
  EXPECT_EQ(device.watching_reads, 2);
}

TEST_F(PortTableTest, ReceiveStoresTheBytesAndReportsTheirCount) {
  open_port(1);
  opener.device(1).incoming = {'4', '2'};
  // Three bytes are asked for and two are there: a short count is a success with code 0, and the
  // rest of the buffer is left as it was.
  EXPECT_EQ(table.receive(1, buffer, 3, 1000), 2);
  EXPECT_EQ(buffer, (std::array<std::uint8_t, 4>{'4', '2', '7', '7'}));
  expect_codes(1, 0, 0);
}

TEST_F(PortTableTest, ReceiveThatGetsNothingOrFailsLeavesTheBufferAlone) {
  open_port(1);
  EXPECT_EQ(table.receive(1, buffer, 1, 1000), -1);
  expect_codes(1, kErrorTimeout, 0);

  // A byte is waiting, but the read that would bring it fails, so the result is the failure and
  // nothing is copied.
  opener.device(1).incoming = {'a'};
  opener.device(1).fail_read = device_failures().other;
  EXPECT_EQ(table.receive(1, buffer, 1, 1000), -1);
  expect_failure(1, kErrorOther, device_failures().other);
  EXPECT_EQ(buffer[0], '7');
}

TEST_F(PortTableTest, TimeOutsAreSetOnlyWhenTheLimitChanges) {
  open_port(1);
  auto& device = opener.device(1);
  // Only the first of the ten changes the limit, from 0 to 1000; the others find it in effect
  // already.
  for (int i = 0; i < 10; ++i) table.receive(1, buffer, 1, 1000);
  EXPECT_EQ(device.timeout_sets, 1);
  EXPECT_EQ(device.reads, 10);  // nothing came, so nothing was held

  table.receive(1, buffer, 1, 250);
  table.receive(1, buffer, 1, 1000);
  EXPECT_EQ(device.timeouts, (std::vector<std::int64_t>{1000, 250, 1000}));

  // No limit and a negative one both mean 0.
  table.receive(1, buffer, 1, -5);
  table.receive(1, buffer, 1);
  // One new entry for two receives: -5 becomes 0 and replaces 1000, then the missing limit is 0
  // again and changes nothing.
  EXPECT_EQ(device.timeouts, (std::vector<std::int64_t>{1000, 250, 1000, 0}));
  EXPECT_EQ(table.entry(1)->read_limit_in_effect, 0);
}

TEST_F(PortTableTest, FailedTimeOutCallSkipsTheReadAndIsTriedAgain) {
  open_port(1);
  auto& device = opener.device(1);
  device.incoming = {'a'};
  device.fail_timeout = device_failures().timed_out;
  EXPECT_EQ(table.receive(1, buffer, 1, 1000), -1);
  expect_failure(1, kErrorTimeout, device_failures().timed_out);
  // With the time-outs not set, a read could wait for a time nobody asked for, so none is made and
  // the byte stays in the device.
  EXPECT_EQ(device.reads, 0);
  // The limit on record stays at 0, so the next receive sees a difference from 1000 and makes the
  // call again; the count of 2 below includes the failed one.
  EXPECT_EQ(table.entry(1)->read_limit_in_effect, 0);

  device.fail_timeout.reset();
  EXPECT_EQ(table.receive(1, buffer, 1, 1000), 1);
  EXPECT_EQ(device.timeout_sets, 2);
  EXPECT_EQ(table.entry(1)->read_limit_in_effect, 1000);
}

TEST_F(PortTableTest, CloseLeavesThePortClosedEvenWhenTheSystemFails) {
  EXPECT_FALSE(table.close(1));
  expect_codes(1, kErrorNotOpen, 0);

  open_port(1);
  opener.device(1).fail_close = device_failures().other;
  // The result reports the failure, but the handle is given up all the same, so the port does not
  // stay stuck as open.
  EXPECT_FALSE(table.close(1));
  expect_failure(1, kErrorOther, device_failures().other);
  EXPECT_FALSE(table.entry(1)->open);
  EXPECT_EQ(table.entry(1)->handle, nullptr);
}

TEST_F(PortTableTest, CloseAllClosesOnlyTheOpenPorts) {
  open_port(1);
  open_port(200);
  open_port(7);
  // Closed by hand before close_all, to tell a port that was used and closed from one that is
  // still open; its count of closes must stay at 1.
  ASSERT_TRUE(table.close(7));
  table.close_all();
  EXPECT_FALSE(table.entry(1)->open);
  EXPECT_FALSE(table.entry(200)->open);
  EXPECT_EQ(opener.device(1).closes, 1);
  EXPECT_EQ(opener.device(200).closes, 1);
  EXPECT_EQ(opener.device(7).closes, 1);
  expect_codes(7, 0, 0);  // not touched again, so no "not open" recorded
}

// Turns a computed value into a port number. What has no counterpart in 32 bits becomes 0, which
// the table refuses like any number outside 1 to 256; -2.7 becomes -2 and is refused there too.
TEST(PortNumberFrom, CutsTowardZeroAndNamesNoPortForTheRest) {
  struct Case {
    values::Answer answer;
    std::int32_t port;
  };
  // 2^32 + 3 is the case to watch: keeping only its low 32 bits would give 3 and reach a real
  // port. The range therefore has to be checked before the value is narrowed, and NaN needs an
  // answer of its own because it fails every comparison of size.
  const Case cases[] = {
      {std::nullopt, 0},
      {values::Number::of_whole(3), 3},
      {values::Number::of_whole(256), 256},
      {values::Number::of_floating(3.9), 3},
      {values::Number::of_floating(0.5), 0},
      {values::Number::of_floating(-2.7), -2},
      {values::Number::of_whole(std::numeric_limits<std::int32_t>::max()),
       std::numeric_limits<std::int32_t>::max()},
      {values::Number::of_whole((std::int64_t{1} << 32) + 3), 0},  // not port 3
      {values::Number::of_whole(std::numeric_limits<std::int64_t>::min()), 0},
      {values::Number::of_floating(1e300), 0},
      {values::Number::of_floating(std::nan("")), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(port_number_from(c.answer), c.port);
  }
}

}  // namespace
}  // namespace serial
