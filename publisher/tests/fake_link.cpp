#include "fake_link.hpp"

#include <algorithm>

#include "utc_calendar.hpp"

namespace publisher::fake {

void Broker::ack(int id, std::string refusal) {
  if (link == nullptr) return;
  LinkEvents& events = link->events();
  link->queue([&events, id, refusal] { events.acknowledged(id, refusal); });
}

void Broker::drop(std::string reason) {
  if (link != nullptr) link->fail(std::move(reason));
}

void Broker::disconnect_with(std::string reason) {
  if (link == nullptr) return;
  LinkEvents& events = link->events();
  link->queue([&events, reason] { events.dropped(reason); });
  link->fail("connessione persa");
}

std::vector<Published> Broker::on(const std::string& leaf) const {
  std::vector<Published> found;
  for (const Published& p : published) {
    if (p.topic.size() >= leaf.size() &&
        p.topic.compare(p.topic.size() - leaf.size(), leaf.size(), leaf) == 0) {
      found.push_back(p);
    }
  }
  return found;
}

FakeLink::FakeLink(Broker& broker, LinkEvents& events) : broker_(broker), events_(events) {
  broker_.link = this;
  std::optional<Answer> chosen = broker_.answer;
  if (!broker_.next_answers.empty()) {
    chosen = broker_.next_answers.front();
    broker_.next_answers.pop_front();
  }
  if (chosen) {
    const Answer answer = *chosen;
    const std::string refusal = broker_.answer_refusal;
    queue([this, answer, refusal] { events_.answered(answer, refusal); });
  }
}

FakeLink::~FakeLink() {
  if (broker_.link == this) broker_.link = nullptr;
}

errors::Result<void> FakeLink::read() {
  // Everything that came, in one read.
  while (!pending_.empty()) {
    std::function<void()> event = std::move(pending_.front());
    pending_.pop_front();
    event();
  }
  if (failure_.empty()) return {};
  return errors::in_words(failure_);
}

errors::Result<int> FakeLink::publish(std::string_view topic, std::string_view payload,
                                      bool retain) {
  const int id = next_id_;
  next_id_ = next_id_ == 65535 ? 1 : next_id_ + 1;
  broker_.published.push_back(Published{id, std::string(topic), std::string(payload), retain});
  const auto ends_with = [topic](const std::string& leaf) {
    return topic.size() >= leaf.size() && topic.substr(topic.size() - leaf.size()) == leaf;
  };
  const bool unanswered =
      std::any_of(broker_.unanswered.begin(), broker_.unanswered.end(), ends_with);
  if (broker_.auto_ack && !unanswered) {
    std::string refusal;
    for (const auto& [leaf, why] : broker_.refuse) {
      if (ends_with(leaf)) refusal = why;
    }
    queue([this, id, refusal] { events_.acknowledged(id, refusal); });
  }
  return id;
}

errors::Result<std::unique_ptr<BrokerLink>> Connector::connect(const LinkSettings& settings,
                                                               LinkEvents& events) {
  broker_.connect_times.push_back(now_);
  broker_.newer_protocol.push_back(settings.newer_protocol);
  if (!broker_.fail_connect.empty()) return errors::in_words(broker_.fail_connect);
  return std::unique_ptr<BrokerLink>(std::make_unique<FakeLink>(broker_, events));
}

unsigned Wait::wait(std::intptr_t socket, bool, bool wakeable, std::uint32_t timeout_ms) {
  ++waits;
  if (wakeable && woken_) {
    woken_ = false;
    return woken;
  }
  if (socket != kNoSocket && broker_.link != nullptr && broker_.link->readable()) return readable;
  // Never a wait of nothing: a turn always moves the clock.
  const Clock::time_point until =
      now_ + std::chrono::milliseconds(std::max<std::uint32_t>(timeout_ms, 1));
  while (!planned_.empty() && planned_.begin()->first <= until) {
    now_ = std::max(now_, planned_.begin()->first);
    std::function<void()> event = std::move(planned_.begin()->second);
    planned_.erase(planned_.begin());
    event();
    if (wakeable && woken_) {
      woken_ = false;
      return woken;
    }
  }
  now_ = until;
  return none;
}

errors::Result<void> MemoryStorage::read_log(const std::string& name, std::int64_t offset,
                                             std::size_t max, LogExcerpt& out) {
  ++log_reads;
  const auto found = files.find(name);
  if (found == files.end()) return errors::missing(name);
  const std::string& bytes = found->second;
  out.identity = FileIdentity{1, 100};
  out.size = static_cast<std::int64_t>(bytes.size());
  out.head = bytes.substr(0, kHeadBytes);
  out.bytes = offset < out.size ? bytes.substr(static_cast<std::size_t>(offset), max) : "";
  return {};
}

errors::Result<std::string> MemoryStorage::read_small(const std::string& name, std::size_t max) {
  const auto found = files.find(name);
  if (found == files.end()) return errors::missing(name);
  return found->second.substr(0, max);
}

errors::Result<void> MemoryStorage::replace(const std::string& name, std::string_view bytes,
                                            bool durable) {
  ++saves;
  if (durable) ++durable_saves;
  files[name] = std::string(bytes);
  return {};
}

bool UtcZone::local_fields(std::int64_t t, values::CivilTime& out) {
  out = civil_from_seconds(t);
  return true;
}

}  // namespace publisher::fake
