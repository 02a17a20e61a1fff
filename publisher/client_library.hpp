#pragma once
// The functions of the MQTT client library that the broker link calls, as a
// table. The Linux program loads the shared library only when a run asks for
// the network, so that a station without --mqtt neither needs the library
// nor carries its pages (and those of the TLS libraries it brings); the
// Windows program carries a static build of it and fills the table from it.

#include <mosquitto.h>

#include <string>

#include "errors/result.hpp"

namespace publisher {

struct ClientLibrary {
  decltype(&::mosquitto_lib_init) lib_init;
  decltype(&::mosquitto_new) create;
  decltype(&::mosquitto_destroy) destroy;
  decltype(&::mosquitto_int_option) int_option;
  decltype(&::mosquitto_connect_v5_callback_set) connect_callback_set;
  decltype(&::mosquitto_publish_v5_callback_set) publish_callback_set;
  decltype(&::mosquitto_disconnect_v5_callback_set) disconnect_callback_set;
  decltype(&::mosquitto_username_pw_set) username_pw_set;
  decltype(&::mosquitto_will_set) will_set;
  decltype(&::mosquitto_tls_set) tls_set;
  // Starts the connection without waiting for it where the platform's wait
  // can follow it (the asynchronous connect); same arguments either way.
  decltype(&::mosquitto_connect_async) connect;
  decltype(&::mosquitto_socket) socket;
  decltype(&::mosquitto_want_write) want_write;
  decltype(&::mosquitto_loop_read) loop_read;
  decltype(&::mosquitto_loop_write) loop_write;
  decltype(&::mosquitto_loop_misc) loop_misc;
  decltype(&::mosquitto_publish) publish;
  decltype(&::mosquitto_disconnect) disconnect;
};

// The table, or why it cannot be had: one Italian line that names the
// library, as the failure's words. Once loaded, a library stays for the life
// of the process.
using ClientLibraryLoad = errors::Result<ClientLibrary>;

// The library under `name` (a file name the platform's loader searches
// for). The Windows program has the library inside and looks nothing up.
ClientLibraryLoad load_client_library(const std::string& name);

// The program's own library, loaded at the first call; later calls give the
// same answer.
const ClientLibraryLoad& system_client_library();

}  // namespace publisher
