// The POSIX back end against real ptys, through the port table.

#include "serial/device_posix.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "pty_pair_posix.hpp"
#include "serial/device_path.hpp"
#include "serial/error_codes.hpp"
#include "serial/port_table.hpp"
#include "serial/read_wait.hpp"

namespace serial {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::int32_t kPort = 201;  // no default device: only COM201 names it

std::int64_t ms_since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Starts each test with kPort open at 9600 baud, 8 data bits, no parity and 1 stop bit. A skip or
// a fatal failure in SetUp keeps the test body from running. The pty is declared before the table,
// so it is destroyed after it.
class PosixPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pty.ok()) GTEST_SKIP() << "no pty on this system";
    ASSERT_TRUE(table.open(kPort)) << table.entry(kPort)->system_error_code;
    ASSERT_TRUE(table.init(kPort, 9600, "N", 8, 1)) << table.entry(kPort)->system_error_code;
  }
  // close_all() passes over ports that are not open, so this also works after a skip or a failed
  // open.
  void TearDown() override { table.close_all(); }

  // Attributes belong to the terminal, not to one descriptor, so asking through program_end()
  // shows what the back end set through its own.
  termios settings() const {
    termios now{};
    tcgetattr(pty.program_end(), &now);
    return now;
  }
  std::int32_t code() const { return table.entry(kPort)->error_code; }

  testing::PtyPair pty{kPort};
  PortTable table{system_device_opener()};
  // Filled with '7' so that a test can see whether a failed receive wrote to it. At 4 bytes it is
  // far below kReadAhead, so receives into it go through the held bytes.
  std::array<std::uint8_t, 4> buffer{'7', '7', '7', '7'};
};

// VTIME counts tenths of a second: 300 ms is exactly 3 of them, while 250 ms has no whole value.
TEST_F(PosixPortTest, NothingArrivingReturnsAfterTheLimitWithTheBufferUnchanged) {
  // 300 ms is a terminal time-out, 250 ms needs poll().
  for (std::int64_t limit : {300, 250}) {
    SCOPED_TRACE(limit);
    const auto start = Clock::now();
    EXPECT_EQ(table.receive(kPort, buffer, 1, limit), -1);
    const auto took = ms_since(start);
    // Allows the wait to end up to 60 ms early, so 300 ms must last at least 240. The upper bound
    // is loose and only catches a wait that hangs.
    EXPECT_GE(took, limit - 60);
    EXPECT_LT(took, 10'000);
    EXPECT_EQ(code(), kErrorTimeout);
    EXPECT_EQ(buffer[0], '7');
  }
}

// The first receive may read all six bytes and hold three. The second asks for the whole buffer of
// 4 and gets the 3 that are left, without waiting for a fourth. The third finds nothing held and
// has to ask the device.
TEST_F(PosixPortTest, WaitingBytesComeBackAtOnceNeverMoreThanTheCount) {
  ASSERT_TRUE(pty.send("abcdef"));
  EXPECT_EQ(table.receive(kPort, buffer, 3, 20'000), 3);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 3), "abc");
  EXPECT_EQ(table.receive(kPort, buffer, std::nullopt, 0), 3);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 3), "def");
  const auto start = Clock::now();
  EXPECT_EQ(table.receive(kPort, buffer, 1, 0), -1);  // nothing left: at once
  EXPECT_EQ(code(), kErrorTimeout);
  EXPECT_LT(ms_since(start), 5'000);
}

// Asks for 4 bytes but gets 1: a receive returns with what has arrived and does not wait to fill
// the count.
TEST_F(PosixPortTest, ByteArrivingWithinTheLimitEndsTheWait) {
  const auto start = Clock::now();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    usleep(200'000);
    pty.send("x", false);
    // _exit() leaves the child without running destructors or the rest of the test program, which
    // belong to the parent.
    _exit(0);
  }
  EXPECT_EQ(table.receive(kPort, buffer, 4, 20'000), 1);
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_LT(ms_since(start), 10'000);
  waitpid(child, nullptr, 0);
}

// The limit of 1000 ms becomes a VTIME of 10, and VMIN 0 lets a read return empty when that time
// runs out. The later receives pass the same limit, which equals read_limit_in_effect, so the
// table does not call set_read_timeout() again.
TEST_F(PosixPortTest, TenReceivesWithTheSameLimitSetTheTimeOutOnce) {
  ASSERT_TRUE(pty.send("0123456789"));
  ASSERT_EQ(table.receive(kPort, buffer, 1, 1000), 1);
  EXPECT_EQ(settings().c_cc[VMIN], 0);
  EXPECT_EQ(settings().c_cc[VTIME], 10);

  // Change the terminal's time-out behind the back end's back: a receive that
  // set its time-out again would put 10 back.
  termios changed = settings();
  changed.c_cc[VTIME] = 7;
  tcsetattr(pty.program_end(), TCSANOW, &changed);
  for (int i = 0; i < 9; ++i) ASSERT_EQ(table.receive(kPort, buffer, 1, 1000), 1);
  EXPECT_EQ(settings().c_cc[VTIME], 7);

  ASSERT_TRUE(pty.send("x"));
  // 2000 differs from the limit in effect, so the time-out is set even if bytes are waiting: 2000
  // / 100 gives 20.
  table.receive(kPort, buffer, 1, 2000);  // another limit sets it again
  EXPECT_EQ(settings().c_cc[VTIME], 20);
}

TEST_F(PosixPortTest, SecondOpenFailsInThisProcessAndTheFirstKeepsWorking) {
  // This refusal comes from the table, which sees the entry open and never calls the opener.
  EXPECT_FALSE(table.open(kPort));
  EXPECT_EQ(code(), kErrorAlreadyOpen);

  // Another opener in this process, past the table, is kept out by the lock.
  OpenOutcome other = system_device_opener().open(kPort);
  ASSERT_FALSE(other.ok());
  EXPECT_EQ(error_code_of(other.error()), kErrorInUse);

  // Neither refused open may disturb the first connection, so a byte still has to come through.
  ASSERT_TRUE(pty.send("k"));
  EXPECT_EQ(table.receive(kPort, buffer, 1, 1000), 1);
  EXPECT_EQ(buffer[0], 'k');

  ASSERT_TRUE(table.close(kPort));
  EXPECT_TRUE(table.open(kPort));  // open, close, open again
}

// Two pipes order the processes. The child writes to `ready` once it has tried to open the device,
// then blocks reading `release` until the parent closes the write end and the read meets end of
// file.
TEST_F(PosixPortTest, DeviceHeldByAnotherProcessIsInUse) {
  // Closed before the fork, as the child would otherwise inherit the open descriptor and the
  // device would already be held when it tries.
  ASSERT_TRUE(table.close(kPort));
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(20);  // never outlive the test
    close(ready[0]);
    // The child has to drop its own copy of the write end, or its read of `release` would never
    // see end of file.
    close(release[1]);
    OpenOutcome held = system_device_opener().open(kPort);
    const char state = held.ok() ? 'y' : 'n';
    (void)!write(ready[1], &state, 1);
    char done;
    (void)!read(release[0], &done, 1);
    _exit(0);
  }
  close(ready[1]);
  close(release[0]);
  char state = 0;
  pollfd watch{ready[0], POLLIN, 0};
  // Bounds the wait for the child to 10 s, so that a child stuck in its open fails the test
  // instead of hanging it.
  ASSERT_EQ(poll(&watch, 1, 10'000), 1);
  ASSERT_EQ(read(ready[0], &state, 1), 1);
  ASSERT_EQ(state, 'y');

  EXPECT_FALSE(table.open(kPort));
  EXPECT_EQ(code(), kErrorInUse);
  const auto system_code = table.entry(kPort)->system_error_code;
  // Either code is accepted: a refused non-blocking flock() gives EWOULDBLOCK, while opening a
  // terminal in exclusive mode gives EBUSY.
  EXPECT_TRUE(system_code == EWOULDBLOCK || system_code == EBUSY) << system_code;

  close(release[1]);
  close(ready[0]);
  // Waits until the child has ended, which closes its descriptors; an open tried sooner could
  // still find the device held.
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(table.open(kPort));  // free again once the other process let go
}

// Works on a termios structure alone, without a terminal, so it can check sizes and parities that
// a pty would not keep. With CMSPAR the parity bit is fixed: PARODD set makes it mark, PARODD
// clear makes it space.
TEST(PosixLineSettings, InitOverwritesWhatTheLineNeeds) {
  struct Case {
    LineConfig config;
    speed_t speed;
    tcflag_t size, parity_flags, stop;
  };
  const Case cases[] = {
      {{9600, 8, Parity::none, StopBits::one}, B9600, CS8, 0, 0},
      {{19200, 7, Parity::odd, StopBits::two}, B19200, CS7, PARENB | PARODD, CSTOPB},
      {{0, 8, Parity::even, StopBits::one}, B2400, CS8, PARENB, 0},  // 0 keeps the rate
      {{1200, 5, Parity::mark, StopBits::one}, B1200, CS5, PARENB | PARODD | CMSPAR, 0},
      {{1200, 6, Parity::space, StopBits::one}, B1200, CS6, PARENB | CMSPAR, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.config.parity));
    // A cooked terminal with flow control and parity checks, as a port may be found.
    termios settings{};
    // The flags start out set against what a raw line needs, so a flag that
    // overwrite_line_settings() forgets to clear shows up below.
    settings.c_iflag = ICRNL | IXON | IXOFF | INPCK | ISTRIP | PARMRK;
    settings.c_oflag = OPOST | ONLCR;
    settings.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
    settings.c_cflag = CS8 | CRTSCTS | PARENB | CSTOPB | HUPCL;
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 10;
    cfsetispeed(&settings, B2400);
    cfsetospeed(&settings, B2400);
    ASSERT_TRUE(posix::overwrite_line_settings(settings, c.config));
    EXPECT_EQ(cfgetospeed(&settings), c.speed);
    EXPECT_EQ(cfgetispeed(&settings), c.speed);
    // The size is a field of several bits and has to be compared whole through CSIZE; testing for
    // the bits of CS7 alone could also match CS8.
    EXPECT_EQ(settings.c_cflag & CSIZE, c.size);
    EXPECT_EQ(settings.c_cflag & (PARENB | PARODD | CMSPAR), c.parity_flags);
    EXPECT_EQ(settings.c_cflag & CSTOPB, c.stop);
    // CRTSCTS is in the mask but not in the expected value: hardware flow control must be off
    // while the other two are on.
    EXPECT_EQ(settings.c_cflag & (CLOCAL | CREAD | CRTSCTS), CLOCAL | CREAD);
    EXPECT_EQ(settings.c_iflag, 0u);
    EXPECT_EQ(settings.c_oflag & OPOST, 0u);
    EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(settings.c_cc[VTIME], 10);  // the read time-out is not init's business here
  }
  termios settings{};
  // 12345 has no speed constant, and the result must be false rather than a nearby rate.
  EXPECT_FALSE(posix::overwrite_line_settings(settings, {12345, 8, Parity::none, StopBits::one}));
}

TEST_F(PosixPortTest, InitReachesTheTerminal) {
  // A pty keeps the rate, the stop bits and the raw mode (it forces 8 bits, no parity).
  ASSERT_TRUE(table.init(kPort, 19200, "E", 8, 2));
  termios now = settings();
  EXPECT_EQ(cfgetospeed(&now), B19200);
  EXPECT_EQ(now.c_cflag & CSTOPB, CSTOPB);
  EXPECT_EQ(now.c_cflag & (CLOCAL | CREAD), CLOCAL | CREAD);
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO), 0u);
  // Rate 0 keeps the 19200 of the init before, while the stop bits do change from 2 to 1, so the
  // call is seen to have taken effect.
  ASSERT_TRUE(table.init(kPort, 0, "N", 8, 1));
  now = settings();
  EXPECT_EQ(cfgetospeed(&now), B19200);
  EXPECT_EQ(now.c_cflag & CSTOPB, 0u);

  // A rate the terminal cannot take fails with the system's reason; the line stays as it was.
  EXPECT_FALSE(table.init(kPort, 12345, "N", 8, 2));
  EXPECT_EQ(code(), kErrorOther);
  EXPECT_EQ(table.entry(kPort)->system_error_code, static_cast<std::uint32_t>(EINVAL));
  // The refused init asked for 2 stop bits, so a clear CSTOPB shows that none of its settings were
  // applied in part.
  now = settings();
  EXPECT_EQ(now.c_cflag & CSTOPB, 0u);
}

TEST_F(PosixPortTest, BytesPassUnchanged) {
  // The length is given because the text contains a zero byte, where a plain C string would end. A
  // cooked terminal would alter several of these: ICRNL turns \r into \n, IXON swallows \x11 and
  // \x13, and \x7f is commonly the erase character.
  const std::string all_kinds("\r\n\0\x11\x13\x7f\xff-5", 9);
  ASSERT_TRUE(pty.send(all_kinds));
  std::array<std::uint8_t, 16> wide{};
  ASSERT_EQ(table.receive(kPort, wide, std::nullopt, 1000), 9);
  EXPECT_EQ(std::string(wide.begin(), wide.begin() + 9), all_kinds);
}

// No receive ran before the flush, so nothing is held in the entry yet: the bytes can only be
// discarded by the device's own purge.
TEST_F(PosixPortTest, FlushDiscardsWhatWasReceived) {
  ASSERT_TRUE(pty.send("xyz"));
  ASSERT_TRUE(table.flush(kPort));
  EXPECT_EQ(table.receive(kPort, buffer, 1, 0), -1);
  EXPECT_EQ(code(), kErrorTimeout);
}

// The keys of a watching receive: a pipe, whose bytes take() reads; 'q' is Esc.
class PipeKeys final : public WaitSource {
 public:
  // If pipe() fails both ends are -1. poll() ignores a negative descriptor, so take() then simply
  // finds no key.
  PipeKeys() {
    if (pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
  }
  ~PipeKeys() override {
    for (int fd : fds_) ::close(fd);
  }
  void type(char key) { (void)!write(fds_[1], &key, 1); }

  std::intptr_t handle() override { return fds_[0]; }
  // The stored signal is exchanged for 0 before it is raised, so it fires once however often the
  // wait looks. A signal that is blocked at this moment stays pending until it is let in.
  bool stop_requested() override {
    if (raise_in_look_ != 0) ::raise(std::exchange(raise_in_look_, 0));
    return signalled_ != 0;
  }
  std::optional<std::uint32_t> due_in_ms() override { return std::nullopt; }
  // Polls with a time-out of 0 before each read, as reading an empty pipe would block. Keys are
  // taken until the pipe is empty or a 'q' is met; anything typed behind the 'q' stays in the
  // pipe.
  bool take() override {
    char key = 0;
    pollfd p{fds_[0], POLLIN, 0};
    while (poll(&p, 1, 0) > 0 && read(fds_[0], &key, 1) == 1) {
      taken += key;
      if (key == 'q') return true;
    }
    return false;
  }

  std::string taken;
  int raise_in_look_ = 0;  // a signal raised from inside the look before the wait
  // Static because a signal handler gets no object to work on, and volatile sig_atomic_t because
  // it is written in the handler and read outside it.
  static volatile sig_atomic_t signalled_;

 private:
  int fds_[2] = {-1, -1};
};
volatile sig_atomic_t PipeKeys::signalled_ = 0;

TEST_F(PosixPortTest, KeysEndAWaitingReceiveAtOnceAndOtherKeysLetItGoOn) {
  PipeKeys keys;
  // The child types its key after 100 ms and sends the port bytes 50 ms later, so the key is due
  // while the receive waits and before the bytes are.
  const auto in_a_while = [&](std::string_view port_bytes, char key) {
    const pid_t child = fork();
    if (child == 0) {
      usleep(100'000);
      if (key != 0) keys.type(key);
      usleep(50'000);
      if (!port_bytes.empty()) pty.send(port_bytes, false);
      _exit(0);
    }
    return child;
  };
  auto start = Clock::now();
  pid_t child = in_a_while("", 'q');
  EXPECT_EQ(table.receive(kPort, buffer, 1, 20'000, &keys), -1);
  EXPECT_EQ(code(), kErrorWaitEnded);
  EXPECT_LT(ms_since(start), 10'000);  // not the 20 s of the limit
  waitpid(child, nullptr, 0);

  // The 'a' wakes the wait, but take() returns false for it, so the receive goes on until the '5'
  // arrives.
  child = in_a_while("5", 'a');
  EXPECT_EQ(table.receive(kPort, buffer, 1, 20'000, &keys), 1);
  EXPECT_EQ(buffer[0], '5');
  // The same PipeKeys served both receives, so the 'q' of the first comes before the 'a' of the
  // second.
  EXPECT_EQ(keys.taken, "qa");
  waitpid(child, nullptr, 0);

  // Bytes waiting and no key: the limit and the results of a plain receive.
  ASSERT_TRUE(pty.send("67"));
  EXPECT_EQ(table.receive(kPort, buffer, 1, 300, &keys), 1);
  EXPECT_EQ(table.receive(kPort, buffer, 1, 300, &keys), 1);
  EXPECT_EQ(buffer[0], '7');
  start = Clock::now();
  EXPECT_EQ(table.receive(kPort, buffer, 1, 300, &keys), -1);
  EXPECT_EQ(code(), kErrorTimeout);
  EXPECT_GE(ms_since(start), 240);
}

// The two outcomes of wait_for_source(): true after the full 300 ms without a key, false as soon
// as take() reports the 'q'.
TEST(PosixSourceWait, KeysEndAPauseWithoutAPortAndSilenceLastsItsTime) {
  PipeKeys keys;
  auto start = Clock::now();
  EXPECT_TRUE(wait_for_source(keys, 300));
  EXPECT_GE(ms_since(start), 240);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    usleep(100'000);
    keys.type('q');
    _exit(0);
  }
  start = Clock::now();
  EXPECT_FALSE(wait_for_source(keys, 20'000));
  EXPECT_LT(ms_since(start), 10'000);
  EXPECT_EQ(keys.taken, "q");
  waitpid(child, nullptr, 0);
}

TEST_F(PosixPortTest, AnEndingSignalJustBeforeTheWaitEndsItAtOnce) {
  struct sigaction action = {}, before = {};
  // A lambda without captures converts to the plain function pointer that sa_handler needs. The
  // flags were zeroed above, so SA_RESTART is off and an interrupted system call is not resumed.
  action.sa_handler = [](int) { PipeKeys::signalled_ = 1; };
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGTERM, &action, &before), 0);
  PipeKeys keys;
  PipeKeys::signalled_ = 0;
  keys.raise_in_look_ = SIGTERM;  // after the look at the flags, before the wait
  const auto start = Clock::now();
  EXPECT_EQ(table.receive(kPort, buffer, 1, 20'000, &keys), -1);
  EXPECT_EQ(code(), kErrorWaitEnded);
  EXPECT_LT(ms_since(start), 10'000);
  // Restores the earlier SIGTERM action and, below, clears the static flag, which would otherwise
  // end the waits of later tests that use PipeKeys.
  sigaction(SIGTERM, &before, nullptr);
  PipeKeys::signalled_ = 0;
}

class PosixPortGoneTest : public PosixPortTest,
                          public ::testing::WithParamInterface<std::int64_t> {};

// Runs with two limits: 20000 ms is 200 tenths, which fits the single byte of VTIME, while 20050
// ms is no whole number of tenths. A read on a disconnected terminal may return 0 bytes just like
// an expired time-out, so the test insists on kErrorOther and a system code that is not 0.
TEST_P(PosixPortGoneTest, DeviceThatGoesAwayFailsWithSevenAtOnce) {
  ASSERT_TRUE(pty.send("a"));
  ASSERT_EQ(table.receive(kPort, buffer, 1, GetParam()), 1);  // the time-out is in force first
  // The receive above stored 'a' here, so the mark is put back for the checks in the loop.
  buffer[0] = '7';
  pty.hang_up();
  for (int i = 0; i < 3; ++i) {  // and stays failed, never hanging
    const auto start = Clock::now();
    EXPECT_EQ(table.receive(kPort, buffer, 1, GetParam()), -1);
    EXPECT_LT(ms_since(start), 10'000);
    EXPECT_EQ(code(), kErrorOther);
    EXPECT_NE(table.entry(kPort)->system_error_code, 0u);
    EXPECT_EQ(buffer[0], '7');
  }
}

// A terminal time-out and a limit that needs poll().
INSTANTIATE_TEST_SUITE_P(Limits, PosixPortGoneTest, ::testing::Values(20'000, 20'050));

// The cases are the edges of the default ranges. Each range counts from 0 at its first port: port
// 64 is 64 - 33 = 31, hence ttyUSB31. From 97 on there is no default.
TEST(PosixDevicePath, EnvironmentFirstThenTheDefaultTables) {
  struct Case {
    std::int32_t port;
    const char* path;  // nullptr: no device
  };
  const Case cases[] = {{1, "/dev/ttyS0"},     {32, "/dev/ttyS31"},  {33, "/dev/ttyUSB0"},
                        {64, "/dev/ttyUSB31"}, {65, "/dev/ttyACM0"}, {96, "/dev/ttyACM31"},
                        {97, nullptr},         {256, nullptr}};
  for (const Case& c : cases) {
    const std::string variable = "COM" + std::to_string(c.port);
    // The variable may be set where the tests run, and it would win over the table.
    unsetenv(variable.c_str());
    const auto path = device_path(c.port);
    EXPECT_EQ(path.has_value(), c.path != nullptr) << c.port;
    if (path && c.path) {
      EXPECT_EQ(*path, c.path);
    }

    setenv(variable.c_str(), "", 1);  // empty counts as not set
    EXPECT_EQ(device_path(c.port).has_value(), c.path != nullptr);
    setenv(variable.c_str(), "/dev/ttyUSB7", 1);
    EXPECT_EQ(device_path(c.port), "/dev/ttyUSB7");
    unsetenv(variable.c_str());
  }
}

// Covers two ways to have no device: 202 names a path that does not exist, while 150 has no path
// at all. Both must report ENOENT, so a caller sees no difference.
TEST(PosixMissingDevice, OpenFailsWithTwelve) {
  PortTable table{system_device_opener()};
  setenv("COM202", "/nonexistent/tty", 1);
  unsetenv("COM150");
  for (std::int32_t port : {202, 150}) {
    EXPECT_FALSE(table.open(port));
    EXPECT_EQ(table.entry(port)->error_code, kErrorNoDevice);
    EXPECT_EQ(table.entry(port)->system_error_code, static_cast<std::uint32_t>(ENOENT));
    EXPECT_FALSE(table.entry(port)->open);
  }
  unsetenv("COM202");
}

}  // namespace
}  // namespace serial
