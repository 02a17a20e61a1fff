#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "process/standard_streams.hpp"

namespace logger {

void open_closed_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor: this one, as the lower ones are open.
    const int null = open("/dev/null", O_RDWR);
    if (null != -1 && null != fd) close(null);
  }
}

}  // namespace logger
