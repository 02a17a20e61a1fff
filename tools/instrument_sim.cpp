// Instrument simulator: a pty pair whose port end stands in for the serial
// device of a real instrument. Prints the port end's path, then sends lines
// (generated or from standard input) the way the instrument would.
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>

#include "tools/sim_options.hpp"
#include "tools/sim_port.hpp"
#include "tools/sim_values.hpp"

namespace {

using clock = std::chrono::steady_clock;

class Instrument {
 public:
  explicit Instrument(const sim::Options& o) : o_(o), gen_(o), next_reopen_(o.reopen_after) {}
  ~Instrument() {
    if (log_ >= 0) ::close(log_);
  }

  bool start() {
    if (!o_.log_path.empty()) {
      log_ = ::open(o_.log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (log_ < 0) {
        std::perror(o_.log_path.c_str());
        return false;
      }
    }
    return connect() && sim::pause_ms(o_.delay_ms) && send_random_bytes();
  }

  // Sends one line; false when the simulator has to stop.
  bool send_line(const std::string& text) {
    if (o_.reopen_after > 0 && lines_ == next_reopen_) {
      next_reopen_ += o_.reopen_after;
      if (o_.reopen_mid_line) {
        // The cable goes in the middle of this line, which is lost.
        if (!port_.write_all(text.substr(0, 1))) return false;
        return reconnect();
      }
      if (!reconnect()) return false;
    }
    std::string bytes = text + o_.line_end;
    if (o_.split_ms > 0 && bytes.size() > 1) {
      if (!port_.write_all(bytes.substr(0, 1)) || !sim::pause_ms(o_.split_ms)) return false;
      bytes.erase(0, 1);
    }
    if (!port_.write_all(bytes)) return false;
    ++lines_;
    if (log_ >= 0) {
      std::string entry = text + "\n";
      (void)!::write(log_, entry.data(), entry.size());
    }
    return o_.noise == 0 || port_.write_all(gen_.noise(o_.noise));
  }

  bool send_raw(const std::string& bytes) { return port_.write_all(bytes); }

  // Paces generated lines: line k of a run leaves at k / rate seconds.
  bool wait_turn() {
    if (o_.rate <= 0) return !sim::stop_requested();
    auto due = run_start_ + std::chrono::duration_cast<clock::duration>(
                                std::chrono::duration<double>((lines_ - run_first_) / o_.rate));
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - clock::now());
    return sim::pause_ms(left.count() > 0 ? static_cast<int>(left.count()) : 0);
  }

  std::string next_value() { return gen_.next_value(); }
  std::int64_t lines() const { return lines_; }

 private:
  bool connect() {
    if (!port_.open(o_.link)) return false;
    std::printf("%s\n", port_.device().c_str());
    std::fflush(stdout);
    if (o_.wait_open && !port_.wait_open()) return false;
    run_start_ = clock::now();
    run_first_ = lines_;
    return true;
  }

  bool reconnect() {
    // Closing the master discards what the program has not read yet; a
    // moment first, so the bytes before the pull do reach it.
    if (!sim::pause_ms(200)) return false;
    port_.close();
    return sim::pause_ms(o_.reopen_gap_ms) && connect();
  }

  bool send_random_bytes() {
    if (o_.random_seconds <= 0) return true;
    auto end = clock::now() + std::chrono::duration_cast<clock::duration>(
                                  std::chrono::duration<double>(o_.random_seconds));
    while (clock::now() < end) {
      if (!port_.write_all(gen_.random_bytes(256))) return false;
    }
    // Ends whatever the garbage started, so the first good line stands alone.
    bool ok = port_.write_all("\r\n");
    run_start_ = clock::now();
    return ok;
  }

  const sim::Options& o_;
  sim::Generator gen_;
  sim::Port port_;
  int log_ = -1;
  std::int64_t lines_ = 0;
  std::int64_t next_reopen_;
  clock::time_point run_start_ = clock::now();
  std::int64_t run_first_ = 0;
};

// Reads standard input in short waits so that a stop is noticed; returns
// false at its end or on a stop.
bool read_input(std::string& pending) {
  while (!sim::stop_requested()) {
    pollfd p{0, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    char chunk[4096];
    ssize_t n = ::read(0, chunk, sizeof chunk);
    if (n <= 0) return false;
    pending.append(chunk, static_cast<size_t>(n));
    return true;
  }
  return false;
}

bool send_stdin(Instrument& instrument, bool raw) {
  std::string pending;
  bool more = true;
  while (more) {
    more = read_input(pending);
    if (raw) {
      if (!instrument.send_raw(pending)) return false;
      pending.clear();
      continue;
    }
    for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!instrument.send_line(line)) return false;
    }
  }
  return pending.empty() || raw || instrument.send_line(pending);
}

bool send_generated(Instrument& instrument, std::int64_t count) {
  while (count == 0 || instrument.lines() < count) {
    if (!instrument.wait_turn() || !instrument.send_line(instrument.next_value())) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool help = false;
  auto options = sim::parse_options(argc, argv, help);
  if (!options) return help ? 0 : 2;
  // Never outlive whoever started us (a test that died, a demo script).
  pid_t parent = ::getppid();
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (::getppid() != parent) return 1;  // it died before the request took hold
  sim::install_stop_handlers();

  Instrument instrument(*options);
  if (!instrument.start()) return sim::stop_requested() ? 0 : 1;
  bool done = options->from_stdin ? send_stdin(instrument, options->raw_stdin)
                                  : send_generated(instrument, options->count);
  if (done) {
    if (options->hold_ms < 0) {
      while (sim::pause_ms(1000)) {
      }
    } else {
      sim::pause_ms(options->hold_ms);
    }
  }
  return done || sim::stop_requested() ? 0 : 1;
}
