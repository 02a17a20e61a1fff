#pragma once
// One pty pair for a test against the real POSIX back end: the program's end
// (the slave) is named by the environment variable COM<port> while the pair
// lives; the test plays the instrument on the other end. Header only, so that
// the tests of other subsystems can use it too.

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace serial::testing {

class PtyPair {
 public:
  explicit PtyPair(std::int32_t port) : variable_("COM" + std::to_string(port)) {
    char name[256] = {};
    if (openpty(&instrument_, &program_end_, name, nullptr, nullptr) != 0) return;
    ok_ = true;
    // The instrument's end passes bytes through unchanged.
    termios raw{};
    tcgetattr(instrument_, &raw);
    cfmakeraw(&raw);
    tcsetattr(instrument_, TCSANOW, &raw);
    path_ = name;
    setenv(variable_.c_str(), name, 1);
  }
  ~PtyPair() {
    unsetenv(variable_.c_str());
    hang_up();
    if (program_end_ >= 0) ::close(program_end_);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ok() const { return ok_; }
  const std::string& path() const { return path_; }
  // A descriptor of the program's end, for looking at its terminal settings.
  int program_end() const { return program_end_; }

  // Sends bytes as the instrument; with wait, also waits (at most 2 s) until
  // the program's end has them ready to read (needs the end in raw mode).
  bool send(std::string_view bytes, bool wait = true) {
    int before = 0;
    ioctl(program_end_, FIONREAD, &before);
    if (write(instrument_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      return false;
    }
    for (int i = 0; wait && i < 400; ++i) {
      int ready = 0;
      ioctl(program_end_, FIONREAD, &ready);
      if (ready >= before + static_cast<int>(bytes.size())) return true;
      timespec pause{0, 5'000'000};
      nanosleep(&pause, nullptr);
    }
    return !wait;
  }

  // Closes the instrument's end: the device goes away under the program.
  void hang_up() {
    if (instrument_ >= 0) ::close(instrument_);
    instrument_ = -1;
  }

 private:
  std::string variable_;
  bool ok_ = false;
  int instrument_ = -1;
  int program_end_ = -1;
  std::string path_;
};

}  // namespace serial::testing
