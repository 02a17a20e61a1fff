#pragma once
// The report's few calls to the file system, behind one narrow interface
// with a back end per platform (names are UTF-8, which Windows takes as
// UTF-16): the log is opened for reading only when it
// is a regular file (a FIFO or a device would hang the report or never
// end), and a file's identity tells whether two names are one file, so that
// the page is never written over the log.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "errors/result.hpp"

namespace report {

// Which file a name leads to (links followed): equal identities, same file.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct OpenedLog {
  std::FILE* file = nullptr;  // read it, then fclose it
  FileIdentity identity;
  std::uint64_t size = 0;
};

// The log open for reading, or why not, the path named: a name that leads
// nowhere (errors::is_missing), one that leads to no regular file
// (not_regular_file), or the system's failure.
errors::Result<OpenedLog> open_log(const std::string& path);

// The failure of a name that leads to a folder, a FIFO or a device.
inline errors::SystemError not_regular_file(std::string path) {
  return errors::SystemError{std::move(path), 0, "non è un file normale"};
}

// The identity of the file the name leads to; none when there is none.
std::optional<FileIdentity> identity_of(const std::string& path);

// A new file for writing, in binary, in place of any of that name; none
// when it cannot be made (last_system_error() says why).
std::FILE* open_for_writing(const std::string& path);

// Removes the file, if there is one; nothing is said when it cannot.
void remove_file(const std::string& path);

// Gives `to` the file named `from`, in place of any file of that name, in
// one step (on one file system). On Windows a file another program holds
// open is tried again for about 200 ms, and one still held reads as in use
// by another program.
errors::Result<void> replace_file(const std::string& from, const std::string& to);

// The system's code for the last call of the C library that failed here
// (fopen, fwrite, fflush, fclose, fread): errno on POSIX, on Windows the
// code of the system call under it.
std::uint32_t last_system_error();

}  // namespace report
