/*
 * Runs write_report on logs in a scratch directory, with a fixed creation time, and judges it by
 * the outcome returned and by what is on disk afterwards. A success has status 0, no error and a
 * text naming the page and the table; the failures tested have status 1 and leave the files that
 * were there as they were. Counts of directory entries catch temporary files left behind. The
 * functions that derive the output names and the one that replaces a whole file are also tested
 * directly.
 */
#include "report/report.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "report/whole_file.hpp"
#include "scratch_dir.hpp"

namespace {

// Counts newline characters, not stretches of text: a message without its newline would give 0, so
// a test for 1 requires the newline too.
std::size_t lines_in(const std::string& text) {
  std::size_t count = 0;
  for (const char c : text) count += c == '\n';
  return count;
}

// Fixed, so that the page's creation line can be compared exactly, with the 5 minutes and 9
// seconds padded to "05" and "09".
constexpr values::CivilTime kMade{2026, 12, 20, 16, 5, 9, 0};

// An empty page leaves the path to write_report, which then puts the page beside the log.
report::ReportOutcome report_of(const std::string& log, const std::string& page = "") {
  return report::write_report({log, page, kMade});
}

TEST(WriteReport, AMissingLogIsOneItalianLineAndNoPage) {
  report_test::ScratchDir dir;
  const report::ReportOutcome outcome = report_of(dir.file("air-voltage.log"));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(lines_in(outcome.error), 1u);
  EXPECT_NE(outcome.error.find("il file non esiste"), std::string::npos) << outcome.error;
  EXPECT_EQ(outcome.written, "");
  // The directory started empty and stays so: a log that cannot be read leaves neither an empty
  // page nor a table.
  EXPECT_EQ(dir.entries(), 0u);
}

TEST(WriteReport, AFolderAsTheLogIsRefusedAtOnce) {
  report_test::ScratchDir dir;
  std::filesystem::create_directory(dir.path() / "air-voltage.log");
  const report::ReportOutcome outcome = report_of(dir.file("air-voltage.log"));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.error.find("non è un file normale"), std::string::npos) << outcome.error;
  EXPECT_EQ(dir.entries(), 1u);
}

TEST(WriteReport, AnOutputThatCannotBeWrittenLeavesNothingBehind) {
  report_test::ScratchDir dir;
  dir.write("air-voltage.log", "2020-02-12 14:26:06 , 42.00\r\n");
  const report::ReportOutcome outcome =
      report_of(dir.file("air-voltage.log"), dir.file("no-such-folder/air-voltage.html"));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(lines_in(outcome.error), 1u);
  // The system's reason in Italian words (the folder is missing), not a bare number.
  const std::string head =
      "Impossibile scrivere il rapporto " + dir.file("no-such-folder/air-voltage.html") + " (";
  // An ASSERT, as the substr after it throws when the error is shorter than the head.
  ASSERT_EQ(outcome.error.substr(0, head.size()), head) << outcome.error;
  const std::string reason = outcome.error.substr(head.size());
  // At least two characters of reason before the closing parenthesis and the newline.
  EXPECT_GT(reason.size(), 3u);
  EXPECT_EQ(reason.substr(reason.size() - 2), ")\n");
  EXPECT_EQ(reason.find("errore di sistema"), std::string::npos) << reason;
  EXPECT_EQ(dir.entries(), 1u);
}

TEST(WriteReport, ThePageAndTheTableGoBesideTheLogAndAreNamed) {
  report_test::ScratchDir dir;
  // The folder's name has a dot too, which must not be taken for the start of the log's extension.
  std::filesystem::create_directory(dir.path() / "station.d");
  // The middle line is no record and looks like a tag, so the page has to show it escaped.
  // Changing any of these lines also changes the size expected below.
  dir.write("station.d/air.log",
            "2020-02-12 14:26:06 , 42.00\r\n<b>\r\n2020-02-12 14:29:07 , 1.50\r\n");
  // An old page in place, so that the test covers replacing one as well as making the new table.
  dir.write("station.d/air.html", "old page");
  const report::ReportOutcome outcome = report_of(dir.file("station.d/air.log"));
  EXPECT_EQ(outcome.status, 0) << outcome.error;
  EXPECT_EQ(outcome.error, "");
  EXPECT_EQ(outcome.written, "Rapporto scritto in " + dir.file("station.d/air.html") +
                                 "\nTabella dei giorni (CSV) in " + dir.file("station.d/air.csv") +
                                 "\n");
  const std::string page = dir.read("station.d/air.html");
  // Searching backwards from position 0 can match only at the very start, so the page must begin
  // with the doctype.
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(page.find("</html>"), std::string::npos);
  EXPECT_NE(page.find("&lt;b&gt;"), std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  // Which log, how big, its first and last record, and when the page was made.
  EXPECT_NE(page.find("<title>Rapporto di air.log</title>"), std::string::npos);
  // The page shows the absolute path without "." or ".." parts, so the expected text is built the
  // same way.
  const std::string shown =
      std::filesystem::absolute(dir.path() / "station.d/air.log").lexically_normal().string();
  EXPECT_NE(page.find("<span id=\"log-percorso\">" + shown + "</span>"), std::string::npos)
      << page.substr(0, 900);
  // 29 + 5 + 28 bytes for the three lines, each with its \r\n.
  EXPECT_NE(page.find("<span id=\"log-dimensione\">62 byte</span>"), std::string::npos);
  EXPECT_NE(page.find("prima registrazione <span id=\"log-prima\">2020-02-12 14:26:06</span>, "
                      "ultima <span id=\"log-ultima\">2020-02-12 14:29:07</span>"),
            std::string::npos);
  EXPECT_NE(page.find("Rapporto creato il 2026-12-20 alle 16:05:09"), std::string::npos);
  // Three bytes of UTF-8 byte order mark and five of "Data;". The literal is split because the D
  // and the a after \xBF are hex digits and would be read as part of the escape.
  EXPECT_EQ(dir.read("station.d/air.csv").substr(0, 8),
            "\xEF\xBB\xBF"
            "Data;");
  // The log, the page and the table: no temporary file left.
  std::size_t entries = 0;
  // dir.entries() looks only at the top level, where station.d counts as one, so the folder is
  // walked here.
  for ([[maybe_unused]] const auto& e :
       std::filesystem::directory_iterator(dir.path() / "station.d"))
    ++entries;
  EXPECT_EQ(entries, 3u);
}

// The table marks the day whose chart is shown: the one whose link was
// followed (its section the :target), else the last one, shown by default.
TEST(WriteReport, TheTableMarksTheDayShown) {
  report_test::ScratchDir dir;
  // Two days, so that the rule for the day shown by default can be told from the rules for each
  // day's link.
  dir.write("air-voltage.log", "2020-02-12 14:26:06 , 42.00\r\n2020-02-13 14:26:06 , 43.00\r\n");
  ASSERT_EQ(report_of(dir.file("air-voltage.log")).status, 0);
  const std::string page = dir.read("air-voltage.html");
  // Cut at the end of the style sheet, so that the same text further down the page cannot pass for
  // a rule.
  const std::string style = page.substr(0, page.find("</style>"));
  EXPECT_NE(style.find("body:has(#g-2020-02-12:target) #t-2020-02-12 td,"), std::string::npos);
  EXPECT_NE(style.find("body:has(#g-2020-02-13:target) #t-2020-02-13 td,"), std::string::npos);
  EXPECT_NE(style.find("body:not(:has(.giorno:target)) #t-2020-02-13 td{background"),
            std::string::npos)
      << style;
  EXPECT_NE(page.find("<tr id=\"t-2020-02-12\"><td><a href=\"#g-2020-02-12\">"), std::string::npos);
  EXPECT_NE(page.find("<section class=\"giorno\" id=\"g-2020-02-13\">"), std::string::npos);
}

// The table's name is derived from the page's, not from the log's. Only the last extension is
// replaced: old.2020.log gives old.2020.html. A dot in a folder's name, or one that starts the
// file's name, begins no extension, so "dir/.log" gets ".html" appended and "dir/.log.html" then
// becomes "dir/.log.csv".
TEST(WriteReport, NamesBesideAFile) {
  const struct {
    const char* log;
    const char* page;
    const char* csv;
  } cases[] = {
      {"air-voltage.log", "air-voltage.html", "air-voltage.csv"},
      {"/var/lib/x.y/air", "/var/lib/x.y/air.html", "/var/lib/x.y/air.csv"},
      {"old.2020.log", "old.2020.html", "old.2020.csv"},
      {"dir/.log", "dir/.log.html", "dir/.log.csv"},
      {"C:\\misure\\air.log", "C:\\misure\\air.html", "C:\\misure\\air.csv"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(report::page_path_beside(c.log), c.page);
    EXPECT_EQ(report::csv_path_beside(c.page), c.csv);
  }
}

// Whatever the name of the page (or of the table beside it), when it is
// the log the report touches nothing.
TEST(WriteReport, NeverWritesOverTheLog) {
  const std::string log_text = "2020-02-12 14:26:06 , 42.00\r\n";
  // Comparing the paths as written would miss the last two cases: one reaches the log through
  // "..", the other is a second name for the same file.
  const struct {
    const char* log;
    const char* page;
    const char* link;  // a hard link to the log made first, or null
  } cases[] = {
      {"same.log", "same.log", nullptr},
      {"same.html", "", nullptr},        // the page beside the log is the log
      {"day.csv", "day.html", nullptr},  // the table beside the page is the log
      {"air.log", "./sub/../air.log", nullptr},
      {"air.log", "other.html", "other.html"},
  };
  for (const auto& c : cases) {
    report_test::ScratchDir dir;
    // On POSIX "./sub/../air.log" resolves only if sub exists.
    std::filesystem::create_directory(dir.path() / "sub");
    dir.write(c.log, log_text);
    if (c.link != nullptr)
      std::filesystem::create_hard_link(dir.path() / c.log, dir.path() / c.link);
    // Counted after the set-up, as the case with a hard link starts with one entry more.
    const std::size_t before = dir.entries();
    // An empty page must be passed on empty: dir.file("") would name the directory itself.
    const report::ReportOutcome outcome =
        report_of(dir.file(c.log), *c.page == '\0' ? "" : dir.file(c.page));
    EXPECT_EQ(outcome.status, 1) << c.log << " " << c.page;
    EXPECT_EQ(lines_in(outcome.error), 1u);
    EXPECT_NE(outcome.error.find("nessun file è stato toccato"), std::string::npos)
        << outcome.error;
    EXPECT_EQ(dir.read(c.log), log_text);
    EXPECT_EQ(dir.entries(), before);
  }
}

TEST(WriteReport, ATableThatCannotBeReplacedLeavesTheOldPageToo) {
  report_test::ScratchDir dir;
  dir.write("air-voltage.log", "2020-02-12 14:26:06 , 42.00\r\n");
  dir.write("air-voltage.html", "old page");
  // A folder with something in it where the table goes: no rename replaces it.
  std::filesystem::create_directory(dir.path() / "air-voltage.csv");
  // entries() does not go into folders, so this file is not among the three counted at the end.
  dir.write("air-voltage.csv/kept", "");
  const report::ReportOutcome outcome = report_of(dir.file("air-voltage.log"));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.written, "");
  const std::string head = "Impossibile scrivere la tabella " + dir.file("air-voltage.csv") + " (";
  EXPECT_EQ(outcome.error.substr(0, head.size()), head) << outcome.error;
  // Nothing stands in the way of the page itself, so its old text shows that a table that fails
  // holds back the new page as well.
  EXPECT_EQ(dir.read("air-voltage.html"), "old page");
  EXPECT_EQ(dir.entries(), 3u);  // the log, the page, the folder: no temporary left
}

TEST(WriteWholeFile, ReplacesAnExistingFile) {
  report_test::ScratchDir dir;
  dir.write("page", "old");
  EXPECT_TRUE(report::write_whole_file(dir.file("page"), "new").ok());
  EXPECT_EQ(dir.read("page"), "new");
  // The temporary file that carried the new text has taken the name "page", so no second entry is
  // left.
  EXPECT_EQ(dir.entries(), 1u);
}

}  // namespace
