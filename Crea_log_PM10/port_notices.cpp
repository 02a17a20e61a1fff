/*
 * Builds, from a port number, the operator's lines for a COM port that is unavailable or back
 * again.
 */
#include "Crea_log_PM10/port_notices.hpp"

namespace logger {

std::string port_unavailable_notice(std::int32_t port) {
  return "Attenzione: porta seriale COM" + std::to_string(port) +
         " non disponibile, nuovo tentativo ogni secondo";
}

std::string port_available_notice(std::int32_t port) {
  return "Porta seriale COM" + std::to_string(port) + " di nuovo disponibile";
}

}  // namespace logger
