#pragma once
// Writing a file so that readers see the old one or the complete new one,
// never a part: the contents go to a temporary file beside it, which then
// takes its name.

#include <cstdint>
#include <string>
#include <string_view>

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
  // never written), code() then says why.
  bool take_name();
  // The system's error code of the failure, 0 when it gave none.
  std::uint32_t code() const { return code_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string temporary_;
  bool written_ = false;
  bool named_ = false;
  std::uint32_t code_ = 0;
};

// One file alone. False when it could not be written, `code` then the
// system's error code (0 when it gave none); no temporary file is left then.
bool write_whole_file(const std::string& path, std::string_view contents, std::uint32_t& code);

}  // namespace report
