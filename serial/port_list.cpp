#include "serial/port_list.hpp"

#include <algorithm>

namespace serial {

std::string port_list_text(const std::vector<PresentPort>& ports) {
  if (ports.empty()) return "Nessuna porta seriale presente\n";
  const auto com_name = [](const PresentPort& port) { return "COM" + std::to_string(port.number); };
  // On Windows the device is the COM name itself: no column repeats it.
  const auto device_column = [&](const PresentPort& port) {
    return port.device == com_name(port) ? std::string() : port.device;
  };
  std::size_t com_width = 0;
  std::size_t device_width = 0;
  for (const PresentPort& port : ports) {
    com_width = std::max(com_width, com_name(port).size());
    device_width = std::max(device_width, device_column(port).size());
  }
  std::string text;
  for (const PresentPort& port : ports) {
    std::vector<std::string> columns{com_name(port)};
    if (const std::string device = device_column(port); !device.empty()) columns.push_back(device);
    columns.insert(columns.end(), port.links.begin(), port.links.end());
    if (port.in_use) columns.push_back("(in uso)");
    std::string line;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const std::size_t width = i == 0 ? com_width : i == 1 && device_width > 0 ? device_width : 0;
      line += columns[i];
      if (i + 1 < columns.size())
        line += std::string(width - std::min(width, columns[i].size()) + 2, ' ');
    }
    text += line + "\n";
  }
  return text;
}

}  // namespace serial
