#pragma once
// Writing a whole buffer to a file descriptor, shared by the POSIX back ends
// (the terminal, the rescue file): write() may take only part of it, or be
// interrupted by a signal before it takes any.

#include <string_view>

namespace io {

// Writes every byte, again after a signal interrupted the call. False at
// the first write that fails, with its errno, or takes nothing (errno
// ENOSPC): the rest is not written.
// Calls only write(), so a signal handler may use it too.
bool write_all(int fd, std::string_view bytes);

}  // namespace io
