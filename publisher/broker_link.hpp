#pragma once
// One connection to the broker through the client library, driven from the
// publisher's thread alone (no thread of the library's own): the thread
// waits on the socket, then has the library read, write and keep the
// connection alive. Every failure comes back as an Italian reason.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "publisher/broker_url.hpp"

struct mosquitto;

namespace publisher {

struct ClientLibrary;

struct LinkSettings {
  BrokerAddress broker;
  std::string client_id;
  std::string password;  // empty: none
  std::string ca_file;   // empty: the system's certificate store (mqtts://)
  std::string will_topic;
  std::string will_payload;
};

class LinkEvents {
 public:
  virtual ~LinkEvents() = default;
  // The broker's answer to the connection: empty reason when accepted.
  virtual void answered(const std::string& refusal) = 0;
  virtual void acknowledged(int message_id) = 0;
};

class BrokerLink {
 public:
  // Connects (a blocking connect, on the publisher's own thread). None on
  // failure, with `reason` said; a client library that cannot be loaded is
  // one such failure.
  static std::unique_ptr<BrokerLink> connect(const LinkSettings& settings, LinkEvents& events,
                                             std::string& reason);
  ~BrokerLink();
  BrokerLink(const BrokerLink&) = delete;
  BrokerLink& operator=(const BrokerLink&) = delete;

  std::intptr_t socket() const;
  bool wants_write() const;
  // Each returns an empty text, or the reason the connection is over.
  std::string read();
  std::string write();
  std::string keep_alive();
  // QoS 1; the id the acknowledgement will carry, or -1 (and `reason`).
  int publish(std::string_view topic, std::string_view payload, bool retain, std::string& reason);
  // Sends the DISCONNECT; the connection is over after it.
  void disconnect();

 private:
  BrokerLink(const ClientLibrary& library, struct mosquitto* handle)
      : library_(library), handle_(handle) {}
  const ClientLibrary& library_;
  struct mosquitto* handle_;
};

// The words for a result of the client library.
std::string library_reason(int result);

}  // namespace publisher
