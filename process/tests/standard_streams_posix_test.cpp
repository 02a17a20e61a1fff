// Descriptors 0, 1 and 2 a parent left closed: opened on /dev/null, so that
// the next open (a port, the log) cannot become standard output or error.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "process/standard_streams.hpp"

namespace {

bool is_null_device(int fd) {
  struct stat st {
  }, null{};
  return fstat(fd, &st) == 0 && stat("/dev/null", &null) == 0 && S_ISCHR(st.st_mode) &&
         st.st_rdev == null.st_rdev;
}

// In a child, so that the test's own descriptors stay as they are: the
// child's exit status carries the finding (0: as it should be).
int in_child_with_closed(std::initializer_list<int> closed) {
  const pid_t child = fork();
  if (child == 0) {
    for (const int fd : closed) close(fd);
    logger::open_closed_standard_streams();
    int status = 0;
    for (const int fd : closed) {
      if (!is_null_device(fd)) status = 10 + fd;
    }
    const int next = open("/dev/zero", O_RDONLY);  // as a port would be opened
    if (next <= 2) status = 20 + next;
    _exit(status);
  }
  int status = -1;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StandardStreams, ClosedStandardDescriptorsGetTheNullDeviceAndNoLaterOpenTakesThem) {
  EXPECT_EQ(in_child_with_closed({1, 2}), 0);
  EXPECT_EQ(in_child_with_closed({0, 1, 2}), 0);
  EXPECT_EQ(in_child_with_closed({2}), 0);
  EXPECT_EQ(in_child_with_closed({0}), 0);
}

}  // namespace
