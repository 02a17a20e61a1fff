// The command line: what each list of arguments asks for, and the one line
// that names what is wrong in a list that cannot be run.

#include "cli/options.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace logger {
namespace {

constexpr OptionRules kPosix{.device_paths = true};
constexpr OptionRules kWindows{.device_paths = false, .mqtt_tls = false};

struct Case {
  std::vector<std::string_view> arguments;
  OptionRules rules;
  Options expected;
};

std::string joined(const std::vector<std::string_view>& words) {
  std::string text;
  for (const std::string_view word : words) {
    text.push_back('[');
    text.append(word);
    text.push_back(']');
  }
  return text;
}

Options run(std::optional<PortOption> port, std::optional<LogStart> start = std::nullopt) {
  Options options;
  options.port = std::move(port);
  options.log_start = start;
  return options;
}
Options only(Action action) {
  Options options;
  options.action = action;
  return options;
}
Options report(std::string log, std::string output = "") {
  Options options = only(Action::report);
  options.report_log = std::move(log);
  options.report_output = std::move(output);
  return options;
}

Options without_screen(Options options) {
  options.no_screen = true;
  return options;
}

Options with_metrics(Options options, std::string file) {
  options.metrics_file = std::move(file);
  return options;
}

PortOption number(std::int32_t n) { return PortOption{.number = n, .path = {}}; }
PortOption path(std::string p) { return PortOption{.number = 0, .path = std::move(p)}; }

TEST(ParseOptions, AcceptedCommandLines) {
  const std::string by_id = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  const Case cases[] = {
      {{}, kPosix, Options{}},
      {{"--port", "3"}, kPosix, run(number(3))},
      {{"--port=256"}, kWindows, run(number(256))},
      {{"--port", "COM12"}, kWindows, run(number(12))},
      {{"--port=com1"}, kPosix, run(number(1))},
      {{"--port", "007"}, kPosix, run(number(7))},
      {{"--port", by_id}, kPosix, run(path(by_id))},
      {{"--port=/dev/ttyUSB0"}, kPosix, run(path("/dev/ttyUSB0"))},
      {{"--port", "5", "--keep"}, kPosix, run(number(5), LogStart::keep)},
      {{"--renew", "--port", "1"}, kWindows, run(number(1), LogStart::renew)},
      {{"--keep"}, kPosix, run(std::nullopt, LogStart::keep)},
      {{"--no-screen", "--port", "3", "--renew"},
       kWindows,
       without_screen(run(number(3), LogStart::renew))},
      {{"--port", by_id, "--keep", "--no-screen"},
       kPosix,
       without_screen(run(path(by_id), LogStart::keep))},
      {{"--metrics", "/var/lib/node/crea.prom", "--port", "2"},
       kPosix,
       with_metrics(run(number(2)), "/var/lib/node/crea.prom")},
      {{"--metrics=C:\\metriche\\crea.prom"},
       kWindows,
       with_metrics(Options{}, "C:\\metriche\\crea.prom")},
      {{"--list-ports"}, kPosix, only(Action::list_ports)},
      {{"--report"}, kPosix, only(Action::report)},
      {{"--report", "old.log"}, kPosix, report("old.log")},
      {{"--report", "old.log", "/tmp/page.html"}, kPosix, report("old.log", "/tmp/page.html")},
      // Help and the version answer whatever else stands beside them.
      {{"--help"}, kPosix, only(Action::help)},
      {{"--port", "999", "-h", "stray"}, kPosix, only(Action::help)},
      {{"--version", "--help"}, kWindows, only(Action::help)},
      {{"--bogus", "--version"}, kPosix, only(Action::version)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.arguments));
    const ParseResult result = parse_options(c.arguments, c.rules);
    const Options* options = std::get_if<Options>(&result);
    ASSERT_NE(options, nullptr) << std::get<OptionError>(result).message;
    EXPECT_EQ(*options, c.expected);
  }
}

struct BadCase {
  std::vector<std::string_view> arguments;
  OptionRules rules;
  std::string_view message;
};

TEST(ParseOptions, RefusedCommandLinesNameWhatIsWrong) {
  constexpr std::string_view posix_ports =
      " (un numero da 1 a 256, COMn o un percorso come /dev/ttyUSB0)";
  constexpr std::string_view windows_ports = " (un numero da 1 a 256 o COMn)";
  const auto bad_port = [](std::string_view value, std::string_view accepted) {
    return "valore non valido per --port: \"" + std::string(value) + "\"" + std::string(accepted);
  };
  const std::string messages[] = {
      bad_port("0", posix_ports),
      bad_port("257", posix_ports),
      bad_port("COM", windows_ports),
      bad_port("COM0", windows_ports),
      bad_port("3a", posix_ports),
      bad_port(" 3", posix_ports),
      bad_port("+3", posix_ports),
      bad_port("99999999999", posix_ports),
      bad_port("/dev/ttyS0", windows_ports),
      bad_port("dev/ttyUSB0", posix_ports),
  };
  const BadCase cases[] = {
      {{"--bogus"}, kPosix, "opzione sconosciuta: --bogus"},
      {{"--port=3", "-x"}, kPosix, "opzione sconosciuta: -x"},
      {{"--Keep"}, kPosix, "opzione sconosciuta: --Keep"},
      {{"--port"}, kPosix, "manca il valore dell'opzione --port"},
      {{"--port="}, kPosix, "manca il valore dell'opzione --port"},
      {{"--port", "--keep"}, kPosix, "manca il valore dell'opzione --port"},
      {{"--port", "-3"}, kPosix, "manca il valore dell'opzione --port"},
      {{"--port", "0"}, kPosix, messages[0]},
      {{"--port=257"}, kPosix, messages[1]},
      {{"--port", "COM"}, kWindows, messages[2]},
      {{"--port", "COM0"}, kWindows, messages[3]},
      {{"--port", "3a"}, kPosix, messages[4]},
      {{"--port", " 3"}, kPosix, messages[5]},
      {{"--port", "+3"}, kPosix, messages[6]},
      {{"--port", "99999999999"}, kPosix, messages[7]},
      {{"--port", "/dev/ttyS0"}, kWindows, messages[8]},
      {{"--port", "dev/ttyUSB0"}, kPosix, messages[9]},
      {{"--port", "1", "--port", "1"}, kPosix, "opzione ripetuta: --port"},
      {{"--keep", "--port", "2", "--keep"}, kPosix, "opzione ripetuta: --keep"},
      {{"--keep", "--renew"}, kPosix, "l'opzione --renew non va usata insieme a --keep"},
      {{"--list-ports", "--port", "3"},
       kPosix,
       "l'opzione --port non va usata insieme a --list-ports"},
      {{"--renew", "--list-ports"},
       kPosix,
       "l'opzione --list-ports non va usata insieme a --renew"},
      {{"--report", "--list-ports"},
       kPosix,
       "l'opzione --list-ports non va usata insieme a --report"},
      {{"--report", "a.log", "b.html", "c"}, kPosix, "argomento inatteso: \"c\""},
      {{"--port", "3", "4"}, kPosix, "argomento inatteso: \"4\""},
      {{"keep"}, kPosix, "argomento inatteso: \"keep\""},
      {{""}, kPosix, "argomento inatteso: \"\""},
      {{"--keep=1"}, kPosix, "l'opzione --keep non accetta un valore"},
      {{"--report=a.log"}, kPosix, "l'opzione --report non accetta un valore"},
      // Without a screen no question can be asked.
      {{"--no-screen"}, kPosix, "l'opzione --no-screen richiede --port e --keep (o --renew)"},
      {{"--no-screen", "--port", "3"},
       kPosix,
       "l'opzione --no-screen richiede --port e --keep (o --renew)"},
      {{"--renew", "--no-screen"},
       kWindows,
       "l'opzione --no-screen richiede --port e --keep (o --renew)"},
      {{"--no-screen", "--list-ports"},
       kPosix,
       "l'opzione --list-ports non va usata insieme a --no-screen"},
      {{"--no-screen=1"}, kPosix, "l'opzione --no-screen non accetta un valore"},
      {{"--metrics"}, kPosix, "manca il valore dell'opzione --metrics"},
      {{"--metrics", "--keep"}, kPosix, "manca il valore dell'opzione --metrics"},
      {{"--metrics="}, kPosix, "manca il valore dell'opzione --metrics"},
      {{"--metrics", "a.prom", "--metrics", "b.prom"}, kPosix, "opzione ripetuta: --metrics"},
      {{"--metrics", "a.prom", "--report"},
       kPosix,
       "l'opzione --report non va usata insieme a --metrics"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(joined(c.arguments));
    const ParseResult result = parse_options(c.arguments, c.rules);
    const OptionError* refused = std::get_if<OptionError>(&result);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->message, c.message);
  }
}

NetworkOptions broker(std::string user, std::string host, std::uint16_t port, bool tls = false) {
  NetworkOptions network;
  network.broker = publisher::BrokerAddress{
      .tls = tls, .user = std::move(user), .host = std::move(host), .port = port, .prefix = "rete"};
  return network;
}

TEST(ParseOptions, NetworkOptionsGoTogether) {
  Options plain = run(number(2), LogStart::keep);
  plain.network = broker("", "10.0.0.5", 1883);
  Options full;
  full.network = broker("st7", "broker.example", 8883, true);
  full.network->ca_file = "ca.pem";
  full.network->station = "monte-1";
  full.network->password_file = "/etc/crea/pw";
  Options discovered;
  discovered.network = broker("", "h", 1883);
  discovered.network->discovery = true;
  discovered.network->unit = "µg/m³";
  const Case accepted[] = {
      {{"--port", "2", "--keep", "--mqtt", "mqtt://10.0.0.5/rete"}, kPosix, plain},
      {{"--mqtt=mqtts://st7@broker.example/rete", "--mqtt-ca", "ca.pem", "--station=monte-1",
        "--mqtt-password-file", "/etc/crea/pw"},
       kPosix,
       full},
      {{"--mqtt", "mqtt://h/rete", "--mqtt-discovery", "--unit", "µg/m³"}, kPosix, discovered},
  };
  for (const Case& c : accepted) {
    SCOPED_TRACE(joined(c.arguments));
    const ParseResult result = parse_options(c.arguments, c.rules);
    const Options* options = std::get_if<Options>(&result);
    ASSERT_NE(options, nullptr) << std::get<OptionError>(result).message;
    EXPECT_EQ(*options, c.expected);
  }
  const std::string long_unit(33, 'x');
  const BadCase refused[] = {
      {{"--station", "a"}, kPosix, "l'opzione --station richiede --mqtt"},
      {{"--mqtt-ca", "ca.pem"}, kPosix, "l'opzione --mqtt-ca richiede --mqtt"},
      {{"--mqtt"}, kPosix, "manca il valore dell'opzione --mqtt"},
      {{"--mqtt", "http://h/p"},
       kPosix,
       "valore non valido per --mqtt: \"http://h/p\" (deve iniziare con mqtt:// o mqtts://)"},
      {{"--mqtt", "mqtt://h/p", "--mqtt-ca", "ca.pem"},
       kPosix,
       "l'opzione --mqtt-ca vale solo con un indirizzo mqtts://"},
      {{"--mqtt", "mqtt://h/p", "--mqtt-password-file", "pw"},
       kPosix,
       "l'opzione --mqtt-password-file richiede un nome utente: mqtt://utente@host/..."},
      {{"--mqtt", "mqtts://h/p"},
       kWindows,
       "mqtts:// non e' disponibile in questa versione del programma: usare mqtt://"},
      {{"--mqtt", "mqtt://h/p", "--station", "a/b"},
       kPosix,
       "valore non valido per --station: nome della stazione non valido: \"a/b\" (solo lettere, "
       "cifre, punto, trattino e trattino basso)"},
      {{"--mqtt", "mqtt://h/p", "--list-ports"},
       kPosix,
       "l'opzione --list-ports non va usata insieme a --mqtt"},
      {{"--mqtt", "mqtt://h/p", "--mqtt", "mqtt://h/q"}, kPosix, "opzione ripetuta: --mqtt"},
      {{"--mqtt-discovery"}, kPosix, "l'opzione --mqtt-discovery richiede --mqtt"},
      {{"--mqtt-discovery", "--unit", "V"}, kPosix, "l'opzione --mqtt-discovery richiede --mqtt"},
      {{"--mqtt", "mqtt://h/p", "--unit", "V"},
       kPosix,
       "l'opzione --unit richiede --mqtt-discovery"},
      {{"--mqtt", "mqtt://h/p", "--mqtt-discovery", "--unit", long_unit},
       kPosix,
       "valore non valido per --unit: unita' di misura troppo lunga (al massimo 32 byte)"},
      {{"--mqtt", "mqtt://h/p", "--mqtt-discovery", "--unit=m\tV"},
       kPosix,
       "valore non valido per --unit: l'unita' di misura contiene caratteri di controllo"},
      {{"--mqtt", "mqtt://h/p", "--mqtt-discovery=1"},
       kPosix,
       "l'opzione --mqtt-discovery non accetta un valore"},
  };
  for (const BadCase& c : refused) {
    SCOPED_TRACE(joined(c.arguments));
    const ParseResult result = parse_options(c.arguments, c.rules);
    const OptionError* error = std::get_if<OptionError>(&result);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->message, c.message);
  }
}

TEST(UsageText, ListsEveryOptionInShortLines) {
  for (const OptionRules rules : {kPosix, kWindows}) {
    SCOPED_TRACE(rules.device_paths);
    const std::string text = usage_text(rules);
    for (const char* option :
         {"--port N", "--keep", "--renew", "--no-screen", "--metrics FILE", "--list-ports",
          "--report", "--version", "-h, --help", "due domande", "--mqtt URL", "--station",
          "--mqtt-password-file", "CREA_MQTT_PASSWORD"}) {
      EXPECT_NE(text.find(option), std::string::npos) << option;
    }
    EXPECT_EQ(text.find("PERCORSO") != std::string::npos, rules.device_paths);
    EXPECT_EQ(text.find("--mqtt-ca") != std::string::npos, rules.mqtt_tls);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_LE(line.size(), 80u) << line;
      EXPECT_TRUE(line.empty() || line.back() != ' ') << line;
    }
  }
}

// The version is the build's (project VERSION).
TEST(VersionText, NameAndVersionOnOneLine) {
  EXPECT_EQ(version_text(), "Crea_log_PM10 " CREA_PROGRAM_VERSION "\n");
}

}  // namespace
}  // namespace logger
