/*
 * Gives a test its own directory with helpers to fill and inspect it, and turns log text into a
 * summary by way of a real file there.
 */
#include "scratch_dir.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "report/block_lines.hpp"
#include "report/summary_sink.hpp"

namespace report_test {

// The random number keeps test programs that run at once out of each other's directory.
ScratchDir::ScratchDir() {
  std::random_device random;
  path_ = std::filesystem::temp_directory_path() / ("crea-report-" + std::to_string(random()));
  std::filesystem::create_directories(path_);
}

// The overload with an error code, as an exception leaving a destructor ends the program.
ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDir::write(std::string_view name, std::string_view contents) const {
  std::ofstream out(path_ / name, std::ios::binary);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  if (!out) throw std::runtime_error("cannot write the test file");
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string ScratchDir::read(std::string_view name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::size_t ScratchDir::entries() const {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(path_)) ++count;
  return count;
}

report::LogSummary summary_of(std::string_view contents) {
  ScratchDir dir;
  dir.write("air-voltage.log", contents);
  report::LogSummary summary;
  report::SummarySink sink(summary);
  std::FILE* file = std::fopen(dir.file("air-voltage.log").c_str(), "rb");
  if (file == nullptr) throw std::runtime_error("cannot open the test log");
  const bool read = report::read_lines(file, sink);
  // Closed before the throw, so that it does not leak, and before dir is destroyed, as Windows
  // does not remove a file held open like this.
  std::fclose(file);
  if (!read) throw std::runtime_error("cannot read the test log");
  return summary;
}

}  // namespace report_test
