// The publisher's wait on Windows: Winsock started by the wait itself, and
// every new connection's socket registered for its network events, also
// one that gets the number of the socket closed just before (Winsock hands
// numbers out again at once) after a forget() told no number.

#include <gtest/gtest.h>
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>

#include "publisher/network_wait.hpp"

namespace publisher {
namespace {

using Clock = std::chrono::steady_clock;

// The events seen until `wanted` is among them or ten seconds went by.
unsigned wait_for(NetworkWait& wait, SOCKET socket, unsigned wanted) {
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
  unsigned seen = NetworkWait::none;
  while (!(seen & wanted) && Clock::now() < deadline) {
    seen |= wait.wait(static_cast<std::intptr_t>(socket), false, true, 1000);
  }
  return seen;
}

TEST(NetworkWaitWin32, EveryNewSocketIsRegisteredWhateverItsNumber) {
  // First of all: the wait's own Winsock calls must not need anybody else's start.
  const auto wait = make_network_wait();
  wait->wake();
  EXPECT_EQ(wait->wait(NetworkWait::kNoSocket, false, true, 10000), NetworkWait::woken);

  WSADATA data{};
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_NE(listener, INVALID_SOCKET);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  int size = sizeof address;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
  ASSERT_EQ(::listen(listener, 4), 0);

  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    const SOCKET client = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_NE(client, INVALID_SOCKET);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const SOCKET server = ::accept(listener, nullptr, nullptr);
    ASSERT_NE(server, INVALID_SOCKET);
    ASSERT_EQ(::send(server, "x", 1, 0), 1);
    EXPECT_TRUE(wait_for(*wait, client, NetworkWait::readable) & NetworkWait::readable);
    ::closesocket(server);
    ::closesocket(client);
    // The client library had closed its socket already and answers none.
    wait->forget(NetworkWait::kNoSocket);
  }
  ::closesocket(listener);
  WSACleanup();
}

}  // namespace
}  // namespace publisher
