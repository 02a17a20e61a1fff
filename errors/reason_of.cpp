/*
 * Makes failures that carry only words, and picks the reason to tell.
 */
#include "errors/system_error.hpp"

namespace errors {

SystemError in_words(std::string words) { return SystemError{{}, 0, std::move(words)}; }

std::string reason_of(const SystemError& error) {
  // A nonzero code wins even when words are set too.
  return error.code != 0 ? reason_text(error.code) : error.words;
}

}  // namespace errors
