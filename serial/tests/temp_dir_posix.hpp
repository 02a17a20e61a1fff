#pragma once
// A fresh directory for one test, removed with what is in it afterwards:
// room for symbolic links that stand in for /dev/serial/by-id names.

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace serial::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "crea-serial-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  bool ok() const { return !path_.empty(); }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

  // Makes (or replaces) the link name -> target; false when it could not.
  bool link(const std::string& name, const std::string& target) const {
    const std::string where = file(name);
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(where).parent_path(), ignored);
    ::unlink(where.c_str());
    return ::symlink(target.c_str(), where.c_str()) == 0;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace serial::testing
