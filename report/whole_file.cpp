#include "report/whole_file.hpp"

#include <cstdio>
#include <random>
#include <utility>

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
  std::FILE* file = open_for_writing(path);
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

StagedFile::StagedFile(std::string path, std::string_view contents)
    : path_(std::move(path)), temporary_(temporary_name(path_)) {
  failure_.what = path_;
  written_ = write_to(temporary_, contents, failure_.code);
}

StagedFile::~StagedFile() {
  if (!named_) remove_file(temporary_);  // also what a failed write left
}

bool StagedFile::take_name() {
  if (!written_) return false;
  const errors::Result<void> replaced = replace_file(temporary_, path_);
  failure_.code = replaced ? 0 : replaced.error().code;
  named_ = replaced.ok();
  return named_;
}

errors::Result<void> write_whole_file(const std::string& path, std::string_view contents) {
  StagedFile file(path, contents);
  if (!file.take_name()) return file.failure();
  return {};
}

}  // namespace report
