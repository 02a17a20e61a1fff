/*
 * Moves the records the log still holds into a file beside it and words the message for the
 * operator. The count is read before the records are taken out of the log. From then on the local
 * copy serves both the write and the report, so a failed write still leaves the text to show.
 */
#include "log/rescue.hpp"

#include <cstdio>

namespace logger {

std::string rescue_file_name(const values::CivilTime& now, std::uint64_t process_id) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", now.year, now.month, now.day,
                now.hour, now.minute, now.second);
  return "air-voltage-non-scritti-" + std::string(stamp) + "-" + std::to_string(process_id) +
         ".log";
}

std::string rescue_report(std::size_t count, std::string_view log_name,
                          const std::optional<std::string>& path, std::string_view records) {
  const std::string head =
      "Attenzione: " + std::to_string(count) + " dati non scritti su " + std::string(log_name);
  if (path) return head + ", salvati in " + *path + "\r\n";
  return head + " e nessun file di salvataggio possibile; eccoli:\r\n" + std::string(records);
}

std::string rescue_kept_records(LogFile& log, values::Clock& clock) {
  const std::size_t count = log.kept();
  if (count == 0) return {};
  const std::string records = log.take_kept();
  const std::string& name = log.name();
  // Either separator ends the directory: "a/b\c.log" gives "a/b", while a bare name gives "", the
  // working directory.
  const std::size_t slash = name.find_last_of("/\\");
  const std::string directory = slash == std::string::npos ? std::string() : name.substr(0, slash);
  const std::optional<std::string> path = write_rescue_file(
      directory, rescue_file_name(clock.local_now(), current_process_id()), records);
  return rescue_report(count, log.shown_name(), path, records);
}

}  // namespace logger
