#include "flow/console_key_wait.hpp"

#include <optional>

namespace logger {
namespace {

// The keyboard as the wait sees it. Whatever ends a turn ends the whole
// wait: the keyboard's own turn then finds out what came.
class KeyboardSource final : public serial::WaitSource {
 public:
  explicit KeyboardSource(console::Keyboard& keyboard) : keyboard_(keyboard) {}
  std::intptr_t handle() override { return keyboard_.wait_handle(); }
  std::intptr_t wake_handle() override { return keyboard_.wake_handle(); }
  // Ctrl+Break raised while no wait ran would not wake this one.
  bool stop_requested() override { return keyboard_.wait_is_over(); }
  std::optional<std::uint32_t> due_in_ms() override { return keyboard_.due_in_ms(); }
  bool take() override { return true; }

 private:
  console::Keyboard& keyboard_;
};

}  // namespace

void ConsoleKeyWait::wait_for_input(console::Keyboard& keyboard) {
  KeyboardSource source(keyboard);
  // Without a handle to watch (no console input, or a terminal that went
  // away) only time can bring something: the keyboard's short turn, as
  // before it had a wait of its own.
  const std::int64_t limit =
      source.handle() < 0 ? static_cast<std::int64_t>(console::Keyboard::wait_turn_ms) : -1;
  (void)wait_(source, limit);
}

}  // namespace logger
