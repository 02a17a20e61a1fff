#pragma once
// What the publisher asks of the computer besides files and sockets.

#include <string>

namespace publisher {

// The computer's name, the station's name when none is given; empty when
// the system cannot tell.
std::string host_name();

// Whether this build's client library speaks TLS (mqtts://).
bool tls_available();

}  // namespace publisher
