#include "report/report.hpp"

#include <gtest/gtest.h>

#include <string>

#include "report/whole_file.hpp"
#include "scratch_dir.hpp"

namespace {

std::size_t lines_in(const std::string& text) {
  std::size_t count = 0;
  for (const char c : text) count += c == '\n';
  return count;
}

TEST(WriteReport, AMissingLogIsOneItalianLineAndNoPage) {
  report_test::ScratchDir dir;
  std::string err;
  EXPECT_EQ(report::write_report(dir.file("air-voltage.log"), dir.file("air-voltage.html"), err),
            1);
  EXPECT_EQ(lines_in(err), 1u);
  EXPECT_NE(err.find("il file non esiste"), std::string::npos) << err;
  EXPECT_EQ(dir.entries(), 0u);
}

TEST(WriteReport, AnOutputThatCannotBeWrittenLeavesNothingBehind) {
  report_test::ScratchDir dir;
  dir.write("air-voltage.log", "2020-02-12 14:26:06 , 42.00\r\n");
  std::string err;
  EXPECT_EQ(report::write_report(dir.file("air-voltage.log"),
                                 dir.file("no-such-folder/air-voltage.html"), err),
            1);
  EXPECT_EQ(lines_in(err), 1u);
  EXPECT_NE(err.find("Impossibile scrivere il rapporto"), std::string::npos) << err;
  EXPECT_EQ(dir.entries(), 1u);
}

TEST(WriteReport, WritesTheWholePageInPlaceOfAnOldOne) {
  report_test::ScratchDir dir;
  dir.write("air-voltage.log", "2020-02-12 14:26:06 , 42.00\r\n<b>\r\n");
  dir.write("air-voltage.html", "old page");
  std::string err;
  EXPECT_EQ(report::write_report(dir.file("air-voltage.log"), dir.file("air-voltage.html"), err),
            0);
  EXPECT_EQ(err, "");
  const std::string page = dir.read("air-voltage.html");
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(page.find("</html>"), std::string::npos);
  EXPECT_NE(page.find("&lt;b&gt;"), std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_EQ(dir.entries(), 2u);  // the log and the page: no temporary file left
}

TEST(WriteWholeFile, ReplacesAnExistingFile) {
  report_test::ScratchDir dir;
  dir.write("page", "old");
  EXPECT_TRUE(report::write_whole_file(dir.file("page"), "new"));
  EXPECT_EQ(dir.read("page"), "new");
  EXPECT_EQ(dir.entries(), 1u);
}

}  // namespace
