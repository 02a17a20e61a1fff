// Sysfs links each character device's number to its place among the
// devices (<sys>/dev/char/MAJOR:MINOR); a serial core port there has a
// "type" (0: no UART answered), and the terminal of a USB adapter sits a few
// folders below the USB device, whose manufacturer, product and serial are
// files of its own folder.

#include "serial/tty_facts_posix.hpp"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <optional>

namespace serial::posix {
namespace {

// Folders from the terminal up to its USB device: ttyUSB0 -> port folder ->
// interface -> device, with room for a hub's nesting seen in a few drivers.
constexpr int kFoldersUp = 6;

// The first line of a small attribute file, without its line end.
std::optional<std::string> attribute(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  if (!file || !std::getline(file, line)) return std::nullopt;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) {
    line.pop_back();
  }
  return line;
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

void read_usb_identity(const std::string& device_folder, TtyFacts& facts) {
  std::string folder = device_folder;
  for (int up = 0; up < kFoldersUp && folder.size() > 1; ++up) {
    if (exists(folder + "/idVendor")) {
      facts.maker = attribute(folder + "/manufacturer").value_or("");
      facts.product = attribute(folder + "/product").value_or("");
      facts.serial_number = attribute(folder + "/serial").value_or("");
      return;
    }
    folder = folder.substr(0, folder.find_last_of('/'));
  }
}

}  // namespace

TtyFacts tty_facts(const std::string& sys_root, dev_t device) {
  TtyFacts facts;
  const std::string entry =
      sys_root + "/dev/char/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
  const auto tty_folder = resolved(entry);
  if (!tty_folder) return facts;
  facts.in_sysfs = true;
  if (const auto type = attribute(*tty_folder + "/type")) facts.no_uart = *type == "0";
  if (const auto device_folder = resolved(*tty_folder + "/device")) {
    read_usb_identity(*device_folder, facts);
  }
  return facts;
}

bool never_a_port(dev_t device) {
  const unsigned number = major(device);
  if (number == 5) return true;                        // /dev/tty, /dev/console, /dev/ptmx
  if (number == 4 && minor(device) < 64) return true;  // /dev/tty0..63, the virtual consoles
  if (number == 2) return true;                        // BSD pty masters
  return number >= 128 && number <= 135;               // Unix98 pty masters
}

std::optional<std::string> resolved(const std::string& path) {
  char buffer[PATH_MAX];
  if (realpath(path.c_str(), buffer) == nullptr) return std::nullopt;
  return std::string(buffer);
}

}  // namespace serial::posix
