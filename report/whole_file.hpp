#pragma once
// Writing a file so that readers see the old one or the complete new one,
// never a part: the contents go to a temporary file beside it, which then
// takes its name.

#include <string>
#include <string_view>

#include "errors/result.hpp"

namespace report {

// A file's new contents, written to a temporary beside it, not yet under
// its name. Several of them, written first and named after, make the old
// files stay together when a later one could not even be written, and the
// one named first decides whether any is.
class StagedFile {
 public:
  StagedFile(std::string path, std::string_view contents);
  // Removes the temporary when it never took the name.
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  bool written() const { return written_; }
  // Gives the temporary the file's name; false when it could not (or was
  // never written), failure() then says why.
  bool take_name();
  // The failure, its code 0 when the system gave none.
  const errors::SystemError& failure() const { return failure_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string temporary_;
  bool written_ = false;
  bool named_ = false;
  errors::SystemError failure_;
};

// One file alone; no temporary file is left when it could not be written.
errors::Result<void> write_whole_file(const std::string& path, std::string_view contents);

}  // namespace report
