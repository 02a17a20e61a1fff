#pragma once
// A broker in memory for the worker's tests: links that answer, acknowledge
// (at once, later, out of order, with a refusal) or drop as a test says; a
// wait that never sleeps but moves a clock of its own; the log and cursor as
// files in memory. Everything runs on the test's thread, turn by turn.

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "publisher/broker_link.hpp"
#include "publisher/network_wait.hpp"
#include "publisher/outbox_storage.hpp"
#include "publisher/time_zone.hpp"

namespace publisher::fake {

using Clock = std::chrono::steady_clock;

struct Published {
  int id;
  std::string topic;
  std::string payload;
  bool retain;
};

class FakeLink;

// What the broker does, and what it was sent.
class Broker {
 public:
  // An at-once failure of the connect; empty: a link comes.
  std::string fail_connect;
  // The answer to a connection; none: the broker stays silent.
  std::optional<Answer> answer = Answer::accepted;
  std::string answer_refusal;
  // Answers for the next connections, before `answer` again.
  std::deque<Answer> next_answers;
  // Acknowledgements sent as soon as a message arrives; else ack() does.
  bool auto_ack = true;
  // A refusal for every message on a topic ending so ("reading").
  std::map<std::string, std::string> refuse;
  // Topics ending so are never acknowledged, even with auto_ack.
  std::vector<std::string> unanswered;

  std::vector<Published> published;  // all, over every connection
  std::vector<Clock::time_point> connect_times;
  std::vector<bool> newer_protocol;  // each connection's
  int disconnects = 0;
  FakeLink* link = nullptr;  // the connection now, if any

  // The broker acknowledges (or refuses) message `id` of the connection now.
  void ack(int id, std::string refusal = {});
  // The connection fails at its next read, for this reason.
  void drop(std::string reason);
  // The broker ends the connection with a reason code.
  void disconnect_with(std::string reason);
  // The messages published on a topic ending with `leaf`.
  std::vector<Published> on(const std::string& leaf) const;
};

class FakeLink final : public BrokerLink {
 public:
  FakeLink(Broker& broker, LinkEvents& events);
  ~FakeLink() override;
  FakeLink(const FakeLink&) = delete;
  FakeLink& operator=(const FakeLink&) = delete;

  void queue(std::function<void()> event) { pending_.push_back(std::move(event)); }
  bool readable() const { return !pending_.empty() || !failure_.empty(); }
  void fail(std::string reason) { failure_ = std::move(reason); }
  LinkEvents& events() { return events_; }

  std::intptr_t socket() const override { return 7; }
  bool wants_write() const override { return false; }
  errors::Result<void> read() override;
  errors::Result<void> write() override { return {}; }
  errors::Result<void> keep_alive() override { return {}; }
  errors::Result<int> publish(std::string_view topic, std::string_view payload,
                              bool retain) override;
  void disconnect() override { ++broker_.disconnects; }

 private:
  Broker& broker_;
  LinkEvents& events_;
  std::deque<std::function<void()>> pending_;
  std::string failure_;
  int next_id_ = 1;
};

class Connector final : public BrokerConnector {
 public:
  Connector(Broker& broker, const Clock::time_point& now) : broker_(broker), now_(now) {}
  errors::Result<std::unique_ptr<BrokerLink>> connect(const LinkSettings& settings,
                                                      LinkEvents& events) override;

 private:
  Broker& broker_;
  const Clock::time_point& now_;
};

// Returns at once: a wake-up, a readable link, or else the clock moved to
// the next event planned within the timeout (which may wake it), or by the
// whole timeout.
class Wait final : public NetworkWait {
 public:
  Wait(Clock::time_point& now, Broker& broker) : now_(now), broker_(broker) {}
  void wake() override { woken_ = true; }
  // `event` runs at `when` on the clock, in the wait that spans it.
  void at(Clock::time_point when, std::function<void()> event) {
    planned_.emplace(when, std::move(event));
  }
  unsigned wait(std::intptr_t socket, bool want_write, bool wakeable,
                std::uint32_t timeout_ms) override;
  void forget(std::intptr_t) override {}
  int waits = 0;  // the worker's waits: at most its wake-ups on a real system

 private:
  Clock::time_point& now_;
  Broker& broker_;
  bool woken_ = false;
  std::multimap<Clock::time_point, std::function<void()>> planned_;
};

class MemoryStorage final : public OutboxStorage {
 public:
  std::map<std::string, std::string> files;
  int log_reads = 0;   // every look, through the kept opening or not
  int kept_looks = 0;  // of them, those through the kept opening
  int saves = 0;
  int durable_saves = 0;
  errors::Result<void> read_log(const std::string& name, std::int64_t offset, std::size_t max,
                                LogExcerpt& out) override;
  // The files here are never replaced under their names: the kept opening
  // reads what a full look reads.
  errors::Result<void> read_log_kept(const std::string& name, std::int64_t offset, std::size_t max,
                                     LogExcerpt& out) override {
    ++kept_looks;
    return read_log(name, offset, max, out);
  }
  errors::Result<std::string> read_small(const std::string& name, std::size_t max) override;
  errors::Result<void> replace(const std::string& name, std::string_view bytes,
                               bool durable) override;
};

// UTC all year.
class UtcZone final : public TimeZone {
 public:
  bool local_fields(std::int64_t utc_seconds, values::CivilTime& out) override;
  std::int64_t now_utc_seconds() override { return 1'600'000'000; }
};

}  // namespace publisher::fake
