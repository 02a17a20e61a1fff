#include <cstdio>

#include "console/screen/error_text.hpp"

namespace console {

namespace {

void write_to(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

void write_error_text(std::string_view text) { write_to(stderr, text); }

void write_output_text(std::string_view text) { write_to(stdout, text); }

}  // namespace console
