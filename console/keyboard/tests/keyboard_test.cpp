#include "console/keyboard/keyboard.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "console/keyboard/keys.hpp"
#include "console/keyboard/tests/keyboard_fakes.hpp"

namespace console {
namespace {

class KeyboardTest : public ::testing::Test {
 protected:
  FakeInputDevice device;
  FakeClock clock;
  BreakFlag flag;
  EndRequest end;
  Keyboard keyboard{device, clock, flag, end};
  int interruptions = 0;

  // What a caller does with a read's result: an interruption key runs the
  // cancellation, which requests the end.
  int handled(int key) {
    if (keys::is_interruption(key)) {
      ++interruptions;
      end.request();
    }
    return key;
  }
};

TEST_F(KeyboardTest, WithoutWaitLooksOnceAndGivesZero) {
  EXPECT_EQ(keyboard.read_key(false), keys::none);
  EXPECT_EQ(device.reads, 1);
  EXPECT_EQ(clock.sleeps, 0);
}

TEST_F(KeyboardTest, EachTurnHandlesOneEventAndEventEntriesAreDropped) {
  device.events = {InputEvent::of_nothing(), InputEvent::of_mouse({1, 1, true, false}),
                   InputEvent::of_focus(), InputEvent::of_key('x')};
  EXPECT_EQ(keyboard.read_key(true), 'x');
  // A release, a mouse event and a focus change gave no key: one 20 ms
  // sleep each.
  EXPECT_EQ(clock.sleeps, 3);
  EXPECT_EQ(clock.now, 3 * Keyboard::wait_turn_ms);
  EXPECT_TRUE(keyboard.queue().empty());
}

// A wait that counts its calls and runs a step of the test in each.
class CountingKeyWait final : public KeyWait {
 public:
  void wait_for_input(Keyboard&) override {
    ++waits;
    if (on_wait) on_wait();
  }
  int waits = 0;
  std::function<void()> on_wait;
};

TEST(KeyboardWaitTest, AWaitingReadWaitsOnlyWhenATurnFindsNothingAndNeverSleeps) {
  FakeInputDevice device;
  FakeClock clock;
  BreakFlag flag;
  EndRequest end;
  CountingKeyWait wait;
  Keyboard keyboard{device, clock, flag, end, &wait};
  // Events that give no key, then nothing: the read waits once; the key
  // typed meanwhile is the answer.
  device.events = {InputEvent::of_nothing(), InputEvent::of_mouse({1, 1, true, false}),
                   InputEvent::of_focus()};
  wait.on_wait = [&] { device.keys({'x'}); };
  EXPECT_EQ(keyboard.read_key(true), 'x');
  EXPECT_EQ(wait.waits, 1);
  EXPECT_EQ(clock.sleeps, 0);
  // A read without wait never waits.
  EXPECT_EQ(keyboard.read_key(false), keys::none);
  EXPECT_EQ(wait.waits, 1);

  // Keys queued behind an event entry by earlier turns are answers without
  // a wait.
  device.events = {InputEvent::of_focus(), InputEvent::of_key('y')};
  EXPECT_EQ(keyboard.poll_all(), keys::none);
  EXPECT_EQ(keyboard.read_key(true), 'y');
  EXPECT_EQ(wait.waits, 1);

  // Ctrl+Break raised while the read waits: the next turn hands it out.
  wait.on_wait = [&] { flag.raise(); };
  EXPECT_EQ(keyboard.read_key_or_mouse(true), InputEvent::of_key(keys::ctrl_break));
  EXPECT_EQ(wait.waits, 2);

  // The end requested while it waits: no key, and no further wait.
  wait.on_wait = [&] { end.request(); };
  EXPECT_EQ(keyboard.read_key(true), keys::none);
  EXPECT_EQ(wait.waits, 3);
  EXPECT_EQ(clock.sleeps, 0);
}

TEST(KeyboardWaitTest, WaitIsOverOnceABreakIsRaisedOrTheEndIsRequested) {
  FakeInputDevice device;
  FakeClock clock;
  BreakFlag flag;
  EndRequest end;
  Keyboard keyboard{device, clock, flag, end};
  EXPECT_FALSE(keyboard.wait_is_over());
  flag.raise();
  EXPECT_TRUE(keyboard.wait_is_over());
  EXPECT_TRUE(flag.raised());  // looked at, not taken
  EXPECT_EQ(keyboard.take_break(), keys::ctrl_break);
  EXPECT_FALSE(keyboard.wait_is_over());
  end.request();
  EXPECT_TRUE(keyboard.wait_is_over());
}

TEST_F(KeyboardTest, MouseEntriesAreResultsForTheErrorBox) {
  const InputEvent click = InputEvent::of_mouse({2, 3, true, false});
  device.events = {InputEvent::of_focus(), click};
  EXPECT_EQ(keyboard.read_key_or_mouse(true), click);
}

TEST_F(KeyboardTest, InterruptionKeysAreNeverQueued) {
  device.keys({'a', keys::alt_c});
  EXPECT_EQ(handled(keyboard.poll()), keys::none);
  EXPECT_EQ(handled(keyboard.poll()), keys::alt_c);
  EXPECT_EQ(interruptions, 1);
  EXPECT_EQ(keyboard.queue().size(), 1u);
  // Once the end is requested, read key gives 0 at once without reading.
  device.keys({'b'});
  const int reads = device.reads;
  EXPECT_EQ(keyboard.read_key(true), keys::none);
  EXPECT_EQ(keyboard.read_key(false), keys::none);
  EXPECT_EQ(device.reads, reads);
}

TEST_F(KeyboardTest, BreakFlagComesBeforeWaitingEventsAndCountsOnce) {
  device.keys({'a', 'b'});
  flag.raise();
  flag.raise();
  EXPECT_EQ(handled(keyboard.read_key(true)), keys::ctrl_break);
  EXPECT_EQ(keyboard.read_key(true), keys::none);
  EXPECT_EQ(interruptions, 1);
  EXPECT_EQ(device.events.size(), 2u);
  EXPECT_FALSE(flag.take());
}

TEST_F(KeyboardTest, InterruptionStillActsWithAFullQueue) {
  for (int i = 0; i < 60; ++i) device.keys({'1'});
  device.keys({keys::alt_c});
  handled(keyboard.poll_all());
  EXPECT_EQ(keyboard.queue().size(), TypeAheadQueue::capacity);
  EXPECT_EQ(interruptions, 1);
}

TEST_F(KeyboardTest, PollAllHandlesEveryWaitingEventAndPollOnlyOne) {
  device.events = {InputEvent::of_nothing(), InputEvent::of_key('a'), InputEvent::of_focus(),
                   InputEvent::of_key('b')};
  keyboard.poll();
  EXPECT_EQ(device.events.size(), 3u);
  keyboard.poll_all();
  EXPECT_TRUE(device.events.empty());
  EXPECT_EQ(keyboard.read_key(false), 'a');
  EXPECT_EQ(keyboard.read_key(false), keys::none);  // the focus entry is dropped
  EXPECT_EQ(keyboard.read_key(false), 'b');
}

TEST_F(KeyboardTest, AWaitReturnsOnceTheEndIsRequested) {
  clock.on_sleep = [this] {
    if (clock.sleeps == 5) end.request();
  };
  EXPECT_EQ(keyboard.read_key(true), keys::none);
  EXPECT_EQ(clock.sleeps, 5);
}

TEST_F(KeyboardTest, KeysTypedBeforeAreReadInOrder) {
  device.text("12");
  keyboard.poll();
  device.text("3");
  EXPECT_EQ(keyboard.read_key(true), '1');
  EXPECT_EQ(keyboard.read_key(true), '2');
  EXPECT_EQ(keyboard.read_key(true), '3');
}

TEST(ControlEvents, BreakIsTheBreakKeyEndingEventsEndAfterTheRecordsOthersAreLeft) {
  struct Case {
    unsigned long event;
    bool handled;
    bool hold;
    bool break_key;
    bool outside_end;
  };
  for (const Case c : {Case{control_event::ctrl_break, true, false, true, false},
                       Case{control_event::ctrl_c, true, false, false, true},
                       Case{control_event::close, true, true, false, true},
                       Case{control_event::logoff, true, true, false, true},
                       Case{control_event::shutdown, true, true, false, true},
                       Case{3, false, false, false, false}, Case{4, false, false, false, false}}) {
    BreakFlag flag;
    OutsideEnd outside;
    const ControlAnswer answer = handle_control_event(c.event, flag, outside);
    EXPECT_EQ(answer.handled, c.handled) << c.event;
    EXPECT_EQ(answer.hold_until_ended, c.hold) << c.event;
    EXPECT_EQ(flag.take(), c.break_key) << c.event;
    EXPECT_EQ(outside.raised(), c.outside_end) << c.event;
    EXPECT_EQ(outside.signal_number(), 0) << c.event;

    // Once the end sequence has run, the platform's own handling takes over.
    outside.mark_ended();
    const ControlAnswer after = handle_control_event(c.event, flag, outside);
    EXPECT_FALSE(after.handled) << c.event;
    EXPECT_FALSE(after.hold_until_ended) << c.event;
    EXPECT_FALSE(flag.take()) << c.event;
  }
}

TEST(OutsideEnd, TheFirstCauseCountsAndRequestsTheEnd) {
  OutsideEnd outside;
  const EndRequest end(outside);
  EXPECT_FALSE(end.requested());
  EXPECT_TRUE(outside.raise_signal(15));
  EXPECT_FALSE(outside.raise_signal(1));
  EXPECT_FALSE(outside.raise_event());
  EXPECT_EQ(outside.signal_number(), 15);
  EXPECT_TRUE(end.requested());
}

}  // namespace
}  // namespace console
