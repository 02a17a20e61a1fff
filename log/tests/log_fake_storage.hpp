#pragma once
// One log file in memory, with the faults a real medium can show on demand:
// short writes, a size limit, another writer slipping in between two writes.

#include <algorithm>
#include <functional>
#include <string>

#include "log/log_storage.hpp"

namespace log_test {

class FakeLogStorage final : public logger::LogStorage {
 public:
  bool exists(const std::string&) override { return present; }

  Result<Handle> create(const std::string&) override {
    if (refuse_create) return failure();
    present = true;
    content.clear();
    return Handle{3};
  }

  Result<Handle> open_append(const std::string&) override {
    if (refuse_open) return failure();
    present = true;
    ++opens;
    return Handle{3};
  }

  Result<int> last_byte(Handle) override {
    return content.empty() ? -1 : static_cast<unsigned char>(content.back());
  }

  Result<std::int64_t> append(Handle, std::string_view bytes) override {
    if (content.size() >= size_limit) return failure();  // EFBIG, ENOSPC
    std::size_t n = std::min({bytes.size(), most_per_write, size_limit - content.size()});
    content.append(bytes.substr(0, n));
    end = static_cast<std::int64_t>(content.size());
    if (after_write) after_write(*this);
    return static_cast<std::int64_t>(n);
  }

  Result<std::int64_t> end_of_last_append(Handle) override { return end; }
  Result<std::int64_t> size(Handle) override { return static_cast<std::int64_t>(content.size()); }

  Result<void> cut_back(Handle, std::int64_t length) override {
    content.resize(static_cast<std::size_t>(length));
    ++cuts;
    return {};
  }

  Result<void> close(Handle) override { return {}; }

  std::string content;
  bool present = false;
  bool refuse_open = false;
  bool refuse_create = false;  // a log that cannot be emptied
  std::uint32_t error = 0;     // the system's reason the failures give
  std::size_t most_per_write = std::string::npos;
  std::size_t size_limit = std::string::npos;
  std::function<void(FakeLogStorage&)> after_write;
  std::int64_t end = -1;
  int opens = 0;
  int cuts = 0;

 private:
  errors::SystemError failure() const { return errors::SystemError{"", error}; }
};

}  // namespace log_test
