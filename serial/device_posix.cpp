// Serial devices on POSIX systems: a tty opened for exclusive use, set up with
// termios. Where termios can express a read limit (VMIN 0, VTIME in tenths of
// a second up to 25.5 s) the limit is a terminal setting made only when it
// changes, so that a receive is a single read(); other limits wait in poll().
// A read that watches a wait source waits in one ppoll() on the port and the
// source's descriptor. The program's handled signals are blocked while it
// works and let through only inside a wait (program_signals_posix.hpp):
// ppoll's own mask, so that no wait costs a system call to change it.

#include "serial/device_posix.hpp"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "serial/device.hpp"
#include "serial/device_path.hpp"
#include "serial/read_wait.hpp"
#include "signals/program_signals_posix.hpp"

namespace serial {
namespace {

errors::SystemError failure_from_errno(int error_number) {
  return errors::SystemError{{}, static_cast<std::uint32_t>(error_number)};
}

errors::SystemError last_failure() { return failure_from_errno(errno); }

bool speed_for(std::int32_t baud, speed_t& speed) {
  struct Rate {
    std::int32_t baud;
    speed_t speed;
  };
  static constexpr Rate rates[] = {
      {50, B50},         {75, B75},         {110, B110},        {134, B134},
      {150, B150},       {200, B200},       {300, B300},        {600, B600},
      {1200, B1200},     {1800, B1800},     {2400, B2400},      {4800, B4800},
      {9600, B9600},     {19200, B19200},   {38400, B38400},    {57600, B57600},
      {115200, B115200}, {230400, B230400}, {460800, B460800},  {500000, B500000},
      {576000, B576000}, {921600, B921600}, {1000000, B1000000}};
  for (const Rate& rate : rates) {
    if (rate.baud == baud) {
      speed = rate.speed;
      return true;
    }
  }
  return false;
}

std::int64_t monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// One ppoll on the port and the source; the signals open only inside it.
class PortAndSourceWait final : public ReadinessWait {
 public:
  explicit PortAndSourceWait(int port_fd) : port_fd_(port_fd) {}

  Ready wait(std::intptr_t source_handle, std::int64_t timeout_ms) override {
    pollfd watch[2] = {{port_fd_, POLLIN, 0}, {static_cast<int>(source_handle), POLLIN, 0}};
    const nfds_t count = source_handle >= 0 ? 2 : 1;
    timespec limit{};
    timespec* bound = nullptr;
    if (timeout_ms >= 0) {
      limit.tv_sec = static_cast<time_t>(timeout_ms / 1000);
      limit.tv_nsec = static_cast<long>(timeout_ms % 1000) * 1000000L;
      bound = &limit;
    }
    const int ready = ppoll(watch, count, bound, signals::wait_mask());
    if (ready < 0) return errno == EINTR ? Ready::interrupted : Ready::port;  // read() reports it
    if (ready == 0) return Ready::none;
    unsigned result = 0;
    if (watch[0].revents != 0) result |= static_cast<unsigned>(Ready::port);
    // A source that hung up or failed is ready too: its reading finds out,
    // and stops watching it.
    if (count == 2 && (watch[1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0) {
      result |= static_cast<unsigned>(Ready::source);
    }
    if (result == 0) return Ready::none;
    return static_cast<Ready>(result);
  }
  std::int64_t now_ms() override { return monotonic_ms(); }

 private:
  int port_fd_;
};

// The driver's error counters (overruns of its buffer or of the UART,
// framing and parity errors), where the device keeps them.
struct ErrorCounts {
  int overrun = 0, buf_overrun = 0, frame = 0, parity = 0;
  bool operator==(const ErrorCounts&) const = default;
};

}  // namespace

bool posix::overwrite_line_settings(termios& settings, const LineConfig& config) {
  if (config.baud != 0) {
    speed_t speed{};
    if (!speed_for(config.baud, speed)) return false;
    cfsetispeed(&settings, speed);
    cfsetospeed(&settings, speed);
  }
  // Raw bytes in both directions: no line editing, no translation, no
  // software flow control, no parity check, nothing replaced or stripped.
  settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                             ICRNL | IXON | IXOFF | IXANY | INPCK);
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);

  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  static constexpr tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
  settings.c_cflag |= sizes[std::clamp(config.data_bits, 5, 8) - 5];
  switch (config.parity) {
    case Parity::none:
      break;
    case Parity::odd:
      settings.c_cflag |= PARENB | PARODD;
      break;
    case Parity::even:
      settings.c_cflag |= PARENB;
      break;
    case Parity::mark:
      settings.c_cflag |= PARENB | CMSPAR | PARODD;
      break;
    case Parity::space:
      settings.c_cflag |= PARENB | CMSPAR;
      break;
  }
  if (config.stop_bits == StopBits::two) settings.c_cflag |= CSTOPB;
  // The receiver on and the modem lines ignored: no carrier needed to read.
  settings.c_cflag |= CLOCAL | CREAD;

  return true;
}

namespace {

class PosixDevice final : public Device {
 public:
  explicit PosixDevice(int fd) : fd_(fd) {}
  ~PosixDevice() override {
    if (fd_ >= 0) close();
  }

  DeviceResult fetch_line_state() override {
    if (tcgetattr(fd_, &fetched_) != 0) return last_failure();
    return {};
  }

  DeviceResult apply_line_settings(const LineConfig& config) override {
    termios settings = fetched_;
    if (!posix::overwrite_line_settings(settings, config)) return failure_from_errno(EINVAL);
    if (tcsetattr(fd_, TCSANOW, &settings) != 0) return last_failure();
    fetched_ = settings;

    // A pty has no modem lines and refuses this; that is no failure.
    int lines = TIOCM_DTR | TIOCM_RTS;
    if (ioctl(fd_, TIOCMBIS, &lines) != 0 && errno != ENOTTY && errno != EINVAL &&
        errno != EOPNOTSUPP) {
      return last_failure();
    }
    return {};
  }

  DeviceResult set_read_timeout(std::int64_t limit_ms) override {
    const bool expressible = limit_ms >= 0 && limit_ms % 100 == 0 && limit_ms / 100 <= 255;
    termios settings{};
    if (tcgetattr(fd_, &settings) != 0) return last_failure();
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = expressible ? static_cast<cc_t>(limit_ms / 100) : 0;
    if (tcsetattr(fd_, TCSANOW, &settings) != 0) return last_failure();
    poll_limit_ms_ = expressible ? -1 : limit_ms;
    limit_ms_ = limit_ms;
    return {};
  }

  DeviceResult purge(bool input, bool output) override {
    const int which = input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH;
    if (tcflush(fd_, which) != 0) return last_failure();
    if (input) counts_ = error_counts();  // errors of the bytes thrown away do not count
    return {};
  }

  errors::Result<ReadOutcome> read(std::span<std::uint8_t> buffer) override {
    // The terminal's own limit would hold the program's signals off for up
    // to 25.5 s: once they are blocked the wait is a ppoll that lets them in.
    const std::int64_t wait_ms =
        poll_limit_ms_ >= 0 ? poll_limit_ms_ : (signals::wait_mask() ? limit_ms_ : 0);
    if (wait_ms > 0 && !wait_readable(wait_ms)) return outcome_of_silence();
    return read_now(buffer);
  }

  errors::Result<ReadOutcome> read_watching(std::span<std::uint8_t> buffer,
                                            WaitSource& source) override {
    PortAndSourceWait system(fd_);
    const WaitEnd end = wait_for_port(system, source, limit_ms_);
    if (end == WaitEnd::stopped) {
      ReadOutcome outcome;
      outcome.cut_short = true;
      return outcome;
    }
    if (end == WaitEnd::limit) return outcome_of_silence();
    return read_now(buffer);  // returns at once: something is there
  }

  DeviceResult close() override {
    const int fd = fd_;
    fd_ = -1;
    // The exclusive mark belongs to the terminal, not to this descriptor:
    // left set, it would keep the next opener out.
    ioctl(fd, TIOCNXCL);
    if (::close(fd) != 0 && errno != EINTR) return last_failure();
    return {};
  }

 private:
  errors::Result<ReadOutcome> read_now(std::span<std::uint8_t> buffer) {
    for (;;) {
      const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
      if (got > 0) {
        ReadOutcome outcome{static_cast<std::size_t>(got)};
        outcome.bytes_lost = errors_since_last_read();
        return outcome;
      }
      if (got == 0) return outcome_of_silence();
      if (errno != EINTR) return last_failure();
    }
  }

  // The driver's counters, or nullopt where the device keeps none (a pty,
  // drivers without TIOCGICOUNT): then no loss is ever reported, and the
  // counters are not asked again.
  std::optional<ErrorCounts> error_counts() {
    if (!counters_work_) return std::nullopt;
    serial_icounter_struct counters{};
    if (ioctl(fd_, TIOCGICOUNT, &counters) != 0) {
      counters_work_ = false;
      return std::nullopt;
    }
    return ErrorCounts{counters.overrun, counters.buf_overrun, counters.frame, counters.parity};
  }

  // True when a counter moved since the last look: bytes were lost or
  // garbled somewhere before the end of what was just read.
  bool errors_since_last_read() {
    const std::optional<ErrorCounts> now = error_counts();
    if (!now) return false;
    const bool moved = counts_ && !(*now == *counts_);
    counts_ = now;
    return moved;
  }

  // A read that gave nothing either saw the limit pass or a device that hung
  // up (a pty whose other end closed, an adapter pulled out). Only this rare
  // case pays for the extra poll() that tells them apart.
  errors::Result<ReadOutcome> outcome_of_silence() {
    pollfd watch{fd_, POLLIN, 0};
    if (poll(&watch, 1, 0) > 0 && (watch.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      return failure_from_errno(EIO);
    }
    return ReadOutcome{};
  }

  // Waits until something can be read (data or a hang-up) or limit_ms passed.
  bool wait_readable(std::int64_t limit_ms) {
    const std::int64_t start = monotonic_ms();
    for (;;) {
      const std::int64_t passed = monotonic_ms() - start;
      const std::int64_t left = limit_ms > passed ? limit_ms - passed : 0;
      pollfd watch{fd_, POLLIN, 0};
      const timespec bound{static_cast<time_t>(left / 1000),
                           static_cast<long>(left % 1000) * 1000000L};
      const int ready = ppoll(&watch, 1, &bound, signals::wait_mask());
      if (ready > 0) return true;
      if (ready < 0 && errno != EINTR) return true;  // let read() report it
      if (ready == 0) return false;
    }
  }

  int fd_;
  termios fetched_{};
  std::int64_t poll_limit_ms_ = 0;  // -1: the limit is the terminal's VTIME
  std::int64_t limit_ms_ = 0;       // the read limit in force
  bool counters_work_ = true;
  std::optional<ErrorCounts> counts_;  // at the last look
};

class PosixOpener final : public DeviceOpener {
 public:
  explicit PosixOpener(PortBindings bindings) : bindings_(std::move(bindings)) {}

  OpenOutcome open(std::int32_t port) override {
    // Looked up on every open: a bound path may lead elsewhere after a replug.
    const auto path = device_path(port, bindings_);
    if (!path) return failure_from_errno(ENOENT);
    // Non-blocking, so that the open does not wait for a carrier; O_NOCTTY so
    // that the port never becomes the program's controlling terminal.
    const int fd = ::open(path->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return last_failure();
    const auto give_up = [fd] {
      const int error_number = errno;
      ::close(fd);
      return OpenOutcome(failure_from_errno(error_number));
    };
    if (!isatty(fd)) return give_up();
    // The lock keeps out every other opener, in this process or another, root
    // included; the terminal's exclusive mark keeps out those that do not
    // lock. The lock comes first so that a refused opener leaves the mark of
    // the holder alone.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      // Refused because another opener holds the lock: the port is in use.
      if (errno == EWOULDBLOCK) errno = EBUSY;
      return give_up();
    }
    if (ioctl(fd, TIOCEXCL) != 0) return give_up();
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      const int error_number = errno;
      ioctl(fd, TIOCNXCL);
      ::close(fd);
      return OpenOutcome(failure_from_errno(error_number));
    }
    return OpenOutcome(std::make_unique<PosixDevice>(fd));
  }

  std::string device_name(std::int32_t port) const override {
    return device_path(port, bindings_).value_or(std::string());
  }

 private:
  PortBindings bindings_;
};

}  // namespace

DeviceOpener& system_device_opener() {
  static PosixOpener opener{PortBindings{}};
  return opener;
}

bool wait_for_source(WaitSource& source, std::int64_t limit_ms) {
  PortAndSourceWait system(-1);  // poll() passes over a negative descriptor
  const WaitEnd end = wait_for_port(system, source, limit_ms);
  return end != WaitEnd::stopped;
}

std::unique_ptr<DeviceOpener> make_system_device_opener(PortBindings bindings) {
  return std::make_unique<PosixOpener>(std::move(bindings));
}

}  // namespace serial
