// The number of a bound path on POSIX: the path is followed through its
// links (a by-id name is a link to ../../ttyUSB0) to the device it leads to.
#include <limits.h>
#include <stdlib.h>

#include "serial/device_path.hpp"
#include "serial/port_bindings.hpp"

namespace serial {

std::int32_t bind_device_path(PortBindings& bindings, std::string path) {
  std::int32_t port = kFirstUnnamedPort;
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) != nullptr) {
    port = standard_port_of(resolved).value_or(kFirstUnnamedPort);
  }
  bindings.bind(port, std::move(path));
  return port;
}

}  // namespace serial
