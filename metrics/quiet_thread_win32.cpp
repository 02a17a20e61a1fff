/*
 * Starts the body on a plain thread, with no mask to set.
 */
#include "metrics/quiet_thread.hpp"

namespace metrics {

std::thread start_quiet_thread(std::function<void()> body) { return std::thread(std::move(body)); }

}  // namespace metrics
