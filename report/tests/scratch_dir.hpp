#pragma once
// A directory of a test's own under the system's temporary directory,
// removed with everything in it at the end of the test.

#include <filesystem>
#include <string>
#include <string_view>

#include "report/log_summary.hpp"

namespace report_test {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(std::string_view name) const { return (path_ / name).string(); }
  void write(std::string_view name, std::string_view contents) const;
  std::string read(std::string_view name) const;
  std::size_t entries() const;

 private:
  std::filesystem::path path_;
};

// The summary of a log with these contents, read the way write_report reads it.
report::LogSummary summary_of(std::string_view contents);

// How many times `what` stands in `text`, overlapping ones included.
inline std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace report_test
