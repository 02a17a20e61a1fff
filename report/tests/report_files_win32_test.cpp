// A report whose table a spreadsheet holds open: the old page and the old
// table both stay, and the operator reads why.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "report/report.hpp"
#include "scratch_dir.hpp"

namespace {

TEST(Win32Report, ATableHeldByAnotherProgramLeavesBothOldFilesAndSaysSo) {
  report_test::ScratchDir dir;
  dir.write("air-voltage.log", "2020-02-12 14:26:06 , 42.00\r\n");
  dir.write("air-voltage.html", "old page");
  dir.write("air-voltage.csv", "old table");
  // Open as a spreadsheet opens it: reading shared, its removal not.
  const std::wstring table = (dir.path() / "air-voltage.csv").wstring();
  const HANDLE holder = CreateFileW(table.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const report::ReportOutcome outcome =
      report::write_report({dir.file("air-voltage.log"), "", {2026, 12, 21, 5, 0, 0, 0}});
  CloseHandle(holder);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.error, "Impossibile scrivere la tabella " + dir.file("air-voltage.csv") +
                               " (in uso da un altro programma)\n");
  EXPECT_EQ(dir.read("air-voltage.html"), "old page");
  EXPECT_EQ(dir.read("air-voltage.csv"), "old table");
  EXPECT_EQ(dir.entries(), 3u);  // no temporary left
}

}  // namespace
