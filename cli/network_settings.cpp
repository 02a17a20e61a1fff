/*
 * Builds the publisher's settings from the parsed network options, and returns either the complete
 * settings or the text of the first problem met. The checks run in order: CA file, station name,
 * topic length, password. The topic check needs the station's name already settled, since it
 * measures prefix and station together.
 */
#include "cli/network_settings.hpp"

#include "cli/settings_file.hpp"
#include "cli/version.hpp"
#include "publisher/broker_url.hpp"

namespace logger {
namespace {

constexpr std::size_t kPasswordFileMax = 4096;
// A CA bundle as large as a system's whole store still fits.
constexpr std::size_t kCaFileMax = 4u * 1024u * 1024u;
constexpr std::string_view kCertificateStart = "-----BEGIN CERTIFICATE-----";

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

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
  if (!options.ca_file.empty()) {
    const SettingsFileRead ca = read_settings_file(options.ca_file, kCaFileMax);
    if (!ca.problem.empty()) {
      return "impossibile leggere il file della CA: " + quoted(options.ca_file) + " (" +
             ca.problem + ")";
    }
    // Only the PEM start marker is looked for; the certificate itself is not parsed here.
    if (ca.bytes.find(kCertificateStart) == std::string::npos) {
      return "il file della CA non contiene alcun certificato (" + std::string(kCertificateStart) +
             "): " + quoted(options.ca_file);
    }
  }
  // A name from --station has already passed station_name_problem in the option parser; the
  // computer's name has not, so it is checked here.
  if (options.station) {
    settings.station = *options.station;
  } else {
    if (const std::string problem = publisher::station_name_problem(host_name); !problem.empty()) {
      return "il nome del computer non va bene come nome della stazione (" + problem +
             "): usare --station";
    }
    settings.station = host_name;
  }
  if (const std::string problem =
          publisher::topic_length_problem(settings.broker.prefix, settings.station);
      !problem.empty()) {
    return problem;
  }
  if (!options.password_file.empty()) {
    // Never the file's bytes in a message: they are the secret.
    const SettingsFileRead read = read_settings_file(options.password_file, kPasswordFileMax);
    if (!read.problem.empty()) {
      return "impossibile leggere il file della password: " + quoted(options.password_file) + " (" +
             read.problem + ")";
    }
    const std::string& bytes = read.bytes;
    // The password is the first line alone: a file holding abc, a line break and a note gives abc.
    // Without a line break the search returns npos and substr takes all the bytes.
    const std::string password = bytes.substr(0, bytes.find_first_of("\r\n"));
    if (password.empty()) return "file della password vuoto: " + quoted(options.password_file);
    settings.password = password;
  } else if (password_variable != nullptr && !options.broker.user.empty()) {
    // Reached only without a password file, which therefore wins over the variable.
    settings.password = password_variable;
  }
  return settings;
}

}  // namespace logger
