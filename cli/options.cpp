/*
 * Turns the words of the command line into Options, or into an OptionError for the first problem
 * found, and writes the help and version texts. parse_options first looks for a request for help
 * or version among all the words; failing that, a Parser consumes them from left to right, and
 * checks the rules that span several options once the last word is read. OptionRules says which
 * forms are available, and shapes both the parsing and the help text.
 */
#include "cli/options.hpp"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "cli/version.hpp"
#include "publisher/discovery_message.hpp"
#include "serial/port_table.hpp"

namespace logger {
namespace {

// A word with a leading dash is not taken as the separate value of the option before it. Such a
// value has to be written as --name=value, for the options that take one.
bool is_option_word(std::string_view word) { return !word.empty() && word.front() == '-'; }

std::string quoted(std::string_view value) {
  std::string text(1, '"');
  text.append(value);
  text.push_back('"');
  return text;
}

OptionError error(std::string message) { return OptionError{std::move(message)}; }

// 1..256 in decimal digits, nothing else (no sign, no blank).
std::optional<std::int32_t> port_number(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::int32_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > serial::kLastPort) return std::nullopt;  // also keeps long inputs from overflowing
  }
  // Leading zeros are accepted, so 007 gives 7, while 0 and 000 are refused here.
  if (value < serial::kFirstPort) return std::nullopt;
  return value;
}

bool starts_with_com(std::string_view value) {
  if (value.size() < 3) return false;
  // Folds ASCII letters by hand, so the result does not depend on the locale: 'c' is 99, and 99 -
  // 32 = 67 is 'C'.
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  return upper(value[0]) == 'C' && upper(value[1]) == 'O' && upper(value[2]) == 'M';
}

std::optional<PortOption> port_option(std::string_view value, const OptionRules& rules) {
  // The path is stored as written, without looking for the device. Its number stays 0, outside
  // 1..256, so it cannot be mistaken for a numbered port.
  if (rules.device_paths && !value.empty() && value.front() == '/') {
    return PortOption{.number = 0, .path = std::string(value)};
  }
  // COM7, com7 and 7 all give port 7. COM alone leaves an empty string, which port_number refuses.
  if (starts_with_com(value)) value.remove_prefix(3);
  if (const auto number = port_number(value)) return PortOption{.number = *number, .path = {}};
  return std::nullopt;
}

std::string accepted_ports(const OptionRules& rules) {
  return rules.device_paths ? "un numero da 1 a 256, COMn o un percorso come /dev/ttyUSB0"
                            : "un numero da 1 a 256 o COMn";
}

// These names are routed to take_network_value and, through takes_value, may carry an inline
// value. --mqtt-discovery is absent because it is a plain flag, set in one_option.
bool is_network_option(std::string_view name) {
  return name == "--mqtt" || name == "--mqtt-ca" || name == "--station" ||
         name == "--mqtt-password-file" || name == "--unit";
}

// The options that take a value, also written --name=value.
bool takes_value(std::string_view name) {
  return name == "--port" || name == "--metrics" || is_network_option(name);
}

// --list-ports and --report are whole runs of their own; --keep and --renew
// answer the same question in two ways.
bool conflicting(std::string_view a, std::string_view b) {
  const auto stands_alone = [](std::string_view name) {
    return name == "--list-ports" || name == "--report";
  };
  // The pair is tested both ways round because note_seen passes the option written earlier as a,
  // and the user may write either one first.
  if (stands_alone(a) || stands_alone(b)) return true;
  return (a == "--keep" && b == "--renew") || (a == "--renew" && b == "--keep");
}

// Makes a single pass over the words and collects what it finds in options_ and network_. An
// object serves one run, since seen_ and the collected options are not reset. It holds views and a
// reference, so the words and the rules must outlive it.
class Parser {
 public:
  Parser(std::span<const std::string_view> arguments, const OptionRules& rules)
      : words_(arguments), rules_(rules) {}

  ParseResult run() {
    // The first refusal ends the parse. The checks after the loop need every word read:
    // --no-screen may come before the --port it requires.
    while (next_ < words_.size()) {
      if (auto refused = one_option()) return *refused;
    }
    if (auto refused = check_no_screen()) return *refused;
    if (auto refused = check_network()) return *refused;
    return options_;
  }

 private:
  std::optional<OptionError> one_option() {
    const std::string_view word = words_[next_++];
    if (!is_option_word(word)) return error("argomento inatteso: " + quoted(word));
    std::string_view name = word;
    std::optional<std::string_view> inline_value;
    // The split is at the first equals sign, so the value may contain others: --metrics=a=b gives
    // the value a=b. A word with a single dash is not split.
    if (const auto equals = word.find('='); word.starts_with("--") && equals != word.npos) {
      name = word.substr(0, equals);
      inline_value = word.substr(equals + 1);
    }
    // parse_options has already answered --help and --version written as whole words. Listed here,
    // they make --help=x fail as an option that accepts no value, not as an unknown one.
    static constexpr std::string_view known[] = {"--port",
                                                 "--keep",
                                                 "--renew",
                                                 "--list-ports",
                                                 "--report",
                                                 "--help",
                                                 "-h",
                                                 "--version",
                                                 "--no-screen",
                                                 "--mqtt",
                                                 "--mqtt-ca",
                                                 "--station",
                                                 "--mqtt-password-file",
                                                 "--mqtt-discovery",
                                                 "--unit",
                                                 "--metrics"};
    if (std::find(std::begin(known), std::end(known), name) == std::end(known)) {
      return error("opzione sconosciuta: " + std::string(word));
    }
    if (inline_value && !takes_value(name)) {
      return error("l'opzione " + std::string(name) + " non accetta un valore");
    }
    // Done before the value is read, so --port 3 --port x is reported as a repetition and not as a
    // bad port.
    if (auto refused = note_seen(name)) return refused;

    if (name == "--port") return take_port(inline_value);
    if (is_network_option(name)) return take_network_value(name, inline_value);
    if (name == "--metrics") return take_metrics(inline_value);
    if (name == "--keep") options_.log_start = LogStart::keep;
    if (name == "--renew") options_.log_start = LogStart::renew;
    if (name == "--list-ports") options_.action = Action::list_ports;
    if (name == "--report") take_report_files();
    if (name == "--no-screen") options_.no_screen = true;
    if (name == "--mqtt-discovery") network_.discovery = true;
    return std::nullopt;
  }

  // Names are compared without their values, so --port=3 and --port 4 count as the same option.
  // Each new name is checked against all the earlier ones, and stored only if none of them
  // objects.
  std::optional<OptionError> note_seen(std::string_view name) {
    for (const std::string_view before : seen_) {
      if (before == name) return error("opzione ripetuta: " + std::string(name));
      if (conflicting(before, name)) {
        return error("l'opzione " + std::string(name) + " non va usata insieme a " +
                     std::string(before));
      }
    }
    seen_.push_back(name);
    return std::nullopt;
  }

  std::optional<OptionError> take_port(std::optional<std::string_view> inline_value) {
    std::string_view value;
    // An inline value is used even when empty: --port= does not go on to take the next word, but
    // ends in the missing-value error below. So does --port followed by another option.
    if (inline_value) {
      value = *inline_value;
    } else if (next_ < words_.size() && !is_option_word(words_[next_])) {
      value = words_[next_++];
    }
    if (value.empty()) return error("manca il valore dell'opzione --port");
    options_.port = port_option(value, rules_);
    if (!options_.port) {
      return error("valore non valido per --port: " + quoted(value) + " (" +
                   accepted_ports(rules_) + ")");
    }
    return std::nullopt;
  }

  std::optional<OptionError> take_metrics(std::optional<std::string_view> inline_value) {
    std::string_view value;
    if (inline_value) {
      value = *inline_value;
    } else if (next_ < words_.size() && !is_option_word(words_[next_])) {
      value = words_[next_++];
    }
    if (value.empty()) return error("manca il valore dell'opzione --metrics");
    // The path is only stored; parsing does not open the file.
    options_.metrics_file = std::string(value);
    return std::nullopt;
  }

  // Without a screen nobody can answer a question.
  std::optional<OptionError> check_no_screen() const {
    // Looks at the stored answers and not at the words, so it holds for any order of the options.
    // A port and a log choice together answer both of the program's questions.
    if (!options_.no_screen || (options_.port && options_.log_start)) return std::nullopt;
    return error("l'opzione --no-screen richiede --port e --keep (o --renew)");
  }

  // --mqtt URL, --mqtt-ca FILE, --station NAME, --mqtt-password-file FILE.
  std::optional<OptionError> take_network_value(std::string_view name,
                                                std::optional<std::string_view> inline_value) {
    std::string_view value;
    if (inline_value) {
      value = *inline_value;
    } else if (next_ < words_.size() && !is_option_word(words_[next_])) {
      value = words_[next_++];
    }
    if (value.empty()) return error("manca il valore dell'opzione " + std::string(name));
    if (name == "--mqtt") {
      publisher::BrokerUrlResult parsed = publisher::parse_broker_url(value);
      if (auto* problem = std::get_if<std::string>(&parsed)) return error(std::move(*problem));
      network_.broker = std::get<publisher::BrokerAddress>(std::move(parsed));
      // Kept apart from the address, because network_.broker is an object even when --mqtt was not
      // written and cannot tell check_network whether it was.
      mqtt_given_ = true;
    } else if (name == "--mqtt-ca") {
      network_.ca_file = std::string(value);
    } else if (name == "--station") {
      // network_settings uses this name without checking it again, so the check has to come before
      // the assignment.
      if (std::string problem = publisher::station_name_problem(value); !problem.empty()) {
        return error("valore non valido per --station: " + problem);
      }
      network_.station = std::string(value);
    } else if (name == "--unit") {
      if (std::string problem = publisher::unit_problem(value); !problem.empty()) {
        return error("valore non valido per --unit: " + problem);
      }
      network_.unit = std::string(value);
    } else {
      // The last branch stands for --mqtt-password-file. A name added to is_network_option needs a
      // branch of its own above, or its value would be stored as the password file.
      network_.password_file = std::string(value);
    }
    return std::nullopt;
  }

  // The companions of --mqtt mean nothing without it.
  std::optional<OptionError> check_network() {
    // Tested first, which is why the unit is not among the companions below: --unit alone is told
    // to add --mqtt-discovery, and with that present the next test asks for --mqtt.
    if (!network_.unit.empty() && !network_.discovery) {
      return error("l'opzione --unit richiede --mqtt-discovery");
    }
    // An empty string can stand for an absent option here because take_network_value refuses empty
    // values.
    const bool companions = !network_.ca_file.empty() || network_.station ||
                            !network_.password_file.empty() || network_.discovery;
    if (!mqtt_given_) {
      if (!companions) return std::nullopt;
      // With several companions the message names the first in this fixed order, not in the order
      // typed: --station a --mqtt-ca f names --mqtt-ca. The last name needs no test, since at
      // least one companion is present.
      const std::string_view first = !network_.ca_file.empty()         ? "--mqtt-ca"
                                     : network_.station                ? "--station"
                                     : !network_.password_file.empty() ? "--mqtt-password-file"
                                                                       : "--mqtt-discovery";
      return error("l'opzione " + std::string(first) + " richiede --mqtt");
    }
    if (network_.broker.tls && !rules_.mqtt_tls) {
      return error("mqtts:// non e' disponibile in questa versione del programma: usare mqtt://");
    }
    if (!network_.ca_file.empty() && !network_.broker.tls) {
      return error("l'opzione --mqtt-ca vale solo con un indirizzo mqtts://");
    }
    // A password file without a user is an error, whereas network_settings simply leaves the
    // environment's password unused in that case.
    if (!network_.password_file.empty() && network_.broker.user.empty()) {
      return error(
          "l'opzione --mqtt-password-file richiede un nome utente: mqtt://utente@host/...");
    }
    // The network options reach the result only here, after all the checks. Without --mqtt the
    // function has returned earlier and options_.network is left untouched.
    options_.network = network_;
    return std::nullopt;
  }

  // Both names are optional and go by position: the first is the log, the second the page, so a
  // page cannot be given without a log. A third name is left for one_option, which refuses it as
  // unexpected.
  void take_report_files() {
    options_.action = Action::report;
    if (next_ < words_.size() && !is_option_word(words_[next_])) {
      options_.report_log = std::string(words_[next_++]);
      if (next_ < words_.size() && !is_option_word(words_[next_])) {
        options_.report_output = std::string(words_[next_++]);
      }
    }
  }

  std::span<const std::string_view> words_;
  const OptionRules& rules_;
  // The index of the first word not yet consumed. It only moves forward: one_option takes the
  // option itself, and the take_ methods step past any separate value.
  std::size_t next_ = 0;
  std::vector<std::string_view> seen_;
  Options options_;
  NetworkOptions network_;
  bool mqtt_given_ = false;
};

Options only(Action action) {
  Options options;
  options.action = action;
  return options;
}

bool present(std::span<const std::string_view> arguments,
             std::initializer_list<std::string_view> names) {
  // Whole words are compared wherever they stand, even where a value is expected: --port --help
  // shows the help.
  return std::any_of(arguments.begin(), arguments.end(), [&](std::string_view word) {
    return std::find(names.begin(), names.end(), word) != names.end();
  });
}

}  // namespace

ParseResult parse_options(std::span<const std::string_view> arguments, const OptionRules& rules) {
  // Whoever asks for help or the version gets it, whatever else is written.
  if (present(arguments, {"--help", "-h"})) return only(Action::help);
  // Tested after help, so help wins when both are written. In either case no Parser runs, and
  // mistakes in the other words are not reported.
  if (present(arguments, {"--version"})) return only(Action::version);
  return Parser(arguments, rules).run();
}

ParseResult parse_options(std::span<const std::string_view> arguments) {
  return parse_options(arguments, this_platform_rules());
}

// The lines on device paths and TLS appear only where the rules allow them, so the help does not
// offer a form that the parser would refuse. Nothing ties this text to the list of known options:
// a new option has to be added in both places.
std::string usage_text(const OptionRules& rules) {
  std::string text = "Uso: " + std::string(kProgramName) + " [opzioni]\n";
  text +=
      "Senza opzioni il programma pone le sue due domande: il numero della porta\n"
      "seriale e se accodare al vecchio log o crearne uno nuovo.\n"
      "\n"
      "  --port N         la porta seriale: N da 1 a 256 oppure COMn; anche --port=N\n";
  if (rules.device_paths) {
    text += "  --port PERCORSO  il dispositivo, ad esempio /dev/serial/by-id/usb-...\n";
  }
  text +=
      "  --keep           accoda al vecchio log (la risposta 0)\n"
      "  --renew          crea un nuovo log (la risposta 1)\n"
      "  --no-screen      senza schermo, per un servizio o un'attivita' pianificata:\n"
      "                   i dati sull'uscita standard, gli avvisi sullo standard\n"
      "                   error; richiede --port e --keep (o --renew)\n"
      "  --metrics FILE   lo stato della stazione in FILE, per il monitoraggio\n"
      "                   (formato di Prometheus, ad esempio .../crea-log.prom)\n"
      "  --list-ports     elenca le porte seriali presenti ed esce\n"
      "  --report [LOG] [PAGINA]\n"
      "                   scrive il rapporto di LOG (air-voltage.log) in PAGINA\n"
      "                   (accanto a LOG, con .html) e la tabella dei giorni\n"
      "                   in CSV accanto a PAGINA, ed esce\n"
      "  --mqtt URL       invia ogni dato anche a un broker MQTT:\n"
      "                   mqtt://[utente@]host[:porta]/prefisso\n";
  if (rules.mqtt_tls) {
    text += "                   (mqtts://... con TLS)\n";
    text += "  --mqtt-ca FILE   il certificato della CA del broker (con mqtts://)\n";
  }
  text +=
      "  --station NOME   il nome della stazione nei topic (il nome del computer)\n"
      "  --mqtt-password-file FILE\n"
      "                   la password del broker (oppure CREA_MQTT_PASSWORD)\n"
      "  --mqtt-discovery pubblica la stazione come sensore per la scoperta\n"
      "                   automatica via MQTT (homeassistant/sensor/...)\n"
      "  --unit TESTO     l'unita' di misura del sensore (con --mqtt-discovery)\n"
      "  --version        mostra la versione ed esce\n"
      "  -h, --help       mostra questo aiuto ed esce\n"
      "\n"
      "--port e --keep (o --renew) rispondono alle domande in anticipo: con tutte e\n"
      "due il programma parte senza chiedere nulla. --help e --version fanno\n"
      "ignorare ogni altra opzione; --list-ports e --report vanno usate da sole.\n";
  return text;
}

std::string usage_text() { return usage_text(this_platform_rules()); }

std::string version_text() {
  return std::string(kProgramName) + " " + std::string(kProgramVersion) + "\n";
}

}  // namespace logger
