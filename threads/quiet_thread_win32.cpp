/*
 * Moves the body straight into a std::thread, without touching signal masks.
 */
#include "threads/quiet_thread.hpp"

namespace threads {

std::thread start_quiet_thread(std::function<void()> body) { return std::thread(std::move(body)); }

}  // namespace threads
