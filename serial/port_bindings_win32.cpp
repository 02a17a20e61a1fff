// On Windows the command line names ports by number only, so a bound path
// leads to no standard COM<n>: it is shown as the first unnamed port.
#include "serial/port_bindings.hpp"

namespace serial {

std::int32_t bind_device_path(PortBindings& bindings, std::string path) {
  bindings.bind(kFirstUnnamedPort, std::move(path));
  return kFirstUnnamedPort;
}

}  // namespace serial
