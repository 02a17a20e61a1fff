// The publisher's wait on POSIX: a wake-up ends the wait, however many came
// (one read empties the counter, so no wake-up is seen twice and none is
// lost), and a socket with bytes to read is told.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "publisher/network_wait.hpp"

namespace publisher {
namespace {

constexpr std::uint32_t kDeadlineMs = 10000;

TEST(NetworkWaitPosix, ABurstOfWakeUpsIsOneAndTheNextIsNotLost) {
  const auto wait = make_network_wait();
  for (int i = 0; i < 10000; ++i) wait->wake();  // more than a pipe holds
  EXPECT_EQ(wait->wait(NetworkWait::kNoSocket, false, true, kDeadlineMs), NetworkWait::woken);
  EXPECT_EQ(wait->wait(NetworkWait::kNoSocket, false, true, 0), NetworkWait::none);
  // Not wakeable: the wake-up waits for the next wait that is.
  wait->wake();
  EXPECT_EQ(wait->wait(NetworkWait::kNoSocket, false, false, 0), NetworkWait::none);
  EXPECT_EQ(wait->wait(NetworkWait::kNoSocket, false, true, kDeadlineMs), NetworkWait::woken);
  // From another thread, while the wait runs.
  std::thread waker([&wait] { wait->wake(); });
  EXPECT_EQ(wait->wait(NetworkWait::kNoSocket, false, true, kDeadlineMs), NetworkWait::woken);
  waker.join();
}

// The waker writes to the counter only while a wait is running: a wake-up
// given at any moment around the start and the end of a wait (before the
// wait marks itself waiting, between that and its sleep, as it ends, during
// a wait that is not wakeable) must still end a wakeable wait. Each round
// gives one wake-up after a random spin; a wake-up lost, or seen only as
// the wait times out, fails the round.
TEST(NetworkWaitPosix, NoWakeUpIsLostWhateverItsMomentAgainstTheWait) {
  const auto wait = make_network_wait();
  constexpr int kRounds = 3000;
  std::atomic<int> given{0};
  std::atomic<int> seen{0};
  std::atomic<bool> failed{false};
  std::thread waker([&] {
    std::minstd_rand random(31);
    for (int round = 1; round <= kRounds && !failed; ++round) {
      while (seen.load() != round - 1 && !failed) std::this_thread::yield();
      const auto spin = std::chrono::nanoseconds(random() % 40000);
      const auto until = std::chrono::steady_clock::now() + spin;
      while (std::chrono::steady_clock::now() < until) {
      }
      wait->wake();
      given.store(round);
    }
  });
  int lost_at = 0;
  for (int round = 1; round <= kRounds && lost_at == 0; ++round) {
    // Every third round starts with a wait the wake-up does not end.
    if (round % 3 == 0) {
      EXPECT_EQ(wait->wait(NetworkWait::kNoSocket, false, false, 0) & NetworkWait::woken, 0u);
    }
    // A wait that ran to its time out was not ended by the wake-up, even
    // if it tells of it as it ends.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs / 2);
    unsigned events = NetworkWait::none;
    while ((events & NetworkWait::woken) == 0 && std::chrono::steady_clock::now() < deadline) {
      events = wait->wait(NetworkWait::kNoSocket, false, true, kDeadlineMs);
    }
    if ((events & NetworkWait::woken) == 0 || std::chrono::steady_clock::now() >= deadline) {
      lost_at = round;
    }
    seen.store(round);
  }
  failed = lost_at != 0;
  waker.join();
  EXPECT_EQ(lost_at, 0) << "the wake-up of this round never ended a wait";
  // Each wake-up ended exactly one wait: none is left over for the next.
  EXPECT_EQ(wait->wait(NetworkWait::kNoSocket, false, true, 0), NetworkWait::none);
}

TEST(NetworkWaitPosix, ASocketWithBytesIsReadable) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const auto wait = make_network_wait();
  EXPECT_EQ(wait->wait(pair[0], true, true, kDeadlineMs), NetworkWait::writable);
  ASSERT_EQ(::write(pair[1], "x", 1), 1);
  EXPECT_EQ(wait->wait(pair[0], false, true, kDeadlineMs), NetworkWait::readable);
  ::close(pair[0]);
  ::close(pair[1]);
}

}  // namespace
}  // namespace publisher
