#include "tools/sim_port.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace sim {
namespace {

volatile std::sig_atomic_t stop_flag = 0;

void on_stop(int) { stop_flag = 1; }

using clock = std::chrono::steady_clock;

int ms_until(clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

void sleep_slice(int ms) {
  timespec ts{0, static_cast<long>(ms > 50 ? 50 : ms) * 1'000'000L};
  ::nanosleep(&ts, nullptr);
}

// Waits on the master for at most ms (in short slices, so that a stop is
// seen soon). Pending bytes from the program (there should be none: it only
// listens) are dropped so that it never blocks on a full pty. While the port
// end is closed the master reports POLLHUP at once; then this sleeps instead.
short poll_master(int master, short events, int ms) {
  pollfd p{master, static_cast<short>(events | POLLIN), 0};
  int n = ::poll(&p, 1, ms > 50 ? 50 : ms);
  if (n <= 0) return 0;
  if (p.revents & POLLHUP) {
    sleep_slice(ms);
  } else if (p.revents & POLLIN) {
    char drop[256];
    (void)!::read(master, drop, sizeof drop);
  }
  return p.revents;
}

bool replace_link(const std::string& link, const std::string& target) {
  struct stat st {};
  if (::lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    std::fprintf(stderr, "instrument_sim: %s exists and is not a symlink\n", link.c_str());
    return false;
  }
  // A new link renamed over the old one: the path is never missing or stale.
  std::string temp = link + ".new" + std::to_string(::getpid());
  ::unlink(temp.c_str());
  if (::symlink(target.c_str(), temp.c_str()) != 0 || ::rename(temp.c_str(), link.c_str()) != 0) {
    std::fprintf(stderr, "instrument_sim: cannot link %s: %s\n", link.c_str(),
                 std::strerror(errno));
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool stop_requested() { return stop_flag != 0; }

void install_stop_handlers() {
  struct sigaction sa {};
  sa.sa_handler = on_stop;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: blocking calls return at once
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGHUP, &sa, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
}

bool pause_ms(int ms) {
  auto deadline = clock::now() + std::chrono::milliseconds(ms);
  while (!stop_requested()) {
    int left = ms_until(deadline);
    if (left == 0) return true;
    sleep_slice(left);
  }
  return false;
}

bool Port::open(const std::string& link_path) {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  char name[128];
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
      ::ptsname_r(master_, name, sizeof name) != 0) {
    std::fprintf(stderr, "instrument_sim: cannot open a pty: %s\n", std::strerror(errno));
    close();
    return false;
  }
  device_ = name;
  // Raw port end, set once through a short-lived descriptor: the settings
  // stay with the pair, and holding no descriptor of our own lets us see
  // when the program opens and closes the port.
  int port = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios t{};
  if (port < 0 || ::tcgetattr(port, &t) != 0) {
    std::fprintf(stderr, "instrument_sim: cannot open %s: %s\n", name, std::strerror(errno));
    if (port >= 0) ::close(port);
    close();
    return false;
  }
  ::cfmakeraw(&t);
  ::cfsetspeed(&t, B9600);
  ::tcsetattr(port, TCSANOW, &t);
  ::close(port);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  if (!link_path.empty()) {
    if (!replace_link(link_path, device_)) {
      close();
      return false;
    }
    link_ = link_path;
  }
  return true;
}

void Port::close() {
  if (!link_.empty()) {
    char target[256];
    ssize_t n = ::readlink(link_.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string_view(target, static_cast<size_t>(n)) == device_) {
      ::unlink(link_.c_str());
    }
    link_.clear();
  }
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

bool Port::wait_open() {
  // While no descriptor of the port end is open the master reports POLLHUP.
  while (poll_master(master_, 0, 50) & POLLHUP) {
    if (stop_requested()) return false;
  }
  // Packet mode tells when the program discards its input: sending before
  // that would lose the first lines.
  int on = 1;
  ::ioctl(master_, TIOCPKT, &on);
  auto deadline = clock::now() + std::chrono::seconds(1);
  bool flushed = false;
  while (!flushed && !stop_requested() && ms_until(deadline) > 0) {
    pollfd p{master_, POLLIN | POLLPRI, 0};
    if (::poll(&p, 1, ms_until(deadline) > 50 ? 50 : ms_until(deadline)) <= 0) continue;
    if (p.revents & POLLHUP) {
      pause_ms(10);  // closed again (a probe); wait for the next open
      continue;
    }
    unsigned char packet[256];
    ssize_t n = ::read(master_, packet, sizeof packet);
    if (n > 0 && packet[0] != TIOCPKT_DATA && (packet[0] & TIOCPKT_FLUSHREAD)) flushed = true;
  }
  int off = 0;
  ::ioctl(master_, TIOCPKT, &off);
  return !stop_requested();
}

bool Port::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    if (stop_requested()) return false;
    ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      std::fprintf(stderr, "instrument_sim: write: %s\n", std::strerror(errno));
      return false;
    } else {
      poll_master(master_, POLLOUT, 50);
    }
  }
  return true;
}

}  // namespace sim
