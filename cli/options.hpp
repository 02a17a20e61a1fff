#pragma once
// The command line of an unattended station: options that answer the two
// questions in advance, and a few actions that end without an acquisition.
// Pure logic: main prints what comes out and acts on it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "log/log_name.hpp"
#include "publisher/broker_url.hpp"

namespace logger {

enum class Action { run, help, version, list_ports, report };

// The answer that --keep or --renew gives to the second question.
enum class LogStart : std::int32_t { keep = 0, renew = 1 };

// --port: a number 1..256, or (on POSIX) a device path kept as given.
struct PortOption {
  std::int32_t number = 0;  // 0 when a path was given
  std::string path;         // empty when a number was given

  bool is_path() const { return !path.empty(); }
  friend bool operator==(const PortOption&, const PortOption&) = default;
};

inline constexpr std::string_view kDefaultReportLog = kLogFileName;

// --mqtt and its companions: the records also go to an MQTT broker. The
// files are only named here; main reads them before anything is touched.
struct NetworkOptions {
  publisher::BrokerAddress broker;
  std::string ca_file;                 // --mqtt-ca; empty: the system's store
  std::optional<std::string> station;  // --station; none: the host name
  std::string password_file;           // --mqtt-password-file; empty: the environment
  bool discovery = false;              // --mqtt-discovery
  std::string unit;                    // --unit; empty: none

  friend bool operator==(const NetworkOptions&, const NetworkOptions&) = default;
};

// The environment variable that may hold the broker's password.
inline constexpr std::string_view kPasswordVariable = "CREA_MQTT_PASSWORD";

struct Options {
  Action action = Action::run;
  std::optional<PortOption> port;     // none: the port question is asked
  std::optional<LogStart> log_start;  // none: the log question is asked
  std::string report_log{kDefaultReportLog};
  std::string report_output;  // empty: beside the log, its name with .html
  // --no-screen: an unattended run without the console (a service, a task):
  // the records on standard output, the notices on the error stream.
  bool no_screen = false;
  std::optional<NetworkOptions> network;  // none: no broker
  // --metrics FILE: the station's state for a monitoring collector.
  std::optional<std::string> metrics_file;

  friend bool operator==(const Options&, const Options&) = default;
};

// One line, in Italian, naming the option or the value that was refused.
struct OptionError {
  std::string message;
};

using ParseResult = std::variant<Options, OptionError>;

// What the platform lets --port name besides a number.
struct OptionRules {
  bool device_paths = false;  // a value starting with '/' is a device path
  bool mqtt_tls = true;       // mqtts:// can be had
};

// The rules of the platform this program was built for.
OptionRules this_platform_rules();

// arguments: the command line without the program's name.
ParseResult parse_options(std::span<const std::string_view> arguments, const OptionRules& rules);
ParseResult parse_options(std::span<const std::string_view> arguments);

// The help text (several lines, each ended by '\n').
std::string usage_text(const OptionRules& rules);
std::string usage_text();

// "Crea_log_PM10 1.1.0\n"
std::string version_text();

}  // namespace logger
