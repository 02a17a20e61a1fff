// The publisher's wait on POSIX: a wake-up ends the wait, however many came
// (one read empties the pipe, so no wake-up is seen twice and none is
// lost), and a socket with bytes to read is told.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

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
