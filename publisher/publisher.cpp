#include "publisher/publisher.hpp"

#include <algorithm>
#include <deque>
#include <utility>

#include "metrics/quiet_thread.hpp"
#include "publisher/broker_link.hpp"
#include "publisher/discovery_message.hpp"
#include "publisher/network_wait.hpp"
#include "publisher/outbox.hpp"
#include "publisher/outbox_storage.hpp"
#include "publisher/reading_message.hpp"
#include "publisher/time_zone.hpp"

namespace publisher {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr seconds kFirstPause{1};
constexpr seconds kLongestPause{60};
constexpr milliseconds kSavePeriod{1000};
constexpr seconds kHealthPeriod{60};
constexpr milliseconds kLongestWait{1000};
// After records went out, the next ones are gathered this long before the
// log is read again: a wake-up of the thread costs more than a record.
constexpr milliseconds kGatherTime{200};
// Of the end's budget, what is kept for "offline" and the disconnection.
constexpr milliseconds kGoodbyeShare{400};

std::string json_text(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) continue;
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace

std::string topic(const PublisherSettings& settings, std::string_view leaf) {
  return settings.broker.prefix + "/" + settings.station + "/" + std::string(leaf);
}

// Everything the publisher's thread works on; no other thread touches it
// but through the atomics and the wake-up.
class Publisher::Worker final : public LinkEvents {
 public:
  Worker(Publisher& owner, PublisherSettings settings)
      : owner_(owner),
        settings_(std::move(settings)),
        outbox_(*owner.storage_, settings_.log_name),
        offsets_(*owner.zone_, &owner.stamps_),
        reading_topic_(topic(settings_, "reading")),
        status_topic_(topic(settings_, "status")),
        health_topic_(topic(settings_, "health")) {
    link_settings_.broker = settings_.broker;
    link_settings_.client_id = "crea-log-pm10-" + settings_.station;
    link_settings_.password = settings_.password;
    link_settings_.ca_file = settings_.ca_file;
    link_settings_.will_topic = status_topic_;
    link_settings_.will_payload = "offline";
  }

  std::atomic<bool> stop{false};
  std::atomic<std::size_t> kept{0};
  std::atomic<std::uint64_t> records{0};

  // Before the acquisition's first record: what the log holds now is of
  // runs before this one, whatever comes after is this run's.
  void begin() {
    offsets_.run_began(owner_.zone_->now_utc_seconds());
    own_from_ = outbox_.log_size_now();
  }

  void run() {
    outbox_.load();
    offsets_.continue_from(outbox_.cursor().instant);
    next_attempt_ = Clock::now();
    next_save_ = Clock::now() + kSavePeriod;
    while (!ending()) {
      const Clock::time_point now = Clock::now();
      if (!link_ && !stop && now >= next_attempt_) attempt();
      if (online_ && (log_may_have_grown_ || window_was_full_)) send_what_waits();
      if (now >= next_save_) {
        outbox_.save();
        next_save_ = now + kSavePeriod;
      }
      if (online_ && now >= next_health_) send_health();
      serve(wait_time());
    }
    goodbye();
    outbox_.save();
  }

  // LinkEvents
  void answered(const std::string& refusal) override {
    if (!refusal.empty()) {
      refusal_ = refusal;
      return;
    }
    online_ = true;
    log_may_have_grown_ = true;
    pause_ = kFirstPause;
    tell_state(true, {});
    std::string ignored;
    link_->publish(status_topic_, "online", true, ignored);
    if (settings_.discovery) {
      const DiscoveryFacts facts{settings_.broker.prefix, settings_.station, settings_.version,
                                 settings_.unit};
      link_->publish(discovery_topic(facts), discovery_json(facts), true, ignored);
    }
    next_health_ = Clock::now();
  }
  void acknowledged(int message_id) override {
    for (InFlight& entry : in_flight_) {
      if (entry.id == message_id && !entry.acked) {
        entry.acked = true;
        break;
      }
    }
    // A line passed over is acknowledged as id -1, which the goodbye also
    // has until it is sent.
    if (message_id >= 0 && message_id == goodbye_id_) goodbye_acked_ = true;
    while (!in_flight_.empty() && in_flight_.front().acked) {
      const InFlight& done = in_flight_.front();
      outbox_.acknowledged(done.end, done.next_sequence, done.instant);
      in_flight_.pop_front();
    }
  }

 private:
  struct InFlight {
    int id;
    std::int64_t end;
    bool acked;
    std::uint64_t next_sequence;  // the cursor's, once acknowledged
    std::optional<std::int64_t> instant;
  };

  // At the end, what is in flight and what the log still holds get the
  // end's budget (less the goodbye's share); the rest goes at the next start.
  bool ending() {
    if (!stop) return false;
    if (finish_by_ == Clock::time_point{}) {
      finish_by_ = Clock::now() + kFinishBudget;
      log_may_have_grown_ = true;  // the last records may have just been written
    }
    if (!online_) return true;
    if (in_flight_.empty() && !log_may_have_grown_ && !window_was_full_) return true;
    return Clock::now() >= finish_by_ - kGoodbyeShare;
  }

  void attempt() {
    std::string reason;
    refusal_.clear();
    link_ = BrokerLink::connect(link_settings_, *this, reason);
    if (!link_) lost(reason);
  }

  void lost(const std::string& reason) {
    if (link_) owner_.wait_->forget(link_->socket());
    link_.reset();
    online_ = false;
    in_flight_.clear();
    outbox_.rewind();
    // What goes again comes after the last record acknowledged.
    offsets_.continue_from(outbox_.cursor().instant);
    tell_state(false, refusal_.empty() ? reason : refusal_);
    refusal_.clear();
    next_attempt_ = Clock::now() + pause_;
    pause_ = std::min<seconds>(pause_ * 2, kLongestPause);
  }

  // Reads the log only when there may be more to send: it was written to
  // (the wake-up, or a second without one, for writers other than ours),
  // or the window of messages in flight was full and has room again.
  void send_what_waits() {
    std::string line;
    std::int64_t end = 0;
    window_was_full_ = false;
    bool sent_any = false;
    for (;;) {
      if (!link_) return;
      if (in_flight_.size() >= kMaxInFlight) {
        window_was_full_ = true;
        break;
      }
      if (!outbox_.next(line, end)) {
        log_may_have_grown_ = false;
        // Caught up with the log: the next records are gathered a while.
        // A backlog (the window full) goes as fast as the broker takes it.
        if (sent_any) gather_until_ = Clock::now() + kGatherTime;
        break;
      }
      if (outbox_.take_restart()) {
        // A new log: acknowledgements still to come are for the old one.
        in_flight_.clear();
        own_from_ = 0;
      }
      const std::optional<LogRecord> record = parse_log_record(line);
      if (!record) {
        // Not a record (a line of another program, a piece cut short):
        // passed over as if sent.
        in_flight_.push_back(InFlight{-1, end, true, outbox_.next_sequence(), offsets_.previous()});
        acknowledged(-1);
        continue;
      }
      const std::int64_t instant = offsets_.instant_of(record->time, end > own_from_);
      const auto offset = static_cast<std::int32_t>(seconds_as_if_utc(record->time) - instant);
      const std::uint64_t sequence = outbox_.next_sequence();
      payload_ = reading_json(*record, offset, RecordIdentity{settings_.station, sequence});
      std::string reason;
      const int id = link_->publish(reading_topic_, payload_, false, reason);
      if (id < 0) {
        lost(reason);
        return;
      }
      (void)outbox_.number_record();
      in_flight_.push_back(InFlight{id, end, false, sequence + 1, instant});
      sent_any = true;
      last_record_ = iso_local_time(record->time, offset);
      last_record_seconds_ = instant;
    }
    if (outbox_.take_restart()) {
      in_flight_.clear();
      own_from_ = 0;
    }
  }

  // The acquisition's state as the metrics tell it, with the publisher's.
  std::string station_health(const station::Snapshot& state) const {
    std::string last = "null";
    std::string last_seconds = "null";
    if (state.last_record_local && state.last_record_seconds) {
      // The clock was read a moment after the stamp: the instant the
      // reading got too.
      const std::int64_t instant =
          instant_near(*owner_.zone_, *state.last_record_local, *state.last_record_seconds);
      const auto offset =
          static_cast<std::int32_t>(seconds_as_if_utc(*state.last_record_local) - instant);
      last = json_text(iso_local_time(*state.last_record_local, offset));
      last_seconds = std::to_string(instant);
    }
    const auto flag = [](bool on) { return on ? std::string("true") : std::string("false"); };
    // The states as numbers too, for stores that take numbers only.
    const auto number = [](bool on) { return on ? std::string("1") : std::string("0"); };
    return "{\"station\":" + json_text(settings_.station) +
           ",\"version\":" + json_text(state.version) + ",\"port\":" + json_text(state.port) +
           ",\"device\":" + json_text(state.device) +
           ",\"start_time\":" + std::to_string(state.start_time_seconds) +
           ",\"records\":" + std::to_string(state.records_total) + ",\"last_record\":" + last +
           ",\"last_record_seconds\":" + last_seconds + ",\"port_up\":" + flag(state.port_up) +
           ",\"port_up_value\":" + number(state.port_up) +
           ",\"log_writable\":" + flag(state.log_writable) +
           ",\"log_writable_value\":" + number(state.log_writable) +
           ",\"kept\":" + std::to_string(state.kept_records) +
           ",\"rescued\":" + std::to_string(state.rescued_records_total) +
           ",\"backlog_bytes\":" + std::to_string(outbox_.backlog_bytes()) +
           ",\"log\":" + json_text(settings_.log_name) + "}";
  }

  void send_health() {
    next_health_ = Clock::now() + kHealthPeriod;
    if (settings_.station_state != nullptr) {
      std::string reason;
      if (link_->publish(health_topic_, station_health(settings_.station_state->snapshot()), true,
                         reason) < 0) {
        lost(reason);
      }
      return;
    }
    std::string text = "{\"station\":" + json_text(settings_.station) +
                       ",\"version\":" + json_text(settings_.version) +
                       ",\"records\":" + std::to_string(records.load()) +
                       ",\"kept\":" + std::to_string(kept.load()) + ",\"last_record\":" +
                       (last_record_.empty() ? "null" : json_text(last_record_)) +
                       ",\"last_record_seconds\":" +
                       (last_record_.empty() ? "null" : std::to_string(last_record_seconds_)) +
                       ",\"backlog_bytes\":" + std::to_string(outbox_.backlog_bytes()) +
                       ",\"log\":" + json_text(settings_.log_name) + "}";
    std::string reason;
    if (link_->publish(health_topic_, text, true, reason) < 0) lost(reason);
  }

  milliseconds wait_time() const {
    const Clock::time_point now = Clock::now();
    Clock::time_point until = now + kLongestWait;
    if (!link_ && !stop) until = std::min(until, next_attempt_);
    until = std::min(until, next_save_);
    if (stop) until = std::min(until, finish_by_);
    const auto left = std::chrono::duration_cast<milliseconds>(until - now);
    return std::max(left, milliseconds(0));
  }

  // One wait, then what the connection asks for.
  void serve(milliseconds timeout) {
    const bool want_write = link_ && link_->wants_write();
    const Clock::time_point now = Clock::now();
    // While records are gathered, the broker's acknowledgements are too:
    // they are read together at the end of the gathering.
    const bool gathering = !stop && now < gather_until_;
    std::intptr_t socket = link_ ? link_->socket() : NetworkWait::kNoSocket;
    if (gathering) {
      timeout = std::min(
          timeout, std::chrono::duration_cast<milliseconds>(gather_until_ - now) + milliseconds(1));
      if (!want_write) socket = NetworkWait::kNoSocket;
    }
    unsigned events = owner_.wait_->wait(socket, want_write, !gathering,
                                         static_cast<std::uint32_t>(timeout.count()));
    if ((events & NetworkWait::woken) || events == NetworkWait::none) log_may_have_grown_ = true;
    if (gathering) events |= NetworkWait::readable;  // a read finds nothing, or all there is
    if (!link_) return;
    std::string reason;
    if (events & NetworkWait::readable) reason = link_->read();
    if (reason.empty() && link_->wants_write()) reason = link_->write();
    if (reason.empty()) reason = link_->keep_alive();
    if (!reason.empty() || !refusal_.empty()) lost(reason);
  }

  // "offline" in place of "online", then the disconnection, within what
  // is left of the end's budget.
  void goodbye() {
    if (!link_ || !online_) {
      if (link_) owner_.wait_->forget(link_->socket());
      link_.reset();
      return;
    }
    std::string reason;
    goodbye_id_ = link_->publish(status_topic_, "offline", true, reason);
    while (link_ && goodbye_id_ >= 0 && !goodbye_acked_ && Clock::now() < finish_by_) {
      const auto left = std::chrono::duration_cast<milliseconds>(finish_by_ - Clock::now());
      serve(std::clamp(left, milliseconds(0), milliseconds(100)));
    }
    if (link_) {
      link_->disconnect();
      owner_.wait_->forget(link_->socket());
      link_.reset();
    }
  }

  void tell_state(bool online, const std::string& reason) {
    if (told_ && told_online_ == online && told_reason_ == reason) return;
    told_ = true;
    told_online_ = online;
    told_reason_ = reason;
    const std::string where = settings_.broker.shown();
    if (settings_.station_state != nullptr) {
      station::PublisherState state;
      state.enabled = true;
      state.connected = online;
      state.detail = online ? "MQTT connesso" : "MQTT non connesso: " + reason;
      settings_.station_state->set_publisher(std::move(state));
    }
    owner_.notice(online ? "MQTT: connesso a " + where
                         : "Attenzione: MQTT non connesso a " + where + " (" + reason +
                               "): i dati restano nel log e saranno inviati dopo");
  }

 private:
  Publisher& owner_;
  PublisherSettings settings_;
  LinkSettings link_settings_;
  Outbox outbox_;
  OffsetFinder offsets_;
  std::string reading_topic_, status_topic_, health_topic_;
  std::unique_ptr<BrokerLink> link_;
  bool online_ = false;
  std::string refusal_;
  std::deque<InFlight> in_flight_;
  bool log_may_have_grown_ = true;
  bool window_was_full_ = false;
  std::string payload_;
  std::string last_record_;
  std::int64_t last_record_seconds_ = 0;
  std::int64_t own_from_ = 0;  // the log's records from here on are this run's
  seconds pause_ = kFirstPause;
  Clock::time_point next_attempt_{};
  Clock::time_point next_save_{};
  Clock::time_point next_health_{};
  Clock::time_point finish_by_{};
  Clock::time_point gather_until_{};
  int goodbye_id_ = -1;
  bool goodbye_acked_ = false;
  bool told_ = false;
  bool told_online_ = false;
  std::string told_reason_;
};

Publisher::Publisher(PublisherSettings settings, std::unique_ptr<OutboxStorage> storage,
                     std::unique_ptr<NetworkWait> wait, std::unique_ptr<TimeZone> zone)
    : storage_(std::move(storage)),
      wait_(std::move(wait)),
      zone_(std::move(zone)),
      station_(settings.station_state) {
  worker_ = std::make_unique<Worker>(*this, std::move(settings));
}

Publisher::~Publisher() {
  if (thread_.joinable()) finish();
}

void Publisher::start() {
  worker_->begin();
  // No signal on this thread: the ending signals must wake the acquisition.
  thread_ = metrics::start_quiet_thread([this] {
    worker_->run();
    std::lock_guard lock(mutex_);
    ended_flag_ = true;
    ended_.notify_all();
  });
}

void Publisher::log_changed(std::size_t kept, bool new_record) {
  worker_->kept.store(kept, std::memory_order_relaxed);
  if (new_record) {
    worker_->records.fetch_add(1, std::memory_order_relaxed);
    // The record was stamped a moment ago: the program's own clock tells
    // the worker which instant a local time of the repeated hour was.
    stamps_.stamped(zone_->now_utc_seconds());
  }
  wait_->wake();
}

bool Publisher::finish() {
  if (!thread_.joinable()) return true;
  worker_->stop.store(true);
  wait_->wake();
  std::unique_lock lock(mutex_);
  // A little more than the budget: the thread's own last steps.
  if (!ended_.wait_for(lock, kFinishBudget + milliseconds(500), [this] { return ended_flag_; })) {
    thread_.detach();
    return false;
  }
  lock.unlock();
  thread_.join();
  return true;
}

void Publisher::notice(std::string line) {
  if (station_ != nullptr) station_->post_notice(std::move(line));
}

}  // namespace publisher
