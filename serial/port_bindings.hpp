#pragma once
// A port number bound to a device path that the operator named, such as
// /dev/serial/by-id/usb-FTDI_...: the port opens that path on every open, so
// that after a replug it reaches the same adapter under whatever ttyUSB
// number the system gave it this time. The bindings are a value handed to
// the opener (make_system_device_opener), not a setting of the process.

#include <cstdint>
#include <map>
#include <string>

namespace serial {

// The first number that names no standard device: a path that leads to none
// of them is shown as this port.
inline constexpr std::int32_t kFirstUnnamedPort = 97;

class PortBindings {
 public:
  // From now on port opens path (a previous binding of port is replaced).
  void bind(std::int32_t port, std::string path) { paths_[port] = std::move(path); }
  // The path bound to port, or nullptr.
  const std::string* path_of(std::int32_t port) const {
    const auto found = paths_.find(port);
    return found == paths_.end() ? nullptr : &found->second;
  }
  bool empty() const { return paths_.empty(); }

 private:
  std::map<std::int32_t, std::string> paths_;
};

// Binds path to a port number and returns it: the number of the standard
// device the path leads to now (POSIX: /dev/ttyUSB0 is 33), otherwise
// kFirstUnnamedPort, also when the path leads nowhere yet. The number only
// names the port for the operator; every open follows the path anew.
std::int32_t bind_device_path(PortBindings& bindings, std::string path);

}  // namespace serial
