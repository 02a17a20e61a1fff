#include "publisher/discovery_message.hpp"

namespace publisher {
namespace {

// A JSON string; the texts here hold no control character (the prefix is
// printable ASCII, a unit is refused with one).
std::string json_text(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

bool id_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

std::string topic(const DiscoveryFacts& facts, std::string_view leaf) {
  std::string out(facts.prefix);
  out += '/';
  out += facts.station;
  out += '/';
  out += leaf;
  return out;
}

}  // namespace

std::string discovery_id(const DiscoveryFacts& facts) {
  std::string out = "crea-log-pm10_";
  for (const char c : std::string(facts.prefix) + "_" + std::string(facts.station)) {
    out += id_char(c) ? c : '_';
  }
  return out;
}

std::string discovery_topic(const DiscoveryFacts& facts) {
  return "homeassistant/sensor/" + discovery_id(facts) + "/config";
}

std::string discovery_json(const DiscoveryFacts& facts) {
  const std::string id = discovery_id(facts);
  // A reading of asterisks has a null value: the template renders it as
  // "None", which the hub takes as an unknown state rather than a number.
  std::string out = "{\"name\":" + json_text(facts.station) +
                    ",\"state_topic\":" + json_text(topic(facts, "reading")) +
                    ",\"value_template\":\"{{ value_json.value }}\"" +
                    ",\"unique_id\":" + json_text(id) + ",\"device\":{\"identifiers\":[" +
                    json_text(id) + "],\"name\":" + json_text(facts.station) +
                    ",\"model\":\"Crea_log_PM10\",\"sw_version\":" + json_text(facts.version) +
                    "},\"availability_topic\":" + json_text(topic(facts, "status")) +
                    ",\"payload_available\":\"online\",\"payload_not_available\":\"offline\"" +
                    ",\"state_class\":\"measurement\"";
  if (!facts.unit.empty()) out += ",\"unit_of_measurement\":" + json_text(facts.unit);
  out += '}';
  return out;
}

std::string unit_problem(std::string_view unit) {
  if (unit.size() > kMaxUnitBytes) {
    return "unita' di misura troppo lunga (al massimo " + std::to_string(kMaxUnitBytes) + " byte)";
  }
  for (const char c : unit) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return "l'unita' di misura contiene caratteri di controllo";
  }
  return {};
}

}  // namespace publisher
