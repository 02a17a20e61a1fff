/*
 * Checks the queue's order, its limit of 49 entries and the merging of mouse movements, through
 * push, pop and size alone.
 */
#include "console/keyboard/type_ahead.hpp"

#include <gtest/gtest.h>

namespace console {
namespace {

InputEvent move_to(int row, int col) { return InputEvent::of_mouse({row, col, false, true}); }

TEST(TypeAheadQueue, HoldsFortyNineEntriesFirstInFirstOut) {
  TypeAheadQueue queue;
  for (int i = 1; i <= 49; ++i) EXPECT_TRUE(queue.push(InputEvent::of_key(i)));
  EXPECT_FALSE(queue.push(InputEvent::of_key(50)));
  EXPECT_EQ(queue.size(), 49u);
  for (int i = 1; i <= 49; ++i) EXPECT_EQ(queue.pop(), InputEvent::of_key(i));
  EXPECT_FALSE(queue.pop().has_value());
  // The ring goes on working past its end.
  for (int round = 0; round < 3; ++round) {
    // Head and tail both stand at 49 here. The first round wraps and leaves them at 29, the second
    // wraps again to 9, and the third ends at 39.
    for (int i = 0; i < 30; ++i) queue.push(InputEvent::of_key(100 + i));
    for (int i = 0; i < 30; ++i) EXPECT_EQ(queue.pop(), InputEvent::of_key(100 + i));
  }
}

TEST(TypeAheadQueue, MouseMovementReplacesANewestMovement) {
  TypeAheadQueue queue;
  queue.push(move_to(1, 1));
  queue.push(move_to(2, 2));
  EXPECT_EQ(queue.size(), 1u);
  queue.push(InputEvent::of_key('a'));
  queue.push(move_to(3, 3));  // the newest is a key: queued behind it
  queue.push(move_to(4, 4));
  EXPECT_EQ(queue.pop(), move_to(2, 2));
  EXPECT_EQ(queue.pop(), InputEvent::of_key('a'));
  EXPECT_EQ(queue.pop(), move_to(4, 4));
  EXPECT_TRUE(queue.empty());
}

TEST(TypeAheadQueue, MovementStillCoalescesWhenFull) {
  TypeAheadQueue queue;
  for (int i = 0; i < 48; ++i) queue.push(InputEvent::of_key('k'));
  // This movement takes the 49th and last place. The next one overwrites it and needs no room, but
  // the click after that is no movement, so it needs a slot and is dropped.
  queue.push(move_to(1, 1));
  EXPECT_TRUE(queue.push(move_to(5, 5)));
  EXPECT_FALSE(queue.push(InputEvent::of_mouse({5, 5, true, false})));
  for (int i = 0; i < 48; ++i) queue.pop();
  EXPECT_EQ(queue.pop(), move_to(5, 5));
}

}  // namespace
}  // namespace console
