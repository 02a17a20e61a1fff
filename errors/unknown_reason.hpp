#pragma once
// The words for a code neither platform's table knows, shared by both.

#include <cstdint>
#include <string>

namespace errors {

inline std::string unknown_reason(std::uint32_t code) {
  return "errore di sistema " + std::to_string(code);
}

}  // namespace errors
