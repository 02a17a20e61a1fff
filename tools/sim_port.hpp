// The instrument's end of a pty pair. What is written here arrives at the
// port end, which the program under test opens as its serial device.
#pragma once

#include <string>
#include <string_view>

namespace sim {

// Set by SIGTERM / SIGINT; every wait below returns soon after it is set.
bool stop_requested();
void install_stop_handlers();

// Sleeps up to ms milliseconds; false when a stop was requested.
bool pause_ms(int ms);

class Port {
 public:
  Port() = default;
  Port(const Port&) = delete;
  Port& operator=(const Port&) = delete;
  ~Port() { close(); }

  // Opens a new pty pair with a raw port end, puts link_path (when not
  // empty) in front of it; false with a message on stderr on failure.
  bool open(const std::string& link_path);
  // Closes the pair and removes the link while it still points at us.
  void close();
  const std::string& device() const { return device_; }

  // Waits until the port end is opened, then until the program flushes it
  // or a second passes. False when a stop was requested.
  bool wait_open();
  // Writes every byte, waiting while the pty is full. False on a stop or error.
  bool write_all(std::string_view bytes);

 private:
  int master_ = -1;
  std::string device_;
  std::string link_;
};

}  // namespace sim
