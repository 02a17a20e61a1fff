// On Windows a present port is a COM<n> that the system names now. The DOS
// device names (QueryDosDeviceW) hold the COM names of plugged-in adapters
// and of virtual ports; those ports are listed without being opened. A name
// that is missing there can still open (Wine knows only the COM links that
// its prefix had when it started), so every other number gets a probe: an
// exclusive open that is closed at once; refused as in use (access denied),
// the port is there but held by another program.

#include <windows.h>

#include <array>
#include <string>

#include "serial/device_win32.hpp"
#include "serial/port_list.hpp"
#include "serial/port_table.hpp"

namespace serial {
namespace {

enum class Probe { absent, present, in_use };

bool named_by_the_system(std::int32_t port) {
  std::array<wchar_t, 1024> target{};
  const std::wstring name = L"COM" + std::to_wstring(port);
  return QueryDosDeviceW(name.c_str(), target.data(), static_cast<DWORD>(target.size())) != 0 ||
         GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

Probe probe(std::int32_t port) {
  if (named_by_the_system(port)) return Probe::present;
  const win32::OpenRequest request = win32::open_request(port);
  const HANDLE handle = CreateFileW(request.name.c_str(), request.access, request.share_mode,
                                    nullptr, request.creation, request.flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return GetLastError() == ERROR_ACCESS_DENIED ? Probe::in_use : Probe::absent;
  }
  CloseHandle(handle);
  return Probe::present;
}

}  // namespace

std::vector<PresentPort> present_ports() {
  std::vector<PresentPort> present;
  for (std::int32_t port = kFirstPort; port <= kLastPort; ++port) {
    const Probe found = probe(port);
    if (found == Probe::absent) continue;
    present.push_back(PresentPort{port, "COM" + std::to_string(port), {}, found == Probe::in_use});
  }
  return present;
}

std::vector<PresentPort> plugged_ports() {
  std::vector<PresentPort> plugged;
  for (std::int32_t port = kFirstPort; port <= kLastPort; ++port) {
    if (named_by_the_system(port)) {
      plugged.push_back(PresentPort{port, "COM" + std::to_string(port), {}, false});
    }
  }
  return plugged;
}

}  // namespace serial
