/*
 * Wraps one client handle of the mosquitto library, reached through a table of its functions.
 * connect() prepares the handle (protocol version, callbacks, credentials, will, TLS) and only
 * then opens the connection; read(), write() and keep_alive() afterwards do the library's network
 * work. The broker's answers come back through the callbacks to the LinkEvents object. Failures
 * are told as Italian texts, and an empty text means success.
 */
#include "publisher/broker_link.hpp"

#include <mosquitto.h>

#include <cerrno>
#include <mutex>
#include <variant>

#include "publisher/client_library.hpp"
#include "publisher/network_wait.hpp"

namespace publisher {
namespace {

constexpr int kKeepAliveSeconds = 30;

// The library is initialised once per process however many links are made; a second thread
// arriving meanwhile waits until that is done.
void library_once(const ClientLibrary& library) {
  static std::once_flag once;
  std::call_once(once, [&library] { library.lib_init(); });
}

// The pointer is the one connect() gave to create(), so the events object must live as long as
// callbacks can come.
LinkEvents& events_of(void* user) { return *static_cast<LinkEvents*>(user); }

// An empty refusal tells the events object that the broker accepted. A code without a text of its
// own is shown as a number: 3 ends in "(codice 3)".
void on_connect(struct mosquitto*, void* user, int code) {
  std::string refusal;
  switch (code) {
    case 0:
      break;
    case 4:
      refusal = "nome utente o password errati";
      break;
    case 5:
      // What brokers answer a wrong password with, in this protocol version.
      refusal = "nome utente o password errati, o accesso non autorizzato";
      break;
    default:
      refusal = "connessione rifiutata dal broker (codice " + std::to_string(code) + ")";
      break;
  }
  events_of(user).answered(refusal);
}

void on_publish(struct mosquitto*, void* user, int message_id) {
  events_of(user).acknowledged(message_id);
}

std::string check(int result) {
  return result == MOSQ_ERR_SUCCESS ? std::string() : library_reason(result);
}

}  // namespace

std::string library_reason(int result) {
  switch (result) {
    // errno is read only here, so no other call may come between the failed library call and this
    // function.
    case MOSQ_ERR_ERRNO:
      return socket_reason(errno);
    case MOSQ_ERR_EAI:
      return "nome del broker sconosciuto";
    case MOSQ_ERR_TLS:
    case MOSQ_ERR_TLS_HANDSHAKE:
      return "certificato del broker non valido o errore TLS";
    case MOSQ_ERR_CONN_REFUSED:
      return "connessione rifiutata dal broker";
    case MOSQ_ERR_AUTH:
      return "nome utente o password errati";
    case MOSQ_ERR_CONN_LOST:
    case MOSQ_ERR_NO_CONN:
      return "connessione persa";
    case MOSQ_ERR_KEEPALIVE:
      return "il broker non risponde";
    case MOSQ_ERR_NOMEM:
      return "memoria esaurita";
    case MOSQ_ERR_NOT_SUPPORTED:
      return "funzione non disponibile in questa versione";
    default:
      return "errore MQTT " + std::to_string(result);
  }
}

std::unique_ptr<BrokerLink> BrokerLink::connect(const LinkSettings& settings, LinkEvents& events,
                                                std::string& reason) {
  const ClientLibraryLoad& loaded = system_client_library();
  if (const auto* failure = std::get_if<std::string>(&loaded)) {
    reason = *failure;
    return nullptr;
  }
  const ClientLibrary& library = std::get<ClientLibrary>(loaded);
  library_once(library);
  // The true asks for a clean session: the broker resumes nothing from an earlier connection with
  // this client id.
  struct mosquitto* handle = library.create(settings.client_id.c_str(), true, &events);
  if (handle == nullptr) {
    reason = "memoria esaurita";
    return nullptr;
  }
  // From here the link owns the handle, and each early return below destroys it through the
  // destructor.
  std::unique_ptr<BrokerLink> link(new BrokerLink(library, handle));
  library.int_option(handle, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
  library.connect_callback_set(handle, on_connect);
  library.publish_callback_set(handle, on_publish);
  const BrokerAddress& broker = settings.broker;
  std::string problem;
  if (!broker.user.empty()) {
    problem = check(
        library.username_pw_set(handle, broker.user.c_str(),
                                settings.password.empty() ? nullptr : settings.password.c_str()));
  }
  if (problem.empty()) {
    // The will travels in the connect packet, so it must be set before connecting. It is sent with
    // QoS 1 and retained.
    problem = check(library.will_set(handle, settings.will_topic.c_str(),
                                     static_cast<int>(settings.will_payload.size()),
                                     settings.will_payload.data(), 1, true));
  }
  if (problem.empty() && broker.tls) {
    if (settings.ca_file.empty()) {
      problem = check(library.int_option(handle, MOSQ_OPT_TLS_USE_OS_CERTS, 1));
    } else {
      problem = check(
          library.tls_set(handle, settings.ca_file.c_str(), nullptr, nullptr, nullptr, nullptr));
    }
  }
  if (problem.empty()) {
    // Cleared so that a failure reported through errno is not explained by a value left from an
    // earlier call.
    errno = 0;
    problem = check(library.connect(handle, broker.host.c_str(), broker.port, kKeepAliveSeconds));
  }
  if (!problem.empty()) {
    reason = problem;
    return nullptr;
  }
  return link;
}

BrokerLink::~BrokerLink() { library_.destroy(handle_); }

std::intptr_t BrokerLink::socket() const {
  const int fd = library_.socket(handle_);
  return fd < 0 ? NetworkWait::kNoSocket : fd;
}

bool BrokerLink::wants_write() const { return library_.want_write(handle_); }

std::string BrokerLink::read() { return check(library_.loop_read(handle_, 1)); }
std::string BrokerLink::write() { return check(library_.loop_write(handle_, 1)); }
std::string BrokerLink::keep_alive() { return check(library_.loop_misc(handle_)); }

int BrokerLink::publish(std::string_view topic, std::string_view payload, bool retain,
                        std::string& reason) {
  const std::string topic_text(topic);
  int message_id = -1;
  // With QoS 1 the broker acknowledges each message; the id returned here is the one
  // acknowledged() receives later.
  const int result = library_.publish(handle_, &message_id, topic_text.c_str(),
                                      static_cast<int>(payload.size()), payload.data(), 1, retain);
  if (result != MOSQ_ERR_SUCCESS) {
    reason = library_reason(result);
    return -1;
  }
  return message_id;
}

void BrokerLink::disconnect() { library_.disconnect(handle_); }

}  // namespace publisher
