#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "display/stream_output.hpp"

namespace logger {
namespace {

// Bytes a stream may have waiting; a line beyond them is dropped.
constexpr std::size_t kWaitingLimit = 64 * 1024;

// Windows has no write that is sure not to wait on every kind of standard
// handle: PIPE_NOWAIT is refused by a pipe another runtime made (Wine's
// from its POSIX parent), and a console whose window is selecting text
// holds every write. So a thread of the stream's own writes, blocking as
// long as it must, and the acquisition only hands it whole lines.
class StreamWriter {
 public:
  explicit StreamWriter(HANDLE handle) : handle_(handle) {
    std::thread([this] { run(); }).detach();  // for the process's life
  }

  bool add(std::string_view bytes) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (broken_ || waiting_.size() + bytes.size() > kWaitingLimit) return false;
    waiting_.append(bytes);
    wake_.notify_one();
    return true;
  }

  void settle(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    (void)idle_.wait_for(lock, limit,
                         [this] { return broken_ || (waiting_.empty() && !writing_); });
  }

 private:
  void run() {
    std::string sending;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        writing_ = false;
        idle_.notify_all();
        wake_.wait(lock, [this] { return !waiting_.empty(); });
        sending.swap(waiting_);
        writing_ = true;
      }
      if (!write_all(sending)) {
        const std::lock_guard<std::mutex> lock(mutex_);
        broken_ = true;  // closed (nobody reads any more), or gone
        waiting_.clear();
        writing_ = false;
        idle_.notify_all();
        return;
      }
      sending.clear();
    }
  }

  bool write_all(std::string_view bytes) const {
    while (!bytes.empty()) {
      DWORD written = 0;
      const auto chunk = static_cast<DWORD>(bytes.size());
      if (!WriteFile(handle_, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
      bytes.remove_prefix(written);
    }
    return true;
  }

  const HANDLE handle_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::string waiting_;
  bool writing_ = false;
  bool broken_ = false;
};

// Made at a stream's first line and never destroyed: its thread may be
// held in a write when the process ends.
StreamWriter* writer(Stream stream, bool make) {
  static StreamWriter* writers[2] = {nullptr, nullptr};
  StreamWriter*& w = writers[stream == Stream::output ? 0 : 1];
  if (w == nullptr && make) {
    const HANDLE handle =
        GetStdHandle(stream == Stream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
    w = new StreamWriter(handle);
  }
  return w;
}

}  // namespace

bool write_line(Stream stream, std::string_view line) {
  StreamWriter* w = writer(stream, true);
  if (w == nullptr) return false;
  static std::string bytes;
  bytes.assign(line);
  bytes += "\r\n";
  return w->add(bytes);
}

void settle_lines(std::uint32_t limit_ms) {
  for (const Stream stream : {Stream::output, Stream::error}) {
    if (StreamWriter* w = writer(stream, false)) w->settle(std::chrono::milliseconds(limit_ms));
  }
}

}  // namespace logger
