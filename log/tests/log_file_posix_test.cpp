// The log on POSIX files under a file size limit and with a second writer
// process. Both need a child process, so each runs the child's half after a
// fork and checks the file afterwards.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "log/log_file.hpp"
#include "log/tests/log_disk_storage.hpp"
#include "log_on_disk.hpp"
#include "log_temp_dir.hpp"
#include "values/log_line_format.hpp"

namespace {

using log_test::read_file;

std::string record(int n) {
  values::DateStyle style;
  style.set_date_pattern("yyyy-mm-dd");
  style.set_century(true);
  return values::log_line::record_text(style, values::CivilTime{2020, 2, 12, 14, 26, 6, 0}, n);
}

// Waits for the child, which bounds its own life with alarm().
int wait_for(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Child half: appends under a 100-byte limit, then lifts it. Each check that
// fails gives its own exit code.
int append_under_size_limit(const std::string& name) {
  alarm(20);
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  const rlim_t unlimited = limit.rlim_max;
  limit.rlim_cur = 100;  // three records of 28 bytes and 16 bytes of a fourth
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;

  std::vector<std::string> notices;
  logger::LogFile log(
      log_test::disk_storage(), [&](std::string_view line) { notices.emplace_back(line); }, name);
  log.prepare(values::Answer{});
  for (int n = 1; n <= 5; ++n) log.append(record(n));
  if (log.kept() != 2) return 11;
  if (std::filesystem::file_size(name) != 84) return 12;  // no piece of record 4
  if (notices.size() != 1) return 13;

  limit.rlim_cur = unlimited;
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 14;
  log.append(record(6));
  if (log.kept() != 0) return 15;
  if (notices.size() != 2 ||
      notices[1] != "Scrittura su air-voltage.log ripristinata: 2 dati recuperati") {
    return 16;
  }
  return 0;
}

// First in this program, so that the child is the first user of the
// storage and its own set-up is what keeps SIGXFSZ from killing it.
TEST(LogFilePosix, AFileSizeLimitNeitherKillsTheLoggerNorLeavesHalfARecord) {
  log_test::TempDir dir;
  const std::string name = dir.file("air-voltage.log");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(append_under_size_limit(name));

  const int status = wait_for(child);
  ASSERT_FALSE(WIFSIGNALED(status)) << "child killed by signal " << WTERMSIG(status);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "failed check, see append_under_size_limit";
  std::string expected;
  for (int n = 1; n <= 6; ++n) expected += record(n) + "\r\n";
  EXPECT_EQ(read_file(name), expected);
}

TEST(LogFilePosix, AnotherProcessWritingAtFullSpeedCannotSplitARecord) {
  log_test::LogOnDisk disk;
  const std::string& name = disk.name;
  logger::LogFile& log = disk.log;
  log.prepare(values::Answer{});

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(20);
    const int fd = open(name.c_str(), O_WRONLY | O_APPEND);
    for (int n = 0; fd >= 0 && n < 50000; ++n) {
      const std::string line = "line of another program " + std::to_string(n) + "\r\n";
      if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(2);
    }
    _exit(fd >= 0 ? 0 : 1);
  }
  // Start once the other writer is under way.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::filesystem::file_size(name) == 0 && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::yield();
  }
  for (int n = 0; n < 2000; ++n) log.append(record(n));
  const int status = wait_for(child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  std::vector<std::string> lines;
  ASSERT_TRUE(log_test::split_crlf_lines(read_file(name), lines));
  const std::regex ours(R"(2020-02-12 14:26:06 , \d+\.00)");
  const std::regex theirs(R"(line of another program \d+)");
  int records = 0;
  int others = 0;
  for (const std::string& l : lines) {
    if (std::regex_match(l, ours)) {
      ++records;
    } else {
      ASSERT_TRUE(std::regex_match(l, theirs)) << "broken line: " << l;
      ++others;
    }
  }
  EXPECT_EQ(records, 2000);
  EXPECT_EQ(others, 50000);
  EXPECT_TRUE(disk.notices.empty());
}

}  // namespace

// A FIFO, a socket or a device where the log should be is a log that cannot
// be written: the records are kept and the operator told, never swallowed
// by a reader of the FIFO nor held by one that is missing.
TEST(LogFilePosix, AFifoSocketOrDeviceInTheLogsPlaceKeepsTheRecords) {
  struct Case {
    const char* what;
    std::function<bool(const std::string&)> make;
  };
  const std::vector<Case> cases = {
      {"fifo", [](const std::string& name) { return mkfifo(name.c_str(), 0600) == 0; }},
      {"device", [](const std::string& name) { return symlink("/dev/null", name.c_str()) == 0; }}};
  for (const Case& c : cases) {
    log_test::TempDir dir;
    const std::string name = dir.file("air-voltage.log");
    ASSERT_TRUE(c.make(name)) << c.what;
    std::vector<std::string> notices;
    logger::LogFile log(
        log_test::disk_storage(), [&](std::string_view line) { notices.emplace_back(line); }, name);
    log.prepare(values::Answer{});
    log.append(record(1));
    log.append(record(2));
    EXPECT_EQ(log.kept(), 2u) << c.what;
    ASSERT_EQ(notices.size(), 1u) << c.what;
    EXPECT_EQ(notices[0], logger::cannot_write_notice("air-voltage.log")) << c.what;
  }
}

// Sets or clears the append-only mark (chattr +a); false where the file
// system or the user cannot.
static bool set_append_only(const std::string& name, bool on) {
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
    done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return done;
}

TEST(LogFilePosix, ARenewOfALogThatTakesAppendsOnlyAddsNothingToItsOldContents) {
  log_test::LogOnDisk disk;
  log_test::write_file(disk.name, "old\r\n");
  if (!set_append_only(disk.name, true)) GTEST_SKIP() << "no append-only mark here";
  disk.log.prepare(values::Number::of_whole(1));
  disk.log.append(record(1));
  const std::string while_marked = read_file(disk.name);
  set_append_only(disk.name, false);
  EXPECT_EQ(while_marked, "old\r\n");  // it could be opened for appends, yet nothing was added
  ASSERT_FALSE(disk.notices.empty());
  EXPECT_EQ(disk.notices[0],
            "Attenzione: impossibile creare un nuovo air-voltage.log, i dati restano in memoria "
            "(operazione non permessa)");

  disk.log.append(record(2));
  EXPECT_EQ(read_file(disk.name), record(1) + "\r\n" + record(2) + "\r\n");
}
