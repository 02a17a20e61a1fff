// The broker link through the MQTT client library, without a thread of the
// library's own: the connect only starts the connection (the library's
// asynchronous connect), and the worker's own wait drives the rest.

#include <mosquitto.h>
#include <mqtt_protocol.h>

#include <cerrno>
#include <mutex>

#include "errors/system_error.hpp"
#include "publisher/broker_link.hpp"
#include "publisher/client_library.hpp"
#include "publisher/network_wait.hpp"

namespace publisher {
namespace {

constexpr int kKeepAliveSeconds = 30;

// Runs lib_init once per process, however many connects are made and from whichever thread. It has
// to come before the first create().
void library_once(const ClientLibrary& library) {
  static std::once_flag once;
  std::call_once(once, [&library] { library.lib_init(); });
}

// The user pointer is the address of the LinkEvents that connect() gave to create(), so that
// object must live as long as the library can call back.
LinkEvents& events_of(void* user) { return *static_cast<LinkEvents*>(user); }

std::string code_text(int code) { return "codice " + std::to_string(code); }

// One switch serves both protocols: the older one answers with small return codes, the newer one
// with reason codes from 0x80 on, so the cases cannot collide. A code without a case still gets a
// text: 3 becomes "connessione rifiutata dal broker (codice 3)".
void on_connect(struct mosquitto*, void* user, int code, int, const mosquitto_property*) {
  switch (code) {
    case 0:
      events_of(user).answered(Answer::accepted, {});
      return;
    case 1:  // the older protocol's words for it
    case MQTT_RC_UNSUPPORTED_PROTOCOL_VERSION:
      events_of(user).answered(Answer::protocol_unsupported,
                               "versione del protocollo non accettata dal broker");
      return;
    case 4:
    case MQTT_RC_BAD_USERNAME_OR_PASSWORD:
      events_of(user).answered(Answer::refused, "nome utente o password errati");
      return;
    case 5:
    case MQTT_RC_NOT_AUTHORIZED:
      // What brokers answer a wrong password with, in either protocol.
      events_of(user).answered(Answer::refused,
                               "nome utente o password errati, o accesso non autorizzato");
      return;
    case MQTT_RC_CLIENTID_NOT_VALID:
      events_of(user).answered(Answer::refused, "nome della stazione non accettato dal broker");
      return;
    default:
      events_of(user).answered(Answer::refused,
                               "connessione rifiutata dal broker (" + code_text(code) + ")");
      return;
  }
}

// Reason codes from 0x80 on say that the broker did not take the message.
std::string publish_refusal(int code) {
  // An empty text means the message was taken. That includes the nonzero success code 0x10, which
  // only says that nobody is subscribed.
  if (code < 0x80) return {};
  switch (code) {
    case MQTT_RC_NOT_AUTHORIZED:
      return "non autorizzato";
    case MQTT_RC_TOPIC_NAME_INVALID:
      return "argomento rifiutato dal broker";
    case MQTT_RC_QUOTA_EXCEEDED:
      return "quota del broker superata";
    default:
      return "pubblicazione rifiutata dal broker (" + code_text(code) + ")";
  }
}

void on_publish(struct mosquitto*, void* user, int message_id, int code,
                const mosquitto_property*) {
  // The message id is the one publish() returned, which is how the receiver matches an
  // acknowledgement to what it sent.
  events_of(user).acknowledged(message_id, publish_refusal(code));
}

// The library calls this for every end of a connection, with its own
// result; only a DISCONNECT of the broker carries a reason code (0x80 on).
void on_disconnect(struct mosquitto*, void* user, int code, const mosquitto_property*) {
  // Results below 0x80 are the library's own, such as MOSQ_ERR_CONN_LOST (7), or 0 after a
  // disconnect that was asked for. They are not reported as a drop by the broker.
  if (code < 0x80) return;
  switch (code) {
    case MQTT_RC_NOT_AUTHORIZED:
      events_of(user).dropped("non autorizzato");
      return;
    case MQTT_RC_SESSION_TAKEN_OVER:
      events_of(user).dropped("un'altra connessione con lo stesso nome di stazione");
      return;
    case MQTT_RC_SERVER_SHUTTING_DOWN:
      events_of(user).dropped("il broker si sta fermando");
      return;
    default:
      events_of(user).dropped("disconnesso dal broker (" + code_text(code) + ")");
      return;
  }
}

// Call it straight on the library's result: library_failure may read errno, which any call in
// between could overwrite.
errors::Result<void> check(int result) {
  if (result == MOSQ_ERR_SUCCESS) return {};
  return library_failure(result);
}

// Owns the handle and destroys it at the end, but only borrows the function table, which must
// outlive the link.
class LibraryLink final : public BrokerLink {
 public:
  LibraryLink(const ClientLibrary& library, struct mosquitto* handle)
      : library_(library), handle_(handle) {}
  ~LibraryLink() override { library_.destroy(handle_); }
  // A copy would destroy the same handle twice.
  LibraryLink(const LibraryLink&) = delete;
  LibraryLink& operator=(const LibraryLink&) = delete;

  struct mosquitto* handle() const {
    return handle_;
  }

  // Asked afresh each time, since the descriptor exists only while there is a connection; a
  // negative one becomes the value NetworkWait takes as no socket.
  std::intptr_t socket() const override {
    const int fd = library_.socket(handle_);
    return fd < 0 ? NetworkWait::kNoSocket : fd;
  }
  bool wants_write() const override { return library_.want_write(handle_); }
  errors::Result<void> read() override { return check(library_.loop_read(handle_, 1)); }
  errors::Result<void> write() override { return check(library_.loop_write(handle_, 1)); }
  // With no library thread, keep-alive pings and the check for their answers happen only here, so
  // it must be called regularly even when the socket is quiet.
  errors::Result<void> keep_alive() override { return check(library_.loop_misc(handle_)); }
  errors::Result<int> publish(std::string_view topic, std::string_view payload,
                              bool retain) override {
    // A string_view need not end in a null, which the library expects of the topic; the payload
    // goes with its length and needs no copy.
    const std::string topic_text(topic);
    int message_id = -1;
    // Sent with QoS 1, so the broker acknowledges it and on_publish follows. Success here means
    // only that the library took the message, not that it arrived.
    const int result =
        library_.publish(handle_, &message_id, topic_text.c_str(), static_cast<int>(payload.size()),
                         payload.data(), 1, retain);
    if (result != MOSQ_ERR_SUCCESS) return library_failure(result);
    return message_id;
  }
  // After a proper DISCONNECT the broker discards the will; a link destroyed without one leaves
  // the will to be published.
  void disconnect() override { library_.disconnect(handle_); }

 private:
  const ClientLibrary& library_;
  struct mosquitto* handle_;
};

class LibraryConnector final : public BrokerConnector {
 public:
  errors::Result<std::unique_ptr<BrokerLink>> connect(const LinkSettings& settings,
                                                      LinkEvents& events) override {
    const ClientLibraryLoad& loaded = system_client_library();
    if (!loaded) return loaded.error();
    const ClientLibrary& library = *loaded;
    library_once(library);
    // A clean session: the broker keeps nothing from an earlier connection of this client id.
    struct mosquitto* handle = library.create(settings.client_id.c_str(), true, &events);
    if (handle == nullptr) return library_failure(MOSQ_ERR_NOMEM);
    // From here the link owns the handle, so every return below, failures included, frees it.
    auto link = std::make_unique<LibraryLink>(library, handle);
    // The version, callbacks, credentials, will and TLS are all set before connect, since the
    // opening exchange depends on them.
    library.int_option(handle, MOSQ_OPT_PROTOCOL_VERSION,
                       settings.newer_protocol ? MQTT_PROTOCOL_V5 : MQTT_PROTOCOL_V311);
    library.connect_callback_set(handle, on_connect);
    library.publish_callback_set(handle, on_publish);
    library.disconnect_callback_set(handle, on_disconnect);
    const BrokerAddress& broker = settings.broker;
    // Despite its name this is true while all is well: each step runs only if those before it
    // succeeded, and the first failure is the one returned.
    errors::Result<void> problem;
    // Without a user name no credentials are sent, even if a password is set. An empty password
    // goes as null, meaning a user name alone.
    if (!broker.user.empty()) {
      problem = check(
          library.username_pw_set(handle, broker.user.c_str(),
                                  settings.password.empty() ? nullptr : settings.password.c_str()));
    }
    if (problem) {
      // Sent with QoS 1 and retained, so that a client subscribing after the connection was lost
      // still finds it.
      problem = check(library.will_set(handle, settings.will_topic.c_str(),
                                       static_cast<int>(settings.will_payload.size()),
                                       settings.will_payload.data(), 1, true));
    }
    if (problem && broker.tls) {
      // Without a CA file the system's certificates are used to verify the broker.
      if (settings.ca_file.empty()) {
        problem = check(library.int_option(handle, MOSQ_OPT_TLS_USE_OS_CERTS, 1));
      } else {
        problem = check(
            library.tls_set(handle, settings.ca_file.c_str(), nullptr, nullptr, nullptr, nullptr));
      }
    }
    if (problem) {
      // Cleared so that library_failure cannot take a stale errno from earlier work for the cause
      // of this failure.
      errno = 0;
      // Success means only that the connection was started; the broker's answer reaches on_connect
      // later, while the caller drives the link.
      problem = check(library.connect(handle, broker.host.c_str(), broker.port, kKeepAliveSeconds));
    }
    if (!problem) return problem.error();
    return std::unique_ptr<BrokerLink>(std::move(link));
  }
};

}  // namespace

std::unique_ptr<BrokerConnector> make_library_connector() {
  return std::make_unique<LibraryConnector>();
}

// Turns a library result into an error for the operator. Only MOSQ_ERR_ERRNO (14) looks at errno:
// with 111 there the error carries the system code 111, with 0 it reads "errore MQTT 14".
errors::SystemError library_failure(int result) {
  switch (result) {
    case MOSQ_ERR_ERRNO:
      // The library's own network calls set errno (on Windows too, from
      // WSAGetLastError()); one that did not is still a failure, by number.
      if (errno != 0) return errors::SystemError{{}, static_cast<std::uint32_t>(errno), {}};
      return errors::in_words("errore MQTT " + std::to_string(result));
    case MOSQ_ERR_EAI:
      return errors::in_words("nome del broker sconosciuto");
    case MOSQ_ERR_TLS:
    case MOSQ_ERR_TLS_HANDSHAKE:
      return errors::in_words("certificato del broker non valido o errore TLS");
    case MOSQ_ERR_CONN_REFUSED:
      return errors::in_words("connessione rifiutata dal broker");
    case MOSQ_ERR_AUTH:
      return errors::in_words("nome utente o password errati");
    case MOSQ_ERR_CONN_LOST:
    case MOSQ_ERR_NO_CONN:
      return errors::in_words("connessione persa");
    case MOSQ_ERR_KEEPALIVE:
      return errors::in_words("il broker non risponde");
    case MOSQ_ERR_NOMEM:
      return errors::in_words("memoria esaurita");
    case MOSQ_ERR_NOT_SUPPORTED:
      return errors::in_words("funzione non disponibile in questa versione");
    default:
      return errors::in_words("errore MQTT " + std::to_string(result));
  }
}

}  // namespace publisher
