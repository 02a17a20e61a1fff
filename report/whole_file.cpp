#include "report/whole_file.hpp"

#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#include "report/report_files.hpp"

namespace report {
namespace {

// Beside the file, so that the rename stays on one file system; a random
// part, so that two reports written at once do not share it.
std::string temporary_name(const std::string& path) {
  std::random_device random;
  const unsigned value = random();
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = path + ".";
  for (int shift = 28; shift >= 0; shift -= 4) name += kHex[(value >> shift) & 0xF];
  return name + ".tmp";
}

// The first failure's code is the one that says why.
bool write_to(const std::string& path, std::string_view contents, std::uint32_t& code) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    code = last_system_error();
    return false;
  }
  bool written = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
  if (!written) code = last_system_error();
  if (std::fflush(file) != 0 && written) {
    code = last_system_error();
    written = false;
  }
  if (std::fclose(file) != 0 && written) {
    code = last_system_error();
    written = false;
  }
  return written;
}

}  // namespace

bool write_whole_file(const std::string& path, std::string_view contents, std::uint32_t& code) {
  const std::string temporary = temporary_name(path);
  code = 0;
  if (write_to(temporary, contents, code)) {
    code = replace_file(temporary, path);
    if (code == 0) return true;
  }
  std::error_code ignored;
  std::filesystem::remove(temporary, ignored);
  return false;
}

}  // namespace report
