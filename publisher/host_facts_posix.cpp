/*
 * Takes the name from gethostname, empty on failure, and always reports TLS as available.
 */
#include <unistd.h>

#include "publisher/host_facts.hpp"

namespace publisher {

std::string host_name() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

bool tls_available() { return true; }

}  // namespace publisher
