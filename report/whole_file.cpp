#include "report/whole_file.hpp"

#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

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

bool write_to(const std::string& path, std::string_view contents) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
  const bool flushed = std::fflush(file) == 0;
  const bool closed = std::fclose(file) == 0;
  return written && flushed && closed;
}

}  // namespace

bool write_whole_file(const std::string& path, std::string_view contents) {
  const std::string temporary = temporary_name(path);
  // std::filesystem::rename replaces an existing file on POSIX and, in
  // libstdc++ for Windows, through MoveFileExW with MOVEFILE_REPLACE_EXISTING.
  std::error_code error;
  if (write_to(temporary, contents)) {
    std::filesystem::rename(temporary, path, error);
    if (!error) return true;
  }
  std::filesystem::remove(temporary, error);
  return false;
}

}  // namespace report
