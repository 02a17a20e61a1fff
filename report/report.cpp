#include "report/report.hpp"

#include <cerrno>
#include <cstdio>

#include "report/block_lines.hpp"
#include "report/html_page.hpp"
#include "report/log_summary.hpp"
#include "report/summary_sink.hpp"
#include "report/whole_file.hpp"

namespace report {

int write_report(const std::string& log_path, const std::string& output_path, std::string& error) {
  std::FILE* log = std::fopen(log_path.c_str(), "rb");
  if (log == nullptr) {
    if (errno == ENOENT) {
      error = "Impossibile leggere il log " + log_path + ": il file non esiste\n";
    } else {
      error = "Impossibile leggere il log " + log_path + ": apertura non riuscita\n";
    }
    return 1;
  }
  LogSummary summary;
  SummarySink sink(summary);
  const bool read = read_lines(log, sink);
  std::fclose(log);
  if (!read) {
    error = "Impossibile leggere il log " + log_path + ": errore di lettura\n";
    return 1;
  }
  if (!write_whole_file(output_path, page_html(summary, log_path))) {
    error = "Impossibile scrivere il rapporto " + output_path + "\n";
    return 1;
  }
  return 0;
}

}  // namespace report
