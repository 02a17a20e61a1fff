// The present ports, found without opening any device: an open raises DTR,
// which resets boards that reboot on it, and a port may be another
// program's. A port counts when its device node is a character device that
// can be a serial port; on-board ports (/dev/ttyS*) only when sysfs says a
// UART is behind them. Sysfs also gives what a USB adapter says of itself,
// and the locks and other processes' descriptors tell a port in use.

#include "serial/port_list_posix.hpp"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <optional>

#include "serial/device_path.hpp"
#include "serial/port_holders_posix.hpp"
#include "serial/port_table.hpp"
#include "serial/tty_facts_posix.hpp"

namespace serial {
namespace {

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
    if (const auto device = posix::resolved(link)) links.emplace(*device, link);
  }
  return links;
}

bool on_board(const std::string& path) { return path.rfind("/dev/ttyS", 0) == 0; }

struct Candidate {
  PresentPort port;
  posix::NodeId node;
};

std::vector<Candidate> candidates(const posix::SystemPlaces& places) {
  const auto links = links_by_device(places.by_id);
  std::vector<Candidate> found;
  for (std::int32_t number = kFirstPort; number <= kLastPort; ++number) {
    const auto path = device_path(number);
    if (!path) continue;
    struct stat st {};
    if (::stat(path->c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) continue;
    if (posix::never_a_port(st.st_rdev)) continue;
    const posix::TtyFacts facts = posix::tty_facts(places.sys, st.st_rdev);
    // Without sysfs nothing says whether a UART is behind an on-board port.
    if (facts.no_uart || (!facts.in_sysfs && on_board(*path))) continue;
    Candidate candidate;
    candidate.port.number = number;
    candidate.port.device = *path;
    candidate.port.maker = facts.maker;
    candidate.port.product = facts.product;
    candidate.port.serial_number = facts.serial_number;
    const std::string node_path = posix::resolved(*path).value_or(*path);
    const auto [first, last] = links.equal_range(node_path);
    for (auto link = first; link != last; ++link) candidate.port.links.push_back(link->second);
    candidate.node = posix::NodeId{st.st_dev, st.st_ino, node_path};
    found.push_back(std::move(candidate));
  }
  return found;
}

}  // namespace

std::vector<PresentPort> posix::plugged_ports(const SystemPlaces& places) {
  std::vector<PresentPort> ports;
  for (Candidate& candidate : candidates(places)) ports.push_back(std::move(candidate.port));
  return ports;
}

std::vector<PresentPort> posix::present_ports(const SystemPlaces& places) {
  std::vector<Candidate> found = candidates(places);
  std::vector<PresentPort> ports;
  if (found.empty()) return ports;
  const PortHolders holders(places.proc);
  for (Candidate& candidate : found) {
    candidate.port.in_use = holders.holds(candidate.node);
    ports.push_back(std::move(candidate.port));
  }
  return ports;
}

std::vector<PresentPort> present_ports() { return posix::present_ports(posix::SystemPlaces{}); }
std::vector<PresentPort> plugged_ports() { return posix::plugged_ports(posix::SystemPlaces{}); }

}  // namespace serial
