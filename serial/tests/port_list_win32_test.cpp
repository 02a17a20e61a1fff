// Present ports on Windows: under Wine the test's linked pair of COM ports
// (CREA_TEST_PORT, CREA_TEST_PEER_PORT of scripts/wine-run) must be among them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "serial/port_list.hpp"

namespace serial {
namespace {

TEST(PresentPorts, TheLinkedTestPortsAreListedByTheirComNames) {
  const char* port = std::getenv("CREA_TEST_PORT");
  const char* peer = std::getenv("CREA_TEST_PEER_PORT");
  if (port == nullptr || peer == nullptr) GTEST_SKIP() << "no linked COM ports (scripts/wine-run)";
  const std::vector<PresentPort> ports = present_ports();
  for (const char* number : {port, peer}) {
    const auto found = std::find_if(ports.begin(), ports.end(), [&](const PresentPort& p) {
      return p.number == std::atoi(number);
    });
    ASSERT_NE(found, ports.end()) << number;
    EXPECT_EQ(found->device, "COM" + std::string(number));
    EXPECT_TRUE(found->links.empty());
  }
  EXPECT_TRUE(std::is_sorted(
      ports.begin(), ports.end(),
      [](const PresentPort& a, const PresentPort& b) { return a.number < b.number; }));
}

}  // namespace
}  // namespace serial
