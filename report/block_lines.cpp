#include "report/block_lines.hpp"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <memory>

namespace report {
namespace {

// Small enough to stay in the processor's cache between the read that fills
// it and the scan that splits it (a block of 1 MiB ran a quarter slower).
constexpr std::size_t kBlockBytes = std::size_t{1} << 17;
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

// The first '\n' in [at, end), or null. A record is some thirty bytes: over
// so short a way sixteen bytes at a time (SSE2, which every x86-64 has) or
// eight (a byte is '\n' where the word xor '\n'...'\n' has a zero byte)
// are quicker than a call of memchr.
const char* find_newline(const char* at, const char* end) {
#if defined(__SSE2__)
  const __m128i newlines = _mm_set1_epi8('\n');
  for (; end - at >= 16; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const int found = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, newlines));
    if (found != 0) return at + std::countr_zero(static_cast<unsigned>(found));
  }
#endif
  constexpr std::uint64_t kNewlines = 0x0A0A0A0A0A0A0A0Au;
  constexpr std::uint64_t kLows = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  for (; end - at >= 8; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    const std::uint64_t x = word ^ kNewlines;
    const std::uint64_t zero_bytes = (x - kLows) & ~x & kHighs;
    // The lowest flagged byte is exact (a borrow only flags bytes above a
    // zero one); little-endian, so it is the first in memory.
    if (zero_bytes != 0) return at + std::countr_zero(zero_bytes) / 8;
  }
  return static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
}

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
      const char* newline = find_newline(at, end);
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
