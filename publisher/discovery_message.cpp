/*
 * Builds the topic and the JSON payload that announce a station's sensor to Home Assistant, and
 * checks the unit of measurement shown there. One identifier, made from prefix and station, goes
 * into both the topic and the payload. The JSON is put together by hand and json_text escapes only
 * quotes and backslashes, so a unit has to pass unit_problem before it is given to discovery_json.
 */
#include "publisher/discovery_message.hpp"

#include <cstdint>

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

// Whether the bytes are UTF-8 (no overlong forms, no surrogates): the
// message is JSON, which is UTF-8.
bool is_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xc2 && lead <= 0xdf) {
      length = 2;
      code = lead & 0x1fu;
    } else if (lead >= 0xe0 && lead <= 0xef) {
      length = 3;
      code = lead & 0x0fu;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
      length = 4;
      code = lead & 0x07u;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0u) != 0x80u) return false;
      // Each continuation byte adds six bits: for c2 b5 the lead gives 2, and 2 << 6 | 0x35 is
      // 0xb5, the micro sign.
      code = code << 6 | (next & 0x3fu);
    }
    if ((length == 3 && (code < 0x800 || (code >= 0xd800 && code <= 0xdfff))) ||
        (length == 4 && (code < 0x10000 || code > 0x10ffff))) {
      return false;
    }
    i += length;
  }
  return true;
}

bool id_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

// Must compose the same <prefix>/<station>/<leaf> that the station publishes on, or the hub would
// listen to a silent topic.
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
  // The id is one level of the discovery topic, so a slash of the prefix must not survive:
  // "agenzia/nord" with station "alfa.1" gives "crea-log-pm10_agenzia_nord_alfa_1".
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
  // Without a unit the key is left out altogether instead of being sent as an empty string.
  if (!facts.unit.empty()) out += ",\"unit_of_measurement\":" + json_text(facts.unit);
  out += '}';
  return out;
}

std::string unit_problem(std::string_view unit) {
  // The limit counts bytes, not characters: "µg/m³" is five characters but seven bytes in UTF-8.
  if (unit.size() > kMaxUnitBytes) {
    return "unita' di misura troppo lunga (al massimo " + std::to_string(kMaxUnitBytes) + " byte)";
  }
  for (const char c : unit) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for control characters,
    // refusing every unit with a non-ASCII sign.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return "l'unita' di misura contiene caratteri di controllo";
  }
  if (!is_utf8(unit)) return "l'unita' di misura non e' testo UTF-8";
  return {};
}

}  // namespace publisher
