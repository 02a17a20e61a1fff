#pragma once
// The publisher's work, on one thread: the connection and its back-off,
// the window of records in flight and the cursor, the health and the state
// it tells. Each turn does what is due and then waits once (NetworkWait);
// the clock and every outside part are given, so that tests drive it turn
// by turn on a fake link and a clock of their own.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "publisher/broker_link.hpp"
#include "publisher/cursor_schedule.hpp"
#include "publisher/outbox.hpp"
#include "publisher/publisher_settings.hpp"
#include "publisher/publisher_status.hpp"
#include "publisher/recent_stamps.hpp"
#include "publisher/reconnect_pause.hpp"
#include "publisher/send_window.hpp"
#include "publisher/time_zone.hpp"

namespace publisher {

class NetworkWait;

// What the end gives the publisher to finish what is in flight.
inline constexpr std::chrono::milliseconds kFinishBudget{2000};
// A connection the broker has not answered within this is given up.
inline constexpr std::chrono::seconds kAnswerTime{10};

struct WorkerParts {
  OutboxStorage& storage;
  NetworkWait& wait;
  TimeZone& zone;
  BrokerConnector& connector;
  // The seconds the acquisition stamped its records at; none in tests that
  // need no clock of the acquisition's.
  const RecentStamps* stamps;
  std::function<std::chrono::steady_clock::time_point()> now;
  // Where the notices go, for the acquisition to show.
  std::function<void(std::string)> notice;
};

class PublishWorker final : private LinkEvents {
 public:
  using Clock = std::chrono::steady_clock;
  PublishWorker(WorkerParts parts, PublisherSettings settings);
  ~PublishWorker() override;
  PublishWorker(const PublishWorker&) = delete;
  PublishWorker& operator=(const PublishWorker&) = delete;

  // Set from other threads (then a wake-up of the wait).
  std::atomic<bool> stop{false};
  std::atomic<std::size_t> kept{0};
  std::atomic<std::uint64_t> records{0};

  // Before the acquisition's first record, on the thread that starts the
  // worker: what the log holds now is of runs before this one.
  void note_run_began();
  // Takes the cursor; before the first turn.
  void begin();
  // One turn; false once the end is done (the goodbye said, the cursor saved).
  bool turn();
  void run() {
    begin();
    while (turn()) {
    }
  }

 private:
  // LinkEvents: noted only, acted on after the library's call returned.
  void answered(Answer answer, const std::string& refusal) override;
  void acknowledged(int message_id, const std::string& refusal) override;
  void dropped(const std::string& reason) override;

  bool ending(Clock::time_point now);
  void attempt(Clock::time_point now);
  void came_online(Clock::time_point now);
  // The connection is over: for `why`, unless the broker said a reason of its own.
  void lost(const errors::SystemError& why);
  void send_what_waits(Clock::time_point now);
  void restart_of_log();
  void move_cursor(Clock::time_point now);
  void save_cursor(Clock::time_point now, bool durable);
  void post_outbox_notices();
  void send_health(Clock::time_point now);
  void watch_progress(Clock::time_point now);
  void count_backlog();
  void caught_up_count();
  std::uint64_t logged() const;
  std::uint64_t queued() const;
  std::chrono::milliseconds wait_time(Clock::time_point now) const;
  void serve(std::chrono::milliseconds timeout);
  void goodbye();
  void drop_link();

  WorkerParts parts_;
  PublisherSettings settings_;
  LinkSettings link_settings_;
  Outbox outbox_;
  OffsetFinder offsets_;
  std::string reading_topic_, status_topic_, health_topic_;
  StatusTeller status_;
  std::unique_ptr<BrokerLink> link_;
  bool online_ = false;
  // From the link's events, until the worker acts on them.
  std::optional<Answer> answer_;
  std::string refusal_;
  bool refused_ = false;  // something was refused on this connection
  SendWindow window_;
  bool look_at_log_ = true;
  bool window_was_full_ = false;
  std::string payload_;
  std::string last_record_;
  std::int64_t last_record_seconds_ = 0;
  std::int64_t own_from_ = 0;  // the log's records from here on are this run's
  ReconnectPause pause_;
  CursorSchedule schedule_;
  Clock::time_point next_attempt_{};
  Clock::time_point answer_by_{};
  Clock::time_point next_look_{};
  Clock::time_point next_log_check_{};
  Clock::time_point next_health_{};
  Clock::time_point finish_by_{};
  Clock::time_point gather_until_{};
  Clock::time_point last_send_{};
  bool acks_at_next_wake_ = false;
  Clock::time_point last_progress_{};
  int status_id_ = -1;
  int goodbye_id_ = -1;
  bool goodbye_acked_ = false;
  std::uint64_t refused_total_ = 0;
  // The backlog in records: counted in the log once, then followed.
  std::uint64_t backlog_base_ = 0;
  std::uint64_t logged_at_count_ = 0;
  std::uint64_t acked_since_count_ = 0;
};

// The topics of a station.
std::string topic(const PublisherSettings& settings, std::string_view leaf);

}  // namespace publisher
