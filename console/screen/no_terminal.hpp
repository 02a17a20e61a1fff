#pragma once
// The terminal of a run without a screen (--no-screen): no terminal or
// console is taken, nothing is drawn, there is no input to watch, and what
// the program writes by error stream output (a cancellation report) goes to
// standard error as it is.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "console/screen/console.hpp"
#include "console/screen/screen_device.hpp"
#include "console/screen/terminal.hpp"

namespace console {

class NoScreenDevice final : public ScreenDevice {
 public:
  void show(const Screen&, const Damage&) override {}
  void bell() override {}
  std::optional<ScreenSize> resized() override { return std::nullopt; }
  bool error_stream_is_console() override { return false; }
  void write_error_stream(std::string_view bytes) override {
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
  }
};

class NoTerminal final : public Terminal {
 public:
  Console& console() override { return console_; }
  std::intptr_t input_handle() const override { return -1; }
  void restore() override {}

 private:
  NoScreenDevice device_;
  Console console_{device_, Screen()};
};

}  // namespace console
