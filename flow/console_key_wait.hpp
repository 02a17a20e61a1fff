#pragma once
// The questions' and the error box's wait for a key, on the same system wait
// the port's receive uses to watch the keys (serial::wait_for_source): one
// call that sleeps until the console's input is ready, a held key falls due,
// Ctrl+Break or an outside end wakes it, or a signal ends it. No timer runs
// meanwhile, so a question left waiting costs no wake-up.

#include <cstdint>
#include <functional>
#include <utility>

#include "console/keyboard/keyboard.hpp"
#include "serial/read_wait.hpp"
#include "serial/wait_source.hpp"

namespace logger {

class ConsoleKeyWait final : public console::KeyWait {
 public:
  using SourceWait = std::function<bool(serial::WaitSource& keys, std::int64_t limit_ms)>;
  // `wait` is the wait for a source alone: the console's own, or a test's.
  explicit ConsoleKeyWait(SourceWait wait = serial::wait_for_source) : wait_(std::move(wait)) {}

  void wait_for_input(console::Keyboard& keyboard) override;

 private:
  SourceWait wait_;
};

}  // namespace logger
