/*
 * Produces readings and garbage as text. Random readings, noise and random bytes all draw from one
 * seeded engine, so a repeatable run needs the same calls in the same order.
 */
#include "tools/sim_values.hpp"

namespace sim {

Generator::Generator(const Options& options)
    : options_(options), next_(options.first), rng_(options.seed) {}

std::string Generator::next_value() {
  switch (options_.kind) {
    case ValueKind::sequence:
      return std::to_string(next_++);
    case ValueKind::constant:
      return std::to_string(options_.first);
    case ValueKind::random:
      break;
  }
  std::uniform_int_distribution<std::int64_t> pick(options_.low, options_.high);
  return std::to_string(pick(rng_));
}

std::string Generator::noise(int n) {
  std::string out;
  std::uniform_int_distribution<int> pick(0, 255);
  // Rejected bytes do not count towards n, so the number of draws varies and shifts whatever the
  // engine yields next.
  while (static_cast<int>(out.size()) < n) {
    auto c = static_cast<unsigned char>(pick(rng_));
    bool kept = (c >= '0' && c <= '9') || c == '-' || c == '\r' || c == '\n';
    if (!kept) out.push_back(static_cast<char>(c));
  }
  return out;
}

std::string Generator::random_bytes(int n) {
  std::string out(static_cast<size_t>(n), '\0');
  std::uniform_int_distribution<int> pick(0, 255);
  for (auto& c : out) c = static_cast<char>(pick(rng_));
  return out;
}

}  // namespace sim
