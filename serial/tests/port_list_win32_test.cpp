// Present ports on Windows, from the registry alone: the test writes the
// system's list of serial devices and a device's key as Windows keeps them
// for a plugged-in adapter, for the linked pair of COM ports of
// scripts/wine-run (CREA_TEST_PORT, CREA_TEST_PEER_PORT), and removes them
// afterwards.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "serial/port_list.hpp"

namespace serial {
namespace {

const wchar_t* const kSerialComm = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";
const wchar_t* const kDevice =
    L"SYSTEM\\CurrentControlSet\\Enum\\FTDIBUS\\VID_0403+PID_6001+CREATEST\\0000";

// Creates the key if it is missing and opens it otherwise, below HKEY_LOCAL_MACHINE. The size
// handed to the registry is in bytes and includes the closing null: "COM3" takes (4 + 1) * 2 = 10.
bool set_text(const std::wstring& key_path, const std::wstring& name, const std::wstring& value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key_path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const LONG status =
      RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

// Writes the entries when it is built and removes them when it goes, so it must live until the
// list has been read. The writes stop at the first that fails; the destructor still runs then and
// clears what had been written.
class RegisteredPorts {
 public:
  RegisteredPorts(const std::string& port, const std::string& peer)
      : port_(L"COM" + std::wstring(port.begin(), port.end())),
        peer_(L"COM" + std::wstring(peer.begin(), peer.end())) {
    ok_ = set_text(kSerialComm, L"\\Device\\CreaTest0", port_) &&
          set_text(kSerialComm, L"\\Device\\CreaTest1", peer_) &&
          set_text(kDevice, L"FriendlyName", L"USB Serial Port (" + port_ + L")") &&
          set_text(kDevice, L"Mfg", L"@oem3.inf,%ftdi%;FTDI") &&
          set_text(std::wstring(kDevice) + L"\\Device Parameters", L"PortName", port_);
  }
  ~RegisteredPorts() {
    HKEY list = nullptr;
    // Only the two values are deleted here: the key itself is the system's and may list other
    // ports.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSerialComm, 0, KEY_SET_VALUE, &list) == ERROR_SUCCESS) {
      RegDeleteValueW(list, L"\\Device\\CreaTest0");
      RegDeleteValueW(list, L"\\Device\\CreaTest1");
      RegCloseKey(list);
    }
    // Deletes the made-up device with everything below it, "0000" and "Device Parameters"
    // included.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE,
                   L"SYSTEM\\CurrentControlSet\\Enum\\FTDIBUS\\VID_0403+PID_6001+CREATEST");
  }
  bool ok() const { return ok_; }

 private:
  std::wstring port_;
  std::wstring peer_;
  bool ok_ = false;
};

TEST(PresentPorts, TheRegisteredPortsAreListedWithTheNamesWindowsGivesThem) {
  const char* port = std::getenv("CREA_TEST_PORT");
  const char* peer = std::getenv("CREA_TEST_PEER_PORT");
  if (port == nullptr || peer == nullptr) GTEST_SKIP() << "no linked COM ports (scripts/wine-run)";
  const RegisteredPorts registered(port, peer);
  if (!registered.ok()) GTEST_SKIP() << "the registry cannot be written here";
  const std::vector<PresentPort> ports = present_ports();
  // The loop runs over the two pointers themselves, which is why number == port below may compare
  // addresses. Only the first port has a device key, so the peer is listed with an empty adapter
  // text. Of the Mfg value "@oem3.inf,%ftdi%;FTDI" only the part after the semicolon is shown.
  for (const char* number : {port, peer}) {
    const auto found = std::find_if(ports.begin(), ports.end(), [&](const PresentPort& p) {
      return p.number == std::atoi(number);
    });
    ASSERT_NE(found, ports.end()) << number;
    EXPECT_EQ(found->device, "COM" + std::string(number));
    EXPECT_TRUE(found->links.empty());
    EXPECT_FALSE(found->in_use);
    EXPECT_EQ(adapter_text(*found),
              number == port ? "FTDI USB Serial Port (COM" + std::string(port) + ")" : "");
  }
  EXPECT_TRUE(std::is_sorted(
      ports.begin(), ports.end(),
      [](const PresentPort& a, const PresentPort& b) { return a.number < b.number; }));
}

}  // namespace
}  // namespace serial
