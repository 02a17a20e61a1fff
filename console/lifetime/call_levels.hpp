#pragma once
// The call levels of the program's own logic: which of its functions are
// active, innermost first, each with the statement it most recently began.
// The cancellation report and the fatal error report are read from here.

#include <string>
#include <string_view>
#include <vector>

namespace console {

struct CallLevel {
  std::string name;
  int statement = 0;
  std::string module;  // empty when the level has none
};

class CallLevels {
 public:
  void push(std::string_view name, std::string_view module);
  // Sets the statement of the innermost level; nothing when there is none.
  void set_statement(int statement);
  void pop();
  // Innermost first.
  const std::vector<CallLevel>& innermost_first() const { return levels_; }
  const CallLevel* innermost() const { return levels_.empty() ? nullptr : &levels_.front(); }

 private:
  std::vector<CallLevel> levels_;  // front is the innermost
};

// Pushes a level for the lifetime of the object.
class ScopedCallLevel {
 public:
  ScopedCallLevel(CallLevels& levels, std::string_view name, std::string_view module);
  ~ScopedCallLevel() { levels_.pop(); }
  ScopedCallLevel(const ScopedCallLevel&) = delete;
  ScopedCallLevel& operator=(const ScopedCallLevel&) = delete;

 private:
  CallLevels& levels_;
};

}  // namespace console
