#include "publisher/sibling_name.hpp"

#include <cstdint>
#include <random>

namespace publisher {

std::string random_sibling_name(const std::string& name) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::random_device source;
  std::uint64_t value = (static_cast<std::uint64_t>(source()) << 32) ^ source();
  std::string text = name + ".0000000000000000.new";
  for (std::size_t i = 0; i < 16; ++i, value >>= 4) {
    text[name.size() + 1 + i] = kDigits[value & 15];
  }
  return text;
}

}  // namespace publisher
