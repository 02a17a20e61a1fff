#include "publisher/publish_worker.hpp"

#include <algorithm>
#include <utility>

#include "publisher/discovery_message.hpp"
#include "publisher/network_wait.hpp"
#include "publisher/reading_message.hpp"

namespace publisher {
namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr seconds kHealthPeriod{60};
constexpr milliseconds kLongestWait{1000};
// The log is looked at without a word of the logger after this long (for
// writers other than ours). Longer than the instrument's second, so that at
// its rate every look is one the logger asked for and finds a record.
constexpr seconds kLookPeriod{2};
// A look checks that the log's name still leads to the file kept open, and
// its head, at most this often; the looks between read through the opening
// (a log cut back or edited under the cursor is seen by any look).
constexpr seconds kLogCheckPeriod{1};
// After records went out, the next ones are gathered this long before the
// log is read again: a wake-up of the thread costs more than a record.
constexpr milliseconds kGatherTime{200};
// Records further apart than this are sparse (an instrument's second): one
// gathered would cost the worker a wake-up of its own, so the record's
// acknowledgement is read at the next wake-up, the next record's.
constexpr milliseconds kSparseRecords{2 * kGatherTime};
// Of the end's budget, what is kept for "offline" and the disconnection.
constexpr milliseconds kGoodbyeShare{400};

}  // namespace

std::string topic(const PublisherSettings& settings, std::string_view leaf) {
  return settings.broker.prefix + "/" + settings.station + "/" + std::string(leaf);
}

PublishWorker::PublishWorker(WorkerParts parts, PublisherSettings settings)
    : parts_(std::move(parts)),
      settings_(std::move(settings)),
      outbox_(parts_.storage, settings_.log_name),
      offsets_(parts_.zone, parts_.stamps),
      reading_topic_(topic(settings_, "reading")),
      status_topic_(topic(settings_, "status")),
      health_topic_(topic(settings_, "health")),
      status_(settings_.broker.shown(), settings_.station_state, parts_.notice),
      schedule_(parts_.now()) {
  link_settings_.broker = settings_.broker;
  link_settings_.client_id = "crea-log-pm10-" + settings_.station;
  link_settings_.password = settings_.password;
  link_settings_.ca_file = settings_.ca_file;
  link_settings_.will_topic = status_topic_;
  link_settings_.will_payload = "offline";
}

PublishWorker::~PublishWorker() { drop_link(); }

void PublishWorker::note_run_began() {
  offsets_.run_began(parts_.zone.now_utc_seconds());
  own_from_ = outbox_.log_size_now();
}

void PublishWorker::begin() {
  outbox_.load();
  offsets_.continue_from(outbox_.cursor().instant);
  const Clock::time_point now = parts_.now();
  next_attempt_ = now;
  schedule_ = CursorSchedule(now);
  count_backlog();
  status_.tell(LinkState::connecting, {});
  status_.figures(queued(), refused_total_);
}

bool PublishWorker::turn() {
  Clock::time_point now = parts_.now();
  if (ending(now)) {
    goodbye();
    save_cursor(parts_.now(), true);
    status_.figures(queued(), refused_total_);
    return false;
  }
  if (!link_ && !stop && now >= next_attempt_) attempt(now);
  if (link_ && !online_ && now >= answer_by_) lost(errors::in_words("il broker non risponde"));
  if (!stop && now >= next_look_) look_at_log_ = true;
  if (online_ && (look_at_log_ || window_was_full_)) send_what_waits(now);
  if (online_ && now >= next_health_) send_health(now);
  watch_progress(now);
  bool durable = false;
  if (schedule_.due(now, durable)) save_cursor(now, durable);
  status_.figures(queued(), refused_total_);
  // Nothing left for the end: the next turn says goodbye, without a wait.
  if (stop && ending(parts_.now())) return true;
  serve(wait_time(now));
  return true;
}

// At the end, what is in flight and what the log still holds get the end's
// budget (less the goodbye's share); the rest goes at the next start.
bool PublishWorker::ending(Clock::time_point now) {
  if (!stop) return false;
  if (finish_by_ == Clock::time_point{}) {
    finish_by_ = now + kFinishBudget;
    look_at_log_ = true;  // the last records may have just been written
  }
  if (!online_) return true;
  if (window_.empty() && !look_at_log_ && !window_was_full_) return true;
  return now >= finish_by_ - kGoodbyeShare;
}

void PublishWorker::attempt(Clock::time_point now) {
  refusal_.clear();
  refused_ = false;
  answer_.reset();
  auto connected = parts_.connector.connect(link_settings_, *this);
  answer_by_ = now + kAnswerTime;
  if (!connected) {
    lost(connected.error());
    return;
  }
  link_ = connected.take();
}

void PublishWorker::came_online(Clock::time_point now) {
  online_ = true;
  look_at_log_ = true;
  last_progress_ = now;
  pause_.accepted(now);
  status_.tell(LinkState::connected, {});
  // Once per connection, outside the library's callbacks: the retained
  // status flips at most once per attempt.
  const errors::Result<int> status = link_->publish(status_topic_, "online", true);
  if (!status) {
    lost(status.error());
    return;
  }
  status_id_ = *status;
  if (settings_.discovery) {
    const DiscoveryFacts facts{settings_.broker.prefix, settings_.station, settings_.version,
                               settings_.unit};
    const errors::Result<int> sent =
        link_->publish(discovery_topic(facts), discovery_json(facts), true);
    if (!sent) {
      lost(sent.error());
      return;
    }
  }
  next_health_ = now;
}

void PublishWorker::lost(const errors::SystemError& why) {
  drop_link();
  online_ = false;
  window_.clear();
  window_was_full_ = false;
  outbox_.rewind();
  // What goes again comes after the last record acknowledged.
  offsets_.continue_from(outbox_.cursor().instant);
  status_id_ = -1;
  const std::string shown = refusal_.empty() ? errors::reason_of(why) : refusal_;
  status_.tell(LinkState::disconnected, shown);
  refusal_.clear();
  next_attempt_ = parts_.now() + pause_.after_end(parts_.now(), refused_);
  refused_ = false;
}

void PublishWorker::drop_link() {
  if (!link_) return;
  parts_.wait.forget(link_->socket());
  link_.reset();
}

void PublishWorker::answered(Answer answer, const std::string& refusal) {
  answer_ = answer;
  if (answer != Answer::accepted) refusal_ = refusal;
}

void PublishWorker::acknowledged(int message_id, const std::string& refusal) {
  if (!refusal.empty()) {
    // Not delivered: the record stays unsent, and the connection ends so
    // that it goes again after the pause.
    ++refused_total_;
    refusal_ = refusal;
    refused_ = true;
    return;
  }
  if (goodbye_id_ >= 0 && message_id == goodbye_id_) goodbye_acked_ = true;
  if (window_.acknowledged(message_id)) last_progress_ = parts_.now();
}

void PublishWorker::dropped(const std::string& reason) {
  refusal_ = reason;
  refused_ = true;
}

// Reads the log only when there may be more to send: the logger said it
// wrote, a second passed (for other writers), or the window was full and
// has room again. One look at the log per turn: a read that came to the
// log's end is not followed by another that would find nothing.
void PublishWorker::send_what_waits(Clock::time_point now) {
  look_at_log_ = false;
  next_look_ = now + kLookPeriod;
  if (now >= next_log_check_) {
    outbox_.recheck_log();
    next_log_check_ = now + kLogCheckPeriod;
  }
  window_was_full_ = false;
  bool sent_any = false;
  std::string line;
  std::int64_t end = 0;
  bool looked = false;
  bool caught_up = false;
  for (;;) {
    if (!link_) return;
    if (window_.full()) {
      window_was_full_ = true;
      break;
    }
    if (outbox_.sent() >= outbox_.cursor().offset + outbox_.backlog_bytes()) {
      // All the last read saw is handed out: one more read, once.
      if (looked) {
        caught_up = true;
        break;
      }
      looked = true;
    }
    if (!outbox_.next(line, end)) {
      caught_up = true;
      break;
    }
    if (outbox_.take_restart()) restart_of_log();
    const std::optional<LogRecord> record = parse_log_record(line);
    if (!record) {
      // Not a record (a line of another program, a piece cut short):
      // passed over as if sent.
      window_.passed_over(end, {outbox_.next_sequence(), offsets_.previous()});
      continue;
    }
    const std::int64_t instant = offsets_.instant_of(record->time, end > own_from_);
    const auto offset = static_cast<std::int32_t>(seconds_as_if_utc(record->time) - instant);
    const std::uint64_t sequence = outbox_.next_sequence();
    payload_ = reading_json(*record, offset, RecordIdentity{settings_.station, sequence});
    const errors::Result<int> id = link_->publish(reading_topic_, payload_, false);
    if (!id) {
      lost(id.error());
      return;
    }
    (void)outbox_.number_record();
    window_.sent(*id, end, {sequence + 1, instant});
    if (window_.size() == 1) last_progress_ = now;
    sent_any = true;
    last_record_ = iso_local_time(record->time, offset);
    last_record_seconds_ = instant;
  }
  if (outbox_.take_restart()) restart_of_log();
  if (caught_up) {
    // Caught up with the log: the next records are gathered a while. A
    // backlog (the window full) goes as fast as the broker takes it.
    if (sent_any) {
      acks_at_next_wake_ = now - last_send_ >= kSparseRecords;
      if (!acks_at_next_wake_) gather_until_ = now + kGatherTime;
      last_send_ = now;
    }
    if (window_.empty()) caught_up_count();
  }
  move_cursor(now);
  post_outbox_notices();
}

void PublishWorker::restart_of_log() {
  // A new log: acknowledgements still to come are for the old one.
  window_.clear();
  own_from_ = 0;  // every record of a new log is this run's
  count_backlog();
}

void PublishWorker::move_cursor(Clock::time_point) {
  const SendWindow::Done done = window_.take_done();
  if (!done.end) return;
  outbox_.acknowledged(*done.end, done.keep.next_sequence, done.keep.instant);
  schedule_.acknowledged(done.records);
  acked_since_count_ += done.lines;
}

void PublishWorker::save_cursor(Clock::time_point now, bool durable) {
  // `durable` tells the outbox whether this save must reach the disk.
  if (outbox_.save(durable)) {
    schedule_.saved(now, durable);
  } else {
    schedule_.failed(now);
  }
  post_outbox_notices();
}

// Where the outbox's notices (records sent again, a cursor that cannot be
// saved) reach the operator, after each look at the log and each save.
void PublishWorker::post_outbox_notices() {
  for (std::string& line : outbox_.take_notices()) parts_.notice(std::move(line));
}

std::uint64_t PublishWorker::logged() const {
  const std::uint64_t made = records.load(std::memory_order_relaxed);
  const std::uint64_t in_memory = kept.load(std::memory_order_relaxed);
  return made > in_memory ? made - in_memory : 0;
}

// The lines after the cursor, counted once (at the start, for a new log);
// from then on the records the logger writes and the broker acknowledges
// keep the figure, and catching up with the log sets it right again.
void PublishWorker::count_backlog() {
  logged_at_count_ = logged();
  acked_since_count_ = 0;
  backlog_base_ = 0;
  std::int64_t offset = outbox_.cursor().offset;
  LogExcerpt excerpt;
  while (parts_.storage.read_log(settings_.log_name, offset, kOutboxReadBytes, excerpt) &&
         !excerpt.bytes.empty()) {
    backlog_base_ +=
        static_cast<std::uint64_t>(std::count(excerpt.bytes.begin(), excerpt.bytes.end(), '\n'));
    offset += static_cast<std::int64_t>(excerpt.bytes.size());
  }
}

void PublishWorker::caught_up_count() {
  backlog_base_ = 0;
  logged_at_count_ = logged();
  acked_since_count_ = 0;
}

std::uint64_t PublishWorker::queued() const {
  const std::uint64_t grown = logged() - std::min(logged(), logged_at_count_);
  const std::uint64_t total = backlog_base_ + grown;
  return total > acked_since_count_ ? total - acked_since_count_ : 0;
}

void PublishWorker::watch_progress(Clock::time_point now) {
  if (!online_) return;
  const bool stalled = !window_.empty() && now - last_progress_ >= kStallTime;
  if (stalled) {
    status_.tell(LinkState::stalled, "nessuna conferma dal broker");
  } else if (status_.state() == LinkState::stalled) {
    status_.tell(LinkState::connected, {});
  }
}

void PublishWorker::send_health(Clock::time_point now) {
  next_health_ = now + kHealthPeriod;
  PublisherFigures figures;
  figures.state = status_.state();
  figures.queued = queued();
  figures.refused_total = refused_total_;
  figures.backlog_bytes = outbox_.backlog_bytes();
  std::string text;
  if (settings_.station_state != nullptr) {
    text = station_health(parts_.zone, settings_.station, settings_.log_name,
                          settings_.station_state->snapshot(), figures);
  } else {
    text = "{\"station\":" + json_text(settings_.station) +
           ",\"version\":" + json_text(settings_.version) +
           ",\"records\":" + std::to_string(records.load()) +
           ",\"kept\":" + std::to_string(kept.load()) +
           ",\"last_record\":" + (last_record_.empty() ? "null" : json_text(last_record_)) +
           ",\"last_record_seconds\":" +
           (last_record_.empty() ? "null" : std::to_string(last_record_seconds_)) +
           ",\"publisher\":" + json_text(state_name(figures.state)) +
           ",\"queued\":" + std::to_string(figures.queued) +
           ",\"refused\":" + std::to_string(figures.refused_total) +
           ",\"backlog_bytes\":" + std::to_string(figures.backlog_bytes) +
           ",\"log\":" + json_text(settings_.log_name) + "}";
  }
  const errors::Result<int> sent = link_->publish(health_topic_, text, true);
  if (!sent) lost(sent.error());
}

milliseconds PublishWorker::wait_time(Clock::time_point now) const {
  // An acknowledgement left for the next record is not fetched by a wait
  // that ends just before that record: the look for other writers bounds it.
  Clock::time_point until = now + (acks_at_next_wake_ && !stop ? kLookPeriod : kLongestWait);
  if (!link_ && !stop) until = std::min(until, next_attempt_);
  if (link_ && !online_) until = std::min(until, answer_by_);
  if (!stop) until = std::min(until, next_look_);
  if (online_ && !window_.empty()) until = std::min(until, last_progress_ + kStallTime);
  until = std::min(until, schedule_.next());
  if (stop) until = std::min(until, finish_by_);
  return std::max(duration_cast<milliseconds>(until - now), milliseconds(0));
}

// One wait, then what the connection asks for, then what the broker said.
void PublishWorker::serve(milliseconds timeout) {
  const bool want_write = link_ && link_->wants_write();
  const Clock::time_point now = parts_.now();
  // While records are gathered, the broker's acknowledgements are too:
  // they are read together at the end of the gathering.
  const bool gathering = !stop && now < gather_until_;
  // A sparse record's acknowledgement waits for the next wake-up, whatever
  // brings it.
  const bool acks_later = !stop && std::exchange(acks_at_next_wake_, false);
  std::intptr_t socket = link_ ? link_->socket() : NetworkWait::kNoSocket;
  if (gathering) {
    timeout = std::min(timeout, duration_cast<milliseconds>(gather_until_ - now) + milliseconds(1));
  }
  if ((gathering || acks_later) && !want_write) socket = NetworkWait::kNoSocket;
  unsigned events =
      parts_.wait.wait(socket, want_write, !gathering, static_cast<std::uint32_t>(timeout.count()));
  // Only the logger's word (or the second's look) sends the worker to the
  // log: a wait that merely timed out says nothing about it.
  if (events & NetworkWait::woken) look_at_log_ = true;
  // A read finds nothing, or all there is.
  if (gathering || acks_later) events |= NetworkWait::readable;
  if (!link_) return;
  errors::Result<void> served;
  if (events & NetworkWait::readable) served = link_->read();
  if (served && link_->wants_write()) served = link_->write();
  if (served) served = link_->keep_alive();
  const Clock::time_point after = parts_.now();
  if (answer_) {
    const Answer answer = *answer_;
    answer_.reset();
    if (answer == Answer::accepted && served && !refused_) {
      came_online(after);
    } else if (answer == Answer::protocol_unsupported && link_settings_.newer_protocol) {
      // An older broker: the older protocol at once, and the operator told
      // what it costs.
      link_settings_.newer_protocol = false;
      parts_.notice("Attenzione: il broker " + settings_.broker.shown() +
                    " non accetta MQTT 5, uso MQTT 3.1.1: un record rifiutato dal broker "
                    "risulterebbe comunque inviato");
      drop_link();
      refusal_.clear();
      next_attempt_ = after;
      return;
    } else if (answer != Answer::accepted) {
      refused_ = true;
      lost(errors::in_words(refusal_));
      return;
    }
  }
  if (link_ && (!served || refused_)) lost(served ? errors::SystemError{} : served.error());
  move_cursor(after);
}

// "offline" in place of "online", its acknowledgement awaited, then the
// disconnection, within what is left of the end's budget.
void PublishWorker::goodbye() {
  if (!link_ || !online_) {
    drop_link();
    return;
  }
  goodbye_id_ = link_->publish(status_topic_, "offline", true).value_or(-1);
  while (link_ && goodbye_id_ >= 0 && !goodbye_acked_) {
    const Clock::time_point now = parts_.now();
    if (now >= finish_by_) break;
    serve(std::clamp(duration_cast<milliseconds>(finish_by_ - now), milliseconds(0),
                     milliseconds(100)));
  }
  if (link_) {
    link_->disconnect();
    drop_link();
  }
}

}  // namespace publisher
