// On Windows the present ports are found without opening any: the system's
// list of serial devices (HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, each value a
// device and its COM name), and the COM names among the DOS device names
// (virtual ports that are not in that list). The name and maker the system
// gives a port come from its device's key under Enum, found by the port
// name its "Device Parameters" hold. Only the registry and kernel32 are
// used: the user interface library would take the log-off and shut-down
// events away from the console's control handler. Whether a port is in use
// cannot be known without opening it, so no port is marked so.

#include <windows.h>

#include <array>
#include <map>
#include <optional>
#include <string>

#include "serial/port_list.hpp"
#include "serial/port_table.hpp"

namespace serial {
namespace {

struct SystemName {
  std::string product;  // FriendlyName
  std::string maker;    // Mfg
};

std::string narrow(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                        nullptr, nullptr);
  }
  return text;
}

class Key {
 public:
  Key(HKEY parent, const std::wstring& path) {
    if (RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  ~Key() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;

  bool ok() const { return key_ != nullptr; }
  HKEY get() const { return key_; }

  // A text value (REG_SZ), without its ending zeros.
  std::optional<std::wstring> text(const wchar_t* name) const {
    std::array<wchar_t, 512> data{};
    DWORD type = 0;
    DWORD size = static_cast<DWORD>((data.size() - 1) * sizeof(wchar_t));
    if (RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ) {
      return std::nullopt;
    }
    std::wstring value(data.data(), size / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0') value.pop_back();
    return value;
  }

  std::optional<std::wstring> subkey(DWORD index) const {
    std::array<wchar_t, 256> name{};
    DWORD length = static_cast<DWORD>(name.size());
    if (RegEnumKeyExW(key_, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      return std::nullopt;
    }
    return std::wstring(name.data(), length);
  }

 private:
  HKEY key_ = nullptr;
};

// "COM3" -> 3; 0 for any other name.
std::int32_t com_number(const std::wstring& name) {
  if (name.size() < 4 || name.size() > 6) return 0;
  if ((name[0] | 0x20) != L'c' || (name[1] | 0x20) != L'o' || (name[2] | 0x20) != L'm') return 0;
  std::int32_t number = 0;
  for (std::size_t i = 3; i < name.size(); ++i) {
    if (name[i] < L'0' || name[i] > L'9') return 0;
    number = number * 10 + (name[i] - L'0');
  }
  return number >= kFirstPort && number <= kLastPort ? number : 0;
}

// The COM names of the system's list of serial devices.
void add_serial_comm(std::map<std::int32_t, SystemName>& ports) {
  const Key list(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM");
  if (!list.ok()) return;
  for (DWORD index = 0;; ++index) {
    std::array<wchar_t, 256> name{};
    std::array<wchar_t, 64> data{};
    DWORD name_length = static_cast<DWORD>(name.size());
    DWORD type = 0;
    DWORD size = static_cast<DWORD>((data.size() - 1) * sizeof(wchar_t));
    const LONG status = RegEnumValueW(list.get(), index, name.data(), &name_length, nullptr, &type,
                                      reinterpret_cast<BYTE*>(data.data()), &size);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS || type != REG_SZ) continue;
    std::wstring com(data.data(), size / sizeof(wchar_t));
    while (!com.empty() && com.back() == L'\0') com.pop_back();
    if (const std::int32_t number = com_number(com)) ports[number];
  }
}

// The COM names the system knows now (QueryDosDeviceW: no device is opened).
void add_dos_devices(std::map<std::int32_t, SystemName>& ports) {
  for (std::int32_t port = kFirstPort; port <= kLastPort; ++port) {
    std::array<wchar_t, 1024> target{};
    const std::wstring name = L"COM" + std::to_wstring(port);
    if (QueryDosDeviceW(name.c_str(), target.data(), static_cast<DWORD>(target.size())) != 0 ||
        GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
      ports[port];
    }
  }
}

// "@oem12.inf,%ftdi%;FTDI" is a text to look up, with its English form after
// the last ';'.
std::string shown(const std::wstring& value) {
  const std::size_t semicolon = value.find_last_of(L';');
  return narrow(value[0] == L'@' && semicolon != std::wstring::npos ? value.substr(semicolon + 1)
                                                                    : value);
}

// Enum\<enumerator>\<device>\<instance>, with "Device Parameters\PortName":
// the name and the maker of each listed port.
void add_system_names(std::map<std::int32_t, SystemName>& ports) {
  const Key devices(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Enum");
  if (!devices.ok()) return;
  for (DWORD e = 0; const auto enumerator = devices.subkey(e); ++e) {
    const Key by_enumerator(devices.get(), *enumerator);
    if (!by_enumerator.ok()) continue;
    for (DWORD d = 0; const auto device = by_enumerator.subkey(d); ++d) {
      const Key by_device(by_enumerator.get(), *device);
      if (!by_device.ok()) continue;
      for (DWORD i = 0; const auto instance = by_device.subkey(i); ++i) {
        const Key parameters(by_device.get(), *instance + L"\\Device Parameters");
        if (!parameters.ok()) continue;
        const auto port_name = parameters.text(L"PortName");
        if (!port_name) continue;
        const auto found = ports.find(com_number(*port_name));
        if (found == ports.end()) continue;
        const Key entry(by_device.get(), *instance);
        if (const auto friendly = entry.text(L"FriendlyName"); friendly && !friendly->empty()) {
          found->second.product = shown(*friendly);
        }
        if (const auto maker = entry.text(L"Mfg"); maker && !maker->empty()) {
          found->second.maker = shown(*maker);
        }
      }
    }
  }
}

}  // namespace

std::vector<PresentPort> present_ports() {
  std::map<std::int32_t, SystemName> found;
  add_serial_comm(found);
  add_dos_devices(found);
  if (!found.empty()) add_system_names(found);
  std::vector<PresentPort> ports;
  for (const auto& [number, name] : found) {
    PresentPort port;
    port.number = number;
    port.device = "COM" + std::to_string(number);
    port.maker = name.maker;
    port.product = name.product;
    ports.push_back(std::move(port));
  }
  return ports;
}

std::vector<PresentPort> plugged_ports() { return present_ports(); }

}  // namespace serial
