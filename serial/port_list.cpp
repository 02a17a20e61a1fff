/*
 * Builds the operator's text for a list of ports, one line each in the order given. port_list_text
 * goes through the ports twice, first to measure the three aligned columns and then to write them
 * padded, with links and the in-use mark after them unaligned.
 */
#include "serial/port_list.hpp"

#include <algorithm>
#include <array>

namespace serial {

// A separator is added only after earlier text, so a serial number alone starts the result without
// a comma.
std::string adapter_text(const PresentPort& port) {
  std::string text = port.maker;
  if (!port.product.empty()) {
    if (!text.empty()) text += ' ';
    text += port.product;
  }
  if (!port.serial_number.empty()) {
    if (!text.empty()) text += ", ";
    text += "numero di serie " + port.serial_number;
  }
  return text;
}

std::string port_list_text(const std::vector<PresentPort>& ports) {
  if (ports.empty()) return "Nessuna porta seriale presente\n";
  constexpr std::size_t kAligned = 3;  // the COM name, the device, the adapter
  const auto aligned_columns = [](const PresentPort& port) {
    const std::string com_name = "COM" + std::to_string(port.number);
    // On Windows the device is the COM name itself: no column repeats it.
    return std::array<std::string, kAligned>{
        com_name, port.device == com_name ? std::string() : port.device, adapter_text(port)};
  };
  std::array<std::size_t, kAligned> widths{};
  for (const PresentPort& port : ports) {
    const auto columns = aligned_columns(port);
    for (std::size_t i = 0; i < kAligned; ++i) widths[i] = std::max(widths[i], columns[i].size());
  }
  std::string text;
  for (const PresentPort& port : ports) {
    std::vector<std::string> columns;
    std::vector<std::size_t> column_widths;
    const auto aligned = aligned_columns(port);
    for (std::size_t i = 0; i < kAligned; ++i) {
      // Text and width are skipped together, because the two vectors are read by the same index
      // below.
      if (widths[i] == 0) continue;  // no port has this column
      columns.push_back(aligned[i]);
      column_widths.push_back(widths[i]);
    }
    for (const std::string& link : port.links) {
      columns.push_back(link);
      column_widths.push_back(0);
    }
    if (port.in_use) {
      columns.push_back("(in uso)");
      column_widths.push_back(0);
    }
    // The columns that follow the last one with text need no padding.
    while (columns.size() > 1 && columns.back().empty()) {
      columns.pop_back();
      column_widths.pop_back();
    }
    std::string line;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      line += columns[i];
      if (i + 1 < columns.size()) {
        // Pads to the column's width plus two spaces: "COM3" in a width of 5 gets three. The min
        // keeps the unsigned subtraction from wrapping for links, whose width is 0, so they get
        // just the two.
        line +=
            std::string(column_widths[i] - std::min(column_widths[i], columns[i].size()) + 2, ' ');
      }
    }
    text += line + "\n";
  }
  return text;
}

}  // namespace serial
