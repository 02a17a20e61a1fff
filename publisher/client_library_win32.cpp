#include "publisher/client_library.hpp"

namespace publisher {
namespace {

// The static build linked into the program. Its connect is the blocking
// one: Winsock tells the failure of an asynchronous connect (nothing
// listening) only as FD_CONNECT, which the wait does not take, so it would
// read as a broker that does not answer.
constexpr ClientLibrary kLinkedLibrary{
    &::mosquitto_lib_init,
    &::mosquitto_new,
    &::mosquitto_destroy,
    &::mosquitto_int_option,
    &::mosquitto_connect_v5_callback_set,
    &::mosquitto_publish_v5_callback_set,
    &::mosquitto_disconnect_v5_callback_set,
    &::mosquitto_username_pw_set,
    &::mosquitto_will_set,
    &::mosquitto_tls_set,
    &::mosquitto_connect,
    &::mosquitto_socket,
    &::mosquitto_want_write,
    &::mosquitto_loop_read,
    &::mosquitto_loop_write,
    &::mosquitto_loop_misc,
    &::mosquitto_publish,
    &::mosquitto_disconnect,
};

}  // namespace

ClientLibraryLoad load_client_library(const std::string&) { return kLinkedLibrary; }

const ClientLibraryLoad& system_client_library() {
  static const ClientLibraryLoad linked = kLinkedLibrary;
  return linked;
}

}  // namespace publisher
