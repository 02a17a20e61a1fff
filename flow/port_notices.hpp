#pragma once
// The two lines that tell the operator when the serial port stops and starts
// delivering again, so that a missing or lost instrument is never silent.

#include <cstdint>
#include <string>
#include <vector>

#include "errors/system_error.hpp"
#include "serial/port_list.hpp"

namespace logger {

// "Attenzione: porta seriale COM<n> non disponibile, nuovo tentativo ogni secondo",
// followed by the device and the system's reason when known:
// "... ogni secondo (/dev/serial/by-id/usb-...: permesso negato)".
std::string port_unavailable_notice(std::int32_t port, const errors::SystemError& why = {});

// "Porta seriale COM<n> di nuovo disponibile"
std::string port_available_notice(std::int32_t port);

// "Porte seriali presenti ora: COM3, COM7" ("... ora: nessuna" when none is),
// shown once after a minute without the port: a replugged adapter often
// comes back under another number.
std::string present_ports_notice(const std::vector<serial::PresentPort>& ports);

}  // namespace logger
