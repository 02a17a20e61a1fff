#include "report/report.hpp"

#include <filesystem>
#include <system_error>

#include "errors/system_error.hpp"
#include "report/block_lines.hpp"
#include "report/csv_table.hpp"
#include "report/html_page.hpp"
#include "report/log_summary.hpp"
#include "report/report_files.hpp"
#include "report/summary_sink.hpp"
#include "report/whole_file.hpp"

namespace report {
namespace {

std::string with_extension(const std::string& path, std::string_view extension) {
  const std::size_t name_start =
      path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1;
  const std::size_t dot = path.rfind('.');
  // A dot that starts the name (".log") is part of the name, not an extension.
  const bool has_extension = dot != std::string::npos && dot > name_start;
  return (has_extension ? path.substr(0, dot) : path) + std::string(extension);
}

std::string log_error(const std::string& log_path, const errors::SystemError& failure) {
  std::string reason =
      errors::is_missing(failure) ? "il file non esiste" : errors::reason_of(failure);
  if (reason.empty()) reason = "apertura non riuscita";
  return "Impossibile leggere il log " + log_path + ": " + reason + "\n";
}

// The path as the page shows it: absolute, so that a page handed on still
// says which log it is about. Names are UTF-8 (Windows' narrow strings in
// the library would be the ANSI code page).
std::string shown_path(const std::string& path) {
  std::error_code error;
  const std::u8string_view utf8(reinterpret_cast<const char8_t*>(path.data()), path.size());
  const std::filesystem::path absolute = std::filesystem::absolute(utf8, error);
  if (error) return path;
  const std::u8string shown = absolute.lexically_normal().u8string();
  return std::string(shown.begin(), shown.end());
}

ReportOutcome& cannot_write(const char* what, const StagedFile& file, ReportOutcome& outcome) {
  outcome.error = std::string("Impossibile scrivere ") + what + " " + file.path() +
                  errors::notice_tail("", file.failure().code) + "\n";
  return outcome;
}

}  // namespace

std::string page_path_beside(const std::string& log_path) {
  return with_extension(log_path, ".html");
}

std::string csv_path_beside(const std::string& page_path) {
  return with_extension(page_path, ".csv");
}

ReportOutcome write_report(const ReportRequest& request) {
  ReportOutcome outcome;
  const std::string page_path =
      request.page_path.empty() ? page_path_beside(request.log_path) : request.page_path;
  const std::string csv_path = csv_path_beside(page_path);

  const errors::Result<OpenedLog> opened = open_log(request.log_path);
  if (!opened) {
    outcome.error = log_error(request.log_path, opened.error());
    return outcome;
  }
  const OpenedLog& log = *opened;
  // Writing a page takes its name from whatever file had it: were that the
  // log (under any name, through any link), every record would be gone.
  for (const std::string* output : {&page_path, &csv_path}) {
    if (identity_of(*output) == log.identity) {
      std::fclose(log.file);
      outcome.error = "Impossibile scrivere il rapporto " + *output + ": è il log " +
                      request.log_path + " stesso; nessun file è stato toccato\n";
      return outcome;
    }
  }
  LogSummary summary;
  SummarySink sink(summary);
  const bool read = read_lines(log.file, sink);
  const std::uint32_t read_code = read ? 0 : last_system_error();
  std::fclose(log.file);
  if (!read) {
    outcome.error = "Impossibile leggere il log " + request.log_path + ": errore di lettura" +
                    errors::notice_tail("", read_code) + "\n";
    return outcome;
  }
  const PageFacts facts{shown_path(request.log_path), log.size, request.made};
  // Both written before either takes its name, and the table named first:
  // a table that cannot be replaced (a spreadsheet holds it) leaves the old
  // page beside it too, the two of one report.
  StagedFile page(page_path, page_html(summary, facts));
  if (!page.written()) return cannot_write("il rapporto", page, outcome);
  StagedFile table(csv_path, csv_table(summary));
  if (!table.written() || !table.take_name()) return cannot_write("la tabella", table, outcome);
  if (!page.take_name()) return cannot_write("il rapporto", page, outcome);
  outcome.status = 0;
  outcome.written =
      "Rapporto scritto in " + page_path + "\nTabella dei giorni (CSV) in " + csv_path + "\n";
  return outcome;
}

}  // namespace report
