/*
 * Sets up with FIFOs and symbolic links what a plain file cannot show, a log that is no regular
 * file and a page path that leads back to the log, and expects write_report to return status 1 and
 * replace nothing.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "report/report.hpp"
#include "scratch_dir.hpp"

namespace {

// Opening a FIFO nobody writes would wait for ever, reading a device may
// never end: both are refused before any read.
TEST(WriteReport, ALogThatIsNoRegularFileIsRefusedAtOnce) {
  report_test::ScratchDir dir;
  ASSERT_EQ(mkfifo(dir.file("fifo.log").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir.path() / "zero.log");
  for (const char* name : {"fifo.log", "zero.log"}) {
    const report::ReportOutcome outcome = report::write_report({dir.file(name), "", {}});
    EXPECT_EQ(outcome.status, 1) << name;
    EXPECT_EQ(outcome.error,
              "Impossibile leggere il log " + dir.file(name) + ": non è un file normale\n");
  }
  // Only the FIFO and the link made above: no page, table or temporary file came of either
  // refusal.
  EXPECT_EQ(dir.entries(), 2u);
}

TEST(WriteReport, APageThatIsALinkToTheLogIsRefused) {
  report_test::ScratchDir dir;
  dir.write("air-voltage.log", "2020-02-12 14:26:06 , 42.00\r\n");
  std::filesystem::create_symlink(dir.file("air-voltage.log"), dir.path() / "page.html");
  const report::ReportOutcome outcome =
      report::write_report({dir.file("air-voltage.log"), dir.file("page.html"), {}});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(dir.read("air-voltage.log"), "2020-02-12 14:26:06 , 42.00\r\n");
  // The log's text alone would not prove it: a rename onto page.html replaces the link and leaves
  // its target as it was.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "page.html"));
}

}  // namespace
