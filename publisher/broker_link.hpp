#pragma once
// One connection to the broker, as the publisher's worker sees it: a seam,
// so that the worker's decisions (the window, the cursor, the back-off, the
// end) are tested on a fake link without a broker. The link is driven from
// the worker's thread alone: it waits on the socket, then has the link read,
// write and keep the connection alive; what the broker answers comes back
// through LinkEvents, from inside those calls. Every failure is a
// SystemError: the system's code where there is one (the network's errno),
// else the client library's reason in Italian words.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "errors/result.hpp"
#include "publisher/broker_url.hpp"

namespace publisher {

struct LinkSettings {
  BrokerAddress broker;
  std::string client_id;
  std::string password;  // empty: none
  std::string ca_file;   // empty: the system's certificate store (mqtts://)
  std::string will_topic;
  std::string will_payload;
  // False after a broker refused the newer protocol: the older one, whose
  // acknowledgements carry no reason (a refused record looks delivered).
  bool newer_protocol = true;
};

// The broker's answer to a connection.
enum class Answer {
  accepted,
  refused,              // with a reason (a wrong password, not authorised, ...)
  protocol_unsupported  // the broker speaks only the older protocol
};

class LinkEvents {
 public:
  virtual ~LinkEvents() = default;
  virtual void answered(Answer answer, const std::string& refusal) = 0;
  // An acknowledgement; `refusal` empty when the broker took the message,
  // else why it did not (a reason code of 0x80 and above).
  virtual void acknowledged(int message_id, const std::string& refusal) = 0;
  // The broker ended the connection and said why.
  virtual void dropped(const std::string& reason) = 0;
};

class BrokerLink {
 public:
  virtual ~BrokerLink() = default;

  virtual std::intptr_t socket() const = 0;
  virtual bool wants_write() const = 0;
  // Each fails with the reason the connection is over.
  virtual errors::Result<void> read() = 0;
  virtual errors::Result<void> write() = 0;
  virtual errors::Result<void> keep_alive() = 0;
  // QoS 1; the id the acknowledgement will carry.
  virtual errors::Result<int> publish(std::string_view topic, std::string_view payload,
                                      bool retain) = 0;
  // Sends the DISCONNECT; the connection is over after it.
  virtual void disconnect() = 0;
};

// Makes connections. `connect` does not wait for the broker's answer, which
// comes as an event through the link's read; on POSIX it does not wait for
// the network connection either (on Windows the client library's blocking
// connect, see client_library_win32.cpp). A failure at once is the
// connect's (a client library that cannot be loaded is one).
class BrokerConnector {
 public:
  virtual ~BrokerConnector() = default;
  virtual errors::Result<std::unique_ptr<BrokerLink>> connect(const LinkSettings& settings,
                                                              LinkEvents& events) = 0;
};

// Connections through the MQTT client library.
std::unique_ptr<BrokerConnector> make_library_connector();

// The failure a result of the client library tells: the system's code for
// the library's "see errno", else the library's reason in words.
errors::SystemError library_failure(int result);

}  // namespace publisher
