// A run without a screen writes its lines to the standard streams; a reader
// that stops reading must never hold the acquisition.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

#include "display/stream_output.hpp"

namespace {

// The error stream turned into a pipe for the test's time.
class ErrorStreamPipe {
 public:
  ErrorStreamPipe() {
    if (pipe(ends_) != 0) return;
    saved_ = dup(STDERR_FILENO);
    dup2(ends_[1], STDERR_FILENO);
  }
  ~ErrorStreamPipe() {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    close(ends_[0]);
    close(ends_[1]);
  }
  bool ok() const { return saved_ >= 0; }
  // Fills the pipe to the last byte, as a reader that stopped leaves it.
  void fill() {
    const int flags = fcntl(ends_[1], F_GETFL);
    fcntl(ends_[1], F_SETFL, flags | O_NONBLOCK);
    const std::string block(4096, 'x');
    while (write(ends_[1], block.data(), block.size()) > 0) {
    }
    while (write(ends_[1], "x", 1) > 0) {
    }
    fcntl(ends_[1], F_SETFL, flags);
  }
  std::string drain() {
    const int flags = fcntl(ends_[0], F_GETFL);
    fcntl(ends_[0], F_SETFL, flags | O_NONBLOCK);
    std::string bytes;
    char buffer[65536];
    for (ssize_t n; (n = read(ends_[0], buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
    fcntl(ends_[0], F_SETFL, flags);
    return bytes;
  }

 private:
  int ends_[2] = {-1, -1};
  int saved_ = -1;
};

TEST(StreamOutputPosix, ALineGoesWholeWithItsLineEnd) {
  ErrorStreamPipe stream;
  ASSERT_TRUE(stream.ok());
  EXPECT_TRUE(logger::write_line(logger::Stream::error, "Attenzione: una riga"));
  EXPECT_EQ(stream.drain(), "Attenzione: una riga\n");
}

TEST(StreamOutputPosix, AStreamNobodyReadsDropsTheLineWithoutWaiting) {
  ErrorStreamPipe stream;
  ASSERT_TRUE(stream.ok());
  stream.fill();
  auto written = std::async(std::launch::async, [] {
    return logger::write_line(logger::Stream::error, "Attenzione: una riga");
  });
  const bool returned = written.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  if (!returned) stream.drain();  // frees a write that waits, so the test can end
  ASSERT_TRUE(returned) << "the write waited for a reader";
  EXPECT_FALSE(written.get());
  // Once the reader is back, lines go again.
  stream.drain();
  EXPECT_TRUE(logger::write_line(logger::Stream::error, "di nuovo"));
  EXPECT_EQ(stream.drain(), "di nuovo\n");
}

}  // namespace
