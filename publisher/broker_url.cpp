/*
 * Turns the text given to --mqtt into a broker address, or into one Italian line saying what is
 * wrong, and checks the names that topics are built from. Parsing takes the scheme first, then
 * splits user, host and port from the prefix, and stops at the first problem, so a message tells
 * of one fault at a time. Calls share no state: the functions work on views of the caller's text
 * and copy out what they keep.
 */
#include "publisher/broker_url.hpp"

#include <algorithm>

namespace publisher {
namespace {

// The message in station_name_problem spells this limit out as a literal 64, so the two change
// together.
constexpr std::size_t kMaxStationName = 64;

// Shared by host names and station names. A station is a single topic level, so '/', '+' and '#'
// have to stay out of this set even if hosts should one day need more characters.
bool is_host_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

// A topic level of the prefix: printable ASCII without the wildcards. A
// blank would be legal in a topic but is a typing error far more often.
bool is_prefix_char(char c) { return c > ' ' && c < 127 && c != '+' && c != '#'; }

// The URL as it may be shown: a password written in it (user:password@)
// never goes back into a message, which may end up in a journal.
std::string without_password(std::string_view url) {
  const std::size_t scheme = url.find("://");
  const std::size_t start = scheme == url.npos ? 0 : scheme + 3;
  const std::size_t slash = url.find('/', start);
  const std::string_view authority =
      url.substr(start, slash == url.npos ? url.npos : slash - start);
  const std::size_t at = authority.rfind('@');
  const std::size_t colon = authority.substr(0, at == authority.npos ? 0 : at).find(':');
  if (at == authority.npos || colon == authority.npos) return std::string(url);
  std::string shown(url.substr(0, start + colon + 1));
  shown.append("***");
  shown.append(url.substr(start + at));
  return shown;
}

std::string bad(std::string_view url, std::string_view why) {
  std::string text = "valore non valido per --mqtt: \"";
  text.append(without_password(url));
  text.append("\" (");
  text.append(why);
  text.push_back(')');
  return text;
}

// Writes `port` only on success. Five digits at most keep the sum within 99999, so it cannot
// overflow before the range check; leading zeros count as digits, so "01883" is read as 1883 and
// "001883" is refused.
bool parse_port(std::string_view digits, std::uint16_t& port) {
  if (digits.empty() || digits.size() > 5) return false;
  std::uint32_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (value < 1 || value > 65535) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

// Returns an empty string for a usable prefix. The empty check has to come first, because front()
// and back() need at least one character.
std::string prefix_problem(std::string_view prefix) {
  if (prefix.empty()) return "manca il prefisso dei topic dopo l'host, ad esempio /stazioni";
  // MQTT sets topics that begin with $ apart for the server's own use.
  if (prefix.front() == '$') return "il prefisso non puo' iniziare con $";
  // The station is appended after a '/', so "a/" would give "a//station", with an empty level in
  // the middle.
  if (prefix.front() == '/' || prefix.back() == '/') {
    return "il prefisso non puo' iniziare o finire con /";
  }
  if (prefix.find("//") != prefix.npos) return "il prefisso ha un livello vuoto";
  for (const char c : prefix) {
    if (!is_prefix_char(c))
      return "il prefisso ammette solo caratteri stampabili, senza spazi, + e #";
  }
  return {};
}

}  // namespace

std::string BrokerAddress::shown() const {
  // A colon in the host can only come from an IPv6 address, since parse_broker_url refuses it in
  // names. The brackets keep the port apart: "::1" with port 1883 is shown as "[::1]:1883".
  const bool v6 = host.find(':') != host.npos;
  return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

BrokerUrlResult parse_broker_url(std::string_view url) {
  BrokerAddress address;
  std::string_view rest = url;
  if (rest.starts_with("mqtt://")) {
    rest.remove_prefix(7);
    // The scheme's default port; it stands unless the URL writes one, which parse_port then puts
    // over it.
    address.port = kPlainPort;
  } else if (rest.starts_with("mqtts://")) {
    rest.remove_prefix(8);
    address.tls = true;
    address.port = kTlsPort;
  } else {
    return bad(url, "deve iniziare con mqtt:// o mqtts://");
  }
  // Only the first slash separates: "host/agenzia/nord" gives the authority "host" and the prefix
  // "agenzia/nord".
  const std::size_t slash = rest.find('/');
  if (slash == rest.npos)
    return bad(url, "manca il prefisso dei topic dopo l'host, ad esempio /stazioni");
  std::string_view authority = rest.substr(0, slash);
  const std::string_view prefix = rest.substr(slash + 1);

  // Splitting at the last '@' leaves any earlier one in the user name, where the character check
  // below refuses it.
  if (const std::size_t at = authority.rfind('@'); at != authority.npos) {
    const std::string_view user = authority.substr(0, at);
    if (user.find(':') != user.npos) {
      return bad(url, "la password non va scritta nell'URL: usare --mqtt-password-file");
    }
    if (user.empty()) return bad(url, "nome utente vuoto prima di @");
    for (const char c : user) {
      if (c <= ' ' || c >= 127 || c == '@') return bad(url, "nome utente non valido");
    }
    address.user = std::string(user);
    authority.remove_prefix(at + 1);
  }

  std::string_view host = authority;
  std::string_view port_text;
  // Kept apart from port_text so that "host:" with nothing after the colon is refused instead of
  // quietly taking the default port.
  bool has_port = false;
  if (authority.starts_with('[')) {
    // For "[::1]:1884" the bracket closes at index 4: the host is the three characters "::1" and
    // what follows is ":1884".
    const std::size_t close = authority.find(']');
    if (close == authority.npos) return bad(url, "indirizzo IPv6 senza ]");
    host = authority.substr(1, close - 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return bad(url, "atteso :porta dopo l'indirizzo IPv6");
      port_text = after.substr(1);
      has_port = true;
    }
    if (host.empty()) return bad(url, "manca l'host");
    for (const char c : host) {
      const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      if (!hex && c != ':' && c != '.') return bad(url, "indirizzo IPv6 non valido");
    }
  } else {
    // The first colon ends the host, so an IPv6 address without brackets does not get through:
    // "fe80::1" leaves ":1" as the port, which is not a number.
    if (const std::size_t colon = authority.find(':'); colon != authority.npos) {
      host = authority.substr(0, colon);
      port_text = authority.substr(colon + 1);
      has_port = true;
    }
    if (host.empty()) return bad(url, "manca l'host");
    for (const char c : host) {
      if (!is_host_char(c)) return bad(url, "host non valido");
    }
  }
  if (has_port && !parse_port(port_text, address.port)) {
    return bad(url, "la porta va da 1 a 65535");
  }
  address.host = std::string(host);
  if (const std::string problem = prefix_problem(prefix); !problem.empty())
    return bad(url, problem);
  address.prefix = std::string(prefix);
  return address;
}

std::string station_name_problem(std::string_view name) {
  std::string shown(1, '"');
  shown.append(name);
  shown.push_back('"');
  if (name.empty()) return "nome della stazione vuoto";
  if (name.size() > kMaxStationName) {
    return "nome della stazione troppo lungo: " + shown + " (al massimo 64 caratteri)";
  }
  for (const char c : name) {
    if (!is_host_char(c)) {
      return "nome della stazione non valido: " + shown +
             " (solo lettere, cifre, punto, trattino e trattino basso)";
    }
  }
  return {};
}

std::string topic_length_problem(std::string_view prefix, std::string_view station) {
  // The longest leaf stands for all of them. With prefix "agenzia/nord", station "alfa" and leaf
  // "reading" the sum is 12 + 1 + 4 + 1 + 7 = 25 bytes.
  std::size_t leaf = 0;
  for (const std::string_view name : kTopicLeaves) leaf = std::max(leaf, name.size());
  const std::size_t longest = prefix.size() + 1 + station.size() + 1 + leaf;
  if (longest <= kMaxTopicBytes) return {};
  return "prefisso dei topic troppo lungo: con la stazione \"" + std::string(station) +
         "\" il topic piu' lungo avrebbe " + std::to_string(longest) + " byte (al massimo " +
         std::to_string(kMaxTopicBytes) + ")";
}

}  // namespace publisher
