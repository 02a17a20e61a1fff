// How long the log takes to catch up after an outage: eight days of one
// record a second (691,200 records) kept in memory, then written to a real
// file once the log can be written again.
//
//   catch_up_bench [DIRECTORY] [RECORDS]
//
// Prints the records, the bytes, the time of the catch-up and the writes it
// made, and checks that the file holds every record once, in order.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "log/log_file.hpp"
#include "log/log_storage.hpp"

namespace {

// The real storage, with its appends counted and, while `blocked`, every
// open refused as a full or missing medium would.
class CountingStorage final : public logger::LogStorage {
 public:
  explicit CountingStorage(logger::LogStorage& real) : real_(real) {}
  bool exists(const std::string& name) override { return real_.exists(name); }
  Result<Handle> create(const std::string& name) override { return real_.create(name); }
  Result<Handle> open_append(const std::string& name) override {
    if (blocked) return errors::SystemError{name, 0};
    return real_.open_append(name);
  }
  Result<int> last_byte(Handle handle) override { return real_.last_byte(handle); }
  Result<std::int64_t> append(Handle handle, std::string_view bytes) override {
    ++appends;
    return real_.append(handle, bytes);
  }
  Result<std::int64_t> end_of_last_append(Handle handle) override {
    return real_.end_of_last_append(handle);
  }
  Result<std::int64_t> size(Handle handle) override { return real_.size(handle); }
  Result<void> cut_back(Handle handle, std::int64_t length) override {
    return real_.cut_back(handle, length);
  }
  Result<void> close(Handle handle) override { return real_.close(handle); }

  bool blocked = false;
  long appends = 0;

 private:
  logger::LogStorage& real_;
};

std::string record(long i) {
  char text[64];
  std::snprintf(text, sizeof text, "2020-02-%02ld %02ld:%02ld:%02ld , %ld.00", 1 + i / 86400,
                i / 3600 % 24, i / 60 % 60, i % 60, i % 1000);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path directory =
      argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
  const long count = argc > 2 ? std::atol(argv[2]) : static_cast<long>(logger::kKeptRecordsBound);
  const std::string name = (directory / "catch-up-bench.log").string();
  std::filesystem::remove(name);

  const std::unique_ptr<logger::LogStorage> disk = logger::make_system_log_storage();
  CountingStorage storage(*disk);
  logger::LogFile log(
      storage, [](std::string_view) {}, name);
  log.prepare(values::Answer{});
  storage.blocked = true;
  for (long i = 0; i < count; ++i) log.append(record(i));
  storage.blocked = false;

  // The next record arrives: the kept ones go first, then it.
  const auto start = std::chrono::steady_clock::now();
  log.append(record(count));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::ifstream file(name, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(file)), {});
  std::string expected;
  for (long i = 0; i <= count; ++i) expected += record(i) + "\r\n";
  const bool whole = written == expected && log.kept() == 0;
  std::filesystem::remove(name);

  std::printf("records %ld  bytes %zu  catch-up %.3f s  writes %ld  %s\n", count, written.size(),
              seconds, storage.appends, whole ? "every record once, in order" : "LOG WRONG");
  return whole ? 0 : 1;
}
