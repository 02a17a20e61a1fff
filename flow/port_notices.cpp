/*
 * Builds the texts of the port notices, without a line end, and leaves showing them to the caller.
 */
#include "flow/port_notices.hpp"

namespace logger {

std::string port_unavailable_notice(std::int32_t port, const errors::SystemError& why) {
  return "Attenzione: porta seriale COM" + std::to_string(port) +
         " non disponibile, nuovo tentativo ogni secondo" + errors::notice_tail(why);
}

std::string port_available_notice(std::int32_t port) {
  return "Porta seriale COM" + std::to_string(port) + " di nuovo disponibile";
}

std::string present_ports_notice(const std::vector<serial::PresentPort>& ports) {
  std::string text = "Porte seriali presenti ora: ";
  if (ports.empty()) return text + "nessuna";
  for (std::size_t i = 0; i < ports.size(); ++i) {
    // The comma goes before each entry but the first, so a single port gets none; order and
    // repeats stay as given.
    if (i > 0) text += ", ";
    text += "COM" + std::to_string(ports[i].number);
  }
  return text;
}

}  // namespace logger
