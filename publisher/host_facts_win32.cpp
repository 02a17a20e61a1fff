#include <windows.h>

#include "publisher/host_facts.hpp"

namespace publisher {

// The DNS host name, as the Linux program's gethostname gives it: the
// NetBIOS name is upper case and cut to 15 characters, so two stations
// named alike past that would share one client id and one topic.
std::string host_name() {
  wchar_t name[256] = {};
  DWORD size = static_cast<DWORD>(sizeof name / sizeof name[0]);
  if (!GetComputerNameExW(ComputerNameDnsHostname, name, &size) || size == 0) return {};
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, name, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string out(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, name, static_cast<int>(size), out.data(), bytes, nullptr,
                      nullptr);
  return out;
}

// The Windows program's client library is built without OpenSSL, which
// the package archive does not offer for mingw-w64.
bool tls_available() { return false; }

}  // namespace publisher
