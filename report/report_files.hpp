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

namespace report {

// Which file a name leads to (links followed): equal identities, same file.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

enum class LogOpenOutcome { opened, missing, not_regular, failed };

struct OpenedLog {
  LogOpenOutcome outcome = LogOpenOutcome::failed;
  std::FILE* file = nullptr;  // when opened: read it, then fclose it
  FileIdentity identity;
  std::uint64_t size = 0;
  std::uint32_t code = 0;  // the system's error code when missing or failed
};

OpenedLog open_log(const std::string& path);

// The identity of the file the name leads to; none when there is none.
std::optional<FileIdentity> identity_of(const std::string& path);

// A new file for writing, in binary, in place of any of that name; none
// when it cannot be made (last_system_error() says why).
std::FILE* open_for_writing(const std::string& path);

// Removes the file, if there is one; nothing is said when it cannot.
void remove_file(const std::string& path);

// Gives `to` the file named `from`, in place of any file of that name, in
// one step (on one file system). 0, or the system's error code. On Windows
// a file another program holds open is tried again for about 200 ms, and
// one still held reads as in use by another program.
std::uint32_t replace_file(const std::string& from, const std::string& to);

// The system's code for the last call of the C library that failed here
// (fopen, fwrite, fflush, fclose, fread): errno on POSIX, on Windows the
// code of the system call under it.
std::uint32_t last_system_error();

}  // namespace report
