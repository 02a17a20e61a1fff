/*
 * Takes one snapshot of the system's lock list and of other processes' open descriptors, then
 * answers from it whether a device node is held. The PortHolders constructor does all the reading
 * under proc_root; holds only searches what was stored, so a later change shows only in a new
 * object. Locks are matched by file system and inode, descriptors by path, and either match is
 * enough. What cannot be read adds nothing and raises no error.
 */
#include "serial/port_holders_posix.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>

namespace serial::posix {
namespace {

// The empty text is refused explicitly, because all_of is true for an empty range.
bool all_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A file that does not open gives an empty string, in which locked finds no lock.
std::string whole_file(const std::string& path) {
  std::ifstream file(path);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// "fe:00:10953309": the file system's major and minor in hex, the inode in
// decimal.
bool same_node(std::string_view field, const NodeId& node) {
  unsigned major_number = 0;
  unsigned minor_number = 0;
  unsigned long long inode = 0;
  const char* p = field.data();
  const char* end = field.data() + field.size();
  auto r = std::from_chars(p, end, major_number, 16);
  // The test against end comes before the dereference: a string_view need not have a terminator to
  // stop at.
  if (r.ec != std::errc() || r.ptr == end || *r.ptr != ':') return false;
  r = std::from_chars(r.ptr + 1, end, minor_number, 16);
  if (r.ec != std::errc() || r.ptr == end || *r.ptr != ':') return false;
  r = std::from_chars(r.ptr + 1, end, inode, 10);
  // The inode must use up the rest of the field, so "fe:00:12x" matches no node.
  if (r.ec != std::errc() || r.ptr != end) return false;
  return major_number == major(node.file_system) && minor_number == minor(node.file_system) &&
         inode == node.inode;
}

// The targets of every descriptor of the processes under proc_root but
// this one; the folders of other users' processes are skipped unread.
std::vector<std::string> descriptor_targets(const std::string& proc_root) {
  std::vector<std::string> targets;
  const std::string own = std::to_string(::getpid());
  DIR* processes = opendir(proc_root.c_str());
  if (processes == nullptr) return targets;
  while (const dirent* process = readdir(processes)) {
    const std::string pid = process->d_name;
    if (!all_digits(pid) || pid == own) continue;
    const std::string fd_folder = proc_root + "/" + pid + "/fd";
    DIR* descriptors = opendir(fd_folder.c_str());
    if (descriptors == nullptr) continue;  // gone meanwhile, or not ours to read
    const int folder_fd = dirfd(descriptors);
    while (const dirent* descriptor = readdir(descriptors)) {
      if (!all_digits(descriptor->d_name)) continue;
      char target[4096];
      const ssize_t length = readlinkat(folder_fd, descriptor->d_name, target, sizeof target);
      // readlinkat adds no terminator and cuts a long target silently, so a length that fills the
      // buffer is dropped as possibly cut. The leading slash leaves out targets such as
      // "socket:[123]" and "pipe:[123]".
      if (length > 0 && static_cast<std::size_t>(length) < sizeof target && target[0] == '/') {
        targets.emplace_back(target, static_cast<std::size_t>(length));
      }
    }
    closedir(descriptors);
  }
  closedir(processes);
  // The binary search in holds needs this order.
  std::sort(targets.begin(), targets.end());
  return targets;
}

}  // namespace

bool locked(std::string_view locks, const NodeId& node) {
  std::istringstream lines{std::string(locks)};
  std::string line;
  while (std::getline(lines, line)) {
    // "1: FLOCK  ADVISORY  WRITE 10416 fe:00:10953309 0 EOF"
    std::istringstream fields(line);
    std::string number, kind, mode, access, pid, where;
    if (!(fields >> number >> kind)) continue;
    // A waiter's line has "->" before the lock kind, so this test must come before the fields are
    // read by position.
    if (kind == "->") continue;  // a waiter, not a holder
    if (!(fields >> mode >> access >> pid >> where)) continue;
    if (same_node(where, node)) return true;
  }
  return false;
}

PortHolders::PortHolders(const std::string& proc_root)
    : locks_(whole_file(proc_root + "/locks")), open_paths_(descriptor_targets(proc_root)) {}

// node.path must have its links resolved, since the descriptor targets it is compared with are the
// real paths.
bool PortHolders::holds(const NodeId& node) const {
  return locked(locks_, node) ||
         std::binary_search(open_paths_.begin(), open_paths_.end(), node.path);
}

}  // namespace serial::posix
