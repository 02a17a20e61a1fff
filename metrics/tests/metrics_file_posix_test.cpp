// The system's side of the metrics file: readable by everyone whatever the
// umask, and a second claim on it refused while the first one holds.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "metrics/metrics_claim.hpp"
#include "metrics/metrics_file.hpp"

namespace metrics {
namespace {

class MetricsFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "crea-metrics-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string in_folder(const char* name) const { return (folder_ / name).string(); }

  std::filesystem::path folder_;
};

TEST_F(MetricsFolder, TheFileIsReadableByEveryoneUnderAServicesUmask) {
  const std::string path = in_folder("crea.prom");
  const mode_t before = ::umask(027);
  const auto error = replace_file(path, "crea_log_up 1\n");
  ::umask(before);
  ASSERT_EQ(error, std::nullopt);
  struct stat facts {};
  ASSERT_EQ(::stat(path.c_str(), &facts), 0);
  EXPECT_EQ(facts.st_mode & 07777, 0644u);
}

TEST_F(MetricsFolder, ASecondClaimIsRefusedWhileTheFirstHolds) {
  const std::string lock = lock_name(in_folder("crea.prom"));
  EXPECT_EQ(lock_companion(lock), LockResult::locked);
  // Another open file takes its own lock, as another program would.
  EXPECT_EQ(lock_companion(lock), LockResult::held);
  EXPECT_EQ(lock_companion(in_folder("none/.crea.prom.lock")), LockResult::unusable);
}

}  // namespace
}  // namespace metrics
