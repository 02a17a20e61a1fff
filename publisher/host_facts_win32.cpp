#include <windows.h>

#include "publisher/host_facts.hpp"

namespace publisher {

// As UTF-8, the program's one encoding of names.
std::string host_name() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(name, &size) || size == 0) return {};
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, name, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) {
    WideCharToMultiByte(CP_UTF8, 0, name, static_cast<int>(size), out.data(), length, nullptr,
                        nullptr);
  }
  return out;
}

// The Windows program's client library is built without OpenSSL, which
// the package archive does not offer for mingw-w64.
bool tls_available() { return false; }

}  // namespace publisher
