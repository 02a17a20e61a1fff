#include "console/lifetime/end_sequence.hpp"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "console/screen/console.hpp"

namespace console {

namespace {
std::function<void()>& end_hook() {
  static std::function<void()> hook;
  return hook;
}
}  // namespace

EndRequest& end_request() {
  static EndRequest request;
  return request;
}

bool end_requested() { return end_request().requested(); }

void request_end() { end_request().request(); }

void set_end_hook(std::function<void()> hook) { end_hook() = std::move(hook); }

void end_sequence(int exit_status) {
  request_end();
  std::fflush(nullptr);
  restore_console();
  // Taken out first, so that a hook that ends the program itself cannot
  // run twice.
  std::function<void()> hook = std::exchange(end_hook(), nullptr);
  if (hook) hook();
  std::fflush(nullptr);
  std::exit(exit_status);
}

}  // namespace console
