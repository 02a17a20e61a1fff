/*
 * Turns the network options into the publisher's settings, or into an Italian message when they
 * are refused. The plain fields are copied first; the CA file, the station name and the password
 * are then settled in that order. The first failure returns at once, so the caller hears of one
 * problem per call and never gets half-filled settings.
 */
#include "Crea_log_PM10/network_settings.hpp"

#include <cstdio>
#include <memory>

#include "Crea_log_PM10/version.hpp"

namespace logger {
namespace {

constexpr std::size_t kPasswordFileMax = 4096;

// unique_ptr calls this only for a non-null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The file's first line, without its line end; none when unreadable.
std::optional<std::string> first_line(const std::string& path, std::size_t max) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::nullopt;
  std::string bytes(max, '\0');
  const std::size_t got = std::fread(bytes.data(), 1, max, file.get());
  // A short count from fread means either end of file or an error; only ferror tells them apart.
  if (std::ferror(file.get())) return std::nullopt;
  bytes.resize(got);
  // "segreto\r\naltro" is cut at index 7 to "segreto". A file that starts with a line end gives an
  // empty string, which is not the same as nullopt.
  if (const std::size_t end = bytes.find_first_of("\r\n"); end != bytes.npos) bytes.resize(end);
  return bytes;
}

// Opening alone proves too little: on POSIX a directory can open for reading and fail only at the
// read. An empty file counts as readable.
bool readable(const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  char byte = 0;
  (void)std::fread(&byte, 1, 1, file.get());
  return !std::ferror(file.get());
}

}  // namespace

NetworkSettingsResult network_settings(const NetworkOptions& options, const std::string& log_name,
                                       const std::string& host_name,
                                       const char* password_variable) {
  publisher::PublisherSettings settings;
  settings.broker = options.broker;
  settings.log_name = log_name;
  settings.version = std::string(kProgramVersion);
  settings.ca_file = options.ca_file;
  settings.discovery = options.discovery;
  settings.unit = options.unit;
  if (!options.ca_file.empty() && !readable(options.ca_file)) {
    return "impossibile leggere il file della CA: \"" + options.ca_file + "\"";
  }
  if (options.station) {
    settings.station = *options.station;
  } else {
    // Only the computer's name is checked here; a station given in the options is taken as it
    // stands.
    if (const std::string problem = publisher::station_name_problem(host_name); !problem.empty()) {
      return "il nome del computer non va bene come nome della stazione (" + problem +
             "): usare --station";
    }
    settings.station = host_name;
  }
  if (!options.password_file.empty()) {
    const std::optional<std::string> password = first_line(options.password_file, kPasswordFileMax);
    if (!password) {
      return "impossibile leggere il file della password: \"" + options.password_file + "\"";
    }
    if (password->empty()) return "file della password vuoto: \"" + options.password_file + "\"";
    settings.password = *password;
  } else if (password_variable != nullptr && !options.broker.user.empty()) {
    settings.password = password_variable;
  }
  return settings;
}

}  // namespace logger
