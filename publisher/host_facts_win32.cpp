#include <windows.h>

#include "publisher/host_facts.hpp"

namespace publisher {

std::string host_name() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof name;
  if (!GetComputerNameA(name, &size)) return {};
  return std::string(name, size);
}

// The Windows program's client library is built without OpenSSL, which
// the package archive does not offer for mingw-w64.
bool tls_available() { return false; }

}  // namespace publisher
