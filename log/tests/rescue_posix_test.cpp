// The rescue file at the end: beside the log, else in the temporary folder,
// never over an existing file; the report says where, or holds the records.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "log/log_file.hpp"
#include "log/rescue.hpp"
#include "log_fake_storage.hpp"
#include "log_temp_dir.hpp"

namespace {

class FixedClock final : public values::Clock {
 public:
  values::CivilTime local_now() override { return {2026, 12, 20, 8, 34, 5, 0}; }
  std::uint32_t milliseconds() override { return 0; }
  void sleep_ms(std::uint32_t) override {}
};

// TMPDIR for the length of a test.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::string& path) { setenv("TMPDIR", path.c_str(), 1); }
  ~TemporaryFolder() { unsetenv("TMPDIR"); }
};

TEST(RescueFile, NameCarriesTheTimeAndTheProcess) {
  EXPECT_EQ(logger::rescue_file_name({2026, 12, 20, 8, 34, 5, 0}, 4242),
            "air-voltage-non-scritti-20261220-083405-4242.log");
}

TEST(RescueFile, BesideTheLogElseInTheTemporaryFolderNeverOverAFile) {
  log_test::TempDir beside;
  log_test::TempDir temporary;
  const TemporaryFolder tmpdir(temporary.path().string());
  const std::string name = "air-voltage-non-scritti-x.log";

  const auto first = logger::write_rescue_file(beside.path().string(), name, "a\r\n");
  ASSERT_TRUE(first);
  EXPECT_EQ(std::filesystem::path(*first), beside.path() / name);
  // The name is taken beside the log: the second goes to the temporary folder.
  const auto second = logger::write_rescue_file(beside.path().string(), name, "b\r\n");
  ASSERT_TRUE(second);
  EXPECT_EQ(std::filesystem::path(*second), temporary.path() / name);
  EXPECT_EQ(log_test::read_file(beside.file(name)), "a\r\n");
  EXPECT_EQ(log_test::read_file(temporary.file(name)), "b\r\n");
  // Taken in both places: no file at all.
  EXPECT_FALSE(logger::write_rescue_file(beside.path().string(), name, "c\r\n"));
}

TEST(RescueFile, KeptRecordsGoToAFileBesideTheLogAndTheReportSaysWhere) {
  log_test::TempDir dir;
  log_test::FakeLogStorage storage;
  storage.refuse_open = true;
  logger::LogFile log(
      storage, [](std::string_view) {}, dir.file("air-voltage.log"));
  log.append("2020-02-12 14:26:06 , 1.00");
  log.append("2020-02-12 14:26:07 , 2.00");
  FixedClock clock;
  const std::string report = logger::rescue_kept_records(log, clock);
  EXPECT_EQ(log.kept(), 0u);
  const std::string file =
      dir.file(logger::rescue_file_name(clock.local_now(), logger::current_process_id()));
  EXPECT_EQ(log_test::read_file(file),
            "2020-02-12 14:26:06 , 1.00\r\n2020-02-12 14:26:07 , 2.00\r\n");
  EXPECT_EQ(report,
            "Attenzione: 2 dati non scritti su air-voltage.log, salvati in " + file + "\r\n");
  EXPECT_EQ(logger::rescue_kept_records(log, clock), "");  // nothing kept: nothing to say
}

TEST(RescueFile, WithoutAnyFileTheReportHoldsTheRecords) {
  EXPECT_EQ(
      logger::rescue_report(1, "air-voltage.log", std::nullopt, "2020-02-12 14:26:06 , 1.00\r\n"),
      "Attenzione: 1 dati non scritti su air-voltage.log e nessun file di salvataggio "
      "possibile; eccoli:\r\n2020-02-12 14:26:06 , 1.00\r\n");
}

}  // namespace
