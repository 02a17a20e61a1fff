/*
 * Keeps the stack of active calls in a vector whose front is the innermost level.
 */
#include "console/lifetime/call_levels.hpp"

namespace console {

void CallLevels::push(std::string_view name, std::string_view module) {
  // Shifts the outer levels back by one, so a pointer obtained from innermost() is not valid after
  // this.
  levels_.insert(levels_.begin(), CallLevel{std::string(name), 0, std::string(module)});
}

void CallLevels::set_statement(int statement) {
  if (!levels_.empty()) levels_.front().statement = statement;
}

void CallLevels::pop() {
  if (!levels_.empty()) levels_.erase(levels_.begin());
}

ScopedCallLevel::ScopedCallLevel(CallLevels& levels, std::string_view name, std::string_view module)
    : levels_(levels) {
  levels_.push(name, module);
}

}  // namespace console
