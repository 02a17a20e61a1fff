// A port counts as present when its device opens as a terminal: an existing
// /dev/ttyS<n> with no UART behind it opens on many machines but fails
// tcgetattr (EIO), and is left out. The probe opens without blocking and
// without becoming the controlling terminal, takes no lock and closes at
// once. A device another program holds exclusively (EBUSY) is listed as in use.

#include "serial/port_list_posix.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>

#include "serial/device_path.hpp"
#include "serial/port_table.hpp"

namespace serial {
namespace {

enum class Probe { absent, present, in_use };

Probe probe(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == EBUSY ? Probe::in_use : Probe::absent;
  termios settings{};
  const bool terminal = tcgetattr(fd, &settings) == 0;
  ::close(fd);
  return terminal ? Probe::present : Probe::absent;
}

std::optional<std::string> resolved(const std::string& path) {
  char buffer[PATH_MAX];
  if (realpath(path.c_str(), buffer) == nullptr) return std::nullopt;
  return std::string(buffer);
}

// The device each link of the folder leads to, and the links, sorted.
std::multimap<std::string, std::string> links_by_device(const std::string& folder) {
  std::multimap<std::string, std::string> links;
  DIR* directory = opendir(folder.c_str());
  if (directory == nullptr) return links;  // no adapter with a serial number plugged in
  std::vector<std::string> names;
  while (const dirent* entry = readdir(directory)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(directory);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string link = folder + "/" + name;
    if (const auto device = resolved(link)) links.emplace(*device, link);
  }
  return links;
}

// The port with the links that lead to its device.
PresentPort with_links(PresentPort port, const std::multimap<std::string, std::string>& links) {
  if (const auto device = resolved(port.device)) {
    const auto [first, last] = links.equal_range(*device);
    for (auto link = first; link != last; ++link) port.links.push_back(link->second);
  }
  return port;
}

}  // namespace

std::vector<PresentPort> posix::present_ports(const std::string& by_id_folder) {
  const auto links = links_by_device(by_id_folder);
  std::vector<PresentPort> present;
  for (std::int32_t port = kFirstPort; port <= kLastPort; ++port) {
    const auto path = device_path(port);
    if (!path) continue;
    const Probe found = probe(*path);
    if (found == Probe::absent) continue;
    present.push_back(with_links(PresentPort{port, *path, {}, found == Probe::in_use}, links));
  }
  return present;
}

std::vector<PresentPort> posix::plugged_ports(const std::string& by_id_folder) {
  const auto links = links_by_device(by_id_folder);
  std::vector<PresentPort> plugged;
  for (std::int32_t port = kFirstPort; port <= kLastPort; ++port) {
    const auto path = device_path(port);
    if (!path) continue;
    // The on-board ports' nodes are there whether or not anything is behind
    // them: only an open could tell, and no open is made here.
    const bool named = std::getenv(("COM" + std::to_string(port)).c_str()) != nullptr;
    if (!named && path->rfind("/dev/ttyS", 0) == 0) continue;
    struct stat st {};
    if (::stat(path->c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) continue;
    plugged.push_back(with_links(PresentPort{port, *path, {}, false}, links));
  }
  return plugged;
}

std::vector<PresentPort> present_ports() { return posix::present_ports(posix::kByIdFolder); }
std::vector<PresentPort> plugged_ports() { return posix::plugged_ports(posix::kByIdFolder); }

}  // namespace serial
