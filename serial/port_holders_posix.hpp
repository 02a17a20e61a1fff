#pragma once
// Which devices other processes hold, found without opening any: the locks
// the system lists (/proc/locks: a flock or lockf of the device, as this
// program takes on every port it opens) and, where they can be read, the
// other processes' open descriptors. Included only by the POSIX back end and
// its tests.

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace serial::posix {

// A device node as stat() gives it.
struct NodeId {
  dev_t file_system = 0;  // st_dev
  ino_t inode = 0;        // st_ino
  std::string path;       // the node's own path, links resolved
};

// True when a line of /proc/locks (its whole text in `locks`) holds a lock
// on this node; lines of processes waiting for a lock ("->") do not count.
bool locked(std::string_view locks, const NodeId& node);

class PortHolders {
 public:
  // Reads <proc>/locks and, for every process but this one, the targets of
  // <proc>/PID/fd/* (readlink: nothing is opened or followed).
  explicit PortHolders(const std::string& proc_root);

  bool holds(const NodeId& node) const;

 private:
  std::string locks_;
  std::vector<std::string> open_paths_;  // sorted
};

}  // namespace serial::posix
