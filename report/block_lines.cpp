#include "report/block_lines.hpp"

#include <cstring>
#include <memory>

namespace report {
namespace {

constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

// A line that runs across the end of a block waits here for its rest.
class PendingLine {
 public:
  void append(const char* data, std::size_t size) {
    const std::size_t room = kKeptLineBytes - size_;
    if (size > room) {
      shortened_ = true;
      size = room;
    }
    std::memcpy(bytes_ + size_, data, size);
    size_ += size;
  }
  bool empty() const { return size_ == 0 && !shortened_; }
  std::string_view text() const { return std::string_view(bytes_, size_); }
  bool shortened() const { return shortened_; }
  void clear() {
    size_ = 0;
    shortened_ = false;
  }

 private:
  char bytes_[kKeptLineBytes];
  std::size_t size_ = 0;
  bool shortened_ = false;
};

}  // namespace

bool read_lines(std::FILE* file, LineSink& sink) {
  const auto block = std::make_unique<char[]>(kBlockBytes);
  PendingLine pending;
  std::uint64_t number = 0;
  for (;;) {
    const std::size_t got = std::fread(block.get(), 1, kBlockBytes, file);
    const char* at = block.get();
    const char* const end = at + got;
    while (at < end) {
      const char* newline = static_cast<const char*>(std::memchr(at, '\n', end - at));
      if (newline == nullptr) {
        pending.append(at, end - at);
        break;
      }
      const std::size_t length = newline - at;
      if (pending.empty()) {
        const bool shortened = length > kKeptLineBytes;
        sink.line(std::string_view(at, shortened ? kKeptLineBytes : length), true, shortened,
                  ++number);
      } else {
        pending.append(at, length);
        sink.line(pending.text(), true, pending.shortened(), ++number);
        pending.clear();
      }
      at = newline + 1;
    }
    if (got < kBlockBytes) break;
  }
  if (std::ferror(file)) return false;
  if (!pending.empty()) sink.line(pending.text(), false, pending.shortened(), ++number);
  return true;
}

}  // namespace report
