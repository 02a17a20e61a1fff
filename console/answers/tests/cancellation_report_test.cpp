/*
 * Builds stacks of call levels by hand and compares the exact text reported for them. A
 * cancellation lists the levels innermost first, while the fatal report shows the error and then
 * the level that asked. set_statement applies to the innermost level, so a level must be pushed
 * before its statement is set.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/answers/fatal_error.hpp"
#include "console/lifetime/call_levels.hpp"
#include "console/lifetime/cancellation.hpp"

namespace console {
namespace {

TEST(CancellationReport, AtTheFirstQuestion) {
  CallLevels levels;
  ScopedCallLevel main_level(levels, "MAIN", "Crea_log_PM10");
  levels.set_statement(21);
  {
    // With no module the " in ..." part is left out, and a level whose statement was not set shows
    // 0.
    ScopedCallLevel line_input(levels, "LINEINPUT", "");
    EXPECT_EQ(cancellation_report(levels),
              "\r\nCancelled at: LINEINPUT (0)\r\nMAIN (21) in Crea_log_PM10\r\n");
  }
  EXPECT_EQ(cancellation_report(levels), "\r\nCancelled at: MAIN (21) in Crea_log_PM10\r\n");
}

TEST(CancellationReport, InTheLineReaderStatementsBelongToTheirLevels) {
  CallLevels levels;
  levels.push("MAIN", "Crea_log_PM10");
  levels.set_statement(35);
  levels.push("LEGGEDASERIALE", "Crea_log_PM10");
  levels.set_statement(77);
  EXPECT_EQ(cancellation_report(levels),
            "\r\nCancelled at: LEGGEDASERIALE (77) in Crea_log_PM10\r\n"
            "MAIN (35) in Crea_log_PM10\r\n");
  levels.pop();
  levels.set_statement(36);
  EXPECT_EQ(cancellation_report(levels), "\r\nCancelled at: MAIN (36) in Crea_log_PM10\r\n");
}

TEST(CancellationReport, CutsALevelLineAt140CharactersAndKeepsTheLineEnd) {
  CallLevels levels;
  levels.push(std::string(130, 'N'), "MODULE");
  levels.set_statement(70000);  // kept as 16 bits unsigned: 70000 - 65536
  // The full line has 130 + 17 = 147 characters, so the cut at 140 drops " MODULE"; the "Cancelled
  // at: " prefix does not count.
  const std::string line = std::string(130, 'N') + " (4464) in MODULE";
  EXPECT_EQ(cancellation_report(levels), "\r\nCancelled at: " + line.substr(0, 140) + "\r\n");
}

TEST(FatalReport, NamesTheAskingFunctionAndItsStatement) {
  CallLevels levels;
  levels.push("MAIN", "Crea_log_PM10");
  levels.set_statement(22);
  FatalError error{1449, "Syntax error", "&", {"Quit"}};
  EXPECT_EQ(fatal_report(error, levels),
            "\r\nError BASE/1449  Syntax error: &\r\nCalled from MAIN(22)  ");
}

}  // namespace
}  // namespace console
