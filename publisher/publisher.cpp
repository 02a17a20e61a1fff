#include "publisher/publisher.hpp"

#include <utility>

#include "publisher/broker_link.hpp"
#include "publisher/network_wait.hpp"
#include "publisher/outbox_storage.hpp"
#include "publisher/time_zone.hpp"
#include "threads/quiet_thread.hpp"

namespace publisher {

Publisher::Publisher(PublisherSettings settings, std::unique_ptr<OutboxStorage> storage,
                     std::unique_ptr<NetworkWait> wait, std::unique_ptr<TimeZone> zone)
    : Publisher(std::move(settings), std::move(storage), std::move(wait), std::move(zone),
                make_library_connector()) {}

Publisher::Publisher(PublisherSettings settings, std::unique_ptr<OutboxStorage> storage,
                     std::unique_ptr<NetworkWait> wait, std::unique_ptr<TimeZone> zone,
                     std::unique_ptr<BrokerConnector> connector)
    : storage_(std::move(storage)),
      wait_(std::move(wait)),
      zone_(std::move(zone)),
      connector_(std::move(connector)),
      station_(settings.station_state) {
  WorkerParts parts{*storage_,
                    *wait_,
                    *zone_,
                    *connector_,
                    &stamps_,
                    [] { return std::chrono::steady_clock::now(); },
                    [station = station_](std::string line) {
                      if (station != nullptr) station->post_notice(std::move(line));
                    }};
  worker_ = std::make_unique<PublishWorker>(std::move(parts), std::move(settings));
}

Publisher::~Publisher() {
  if (thread_.joinable()) finish();
}

void Publisher::start() {
  worker_->note_run_began();
  // No signal on this thread: the ending signals must wake the acquisition.
  thread_ = threads::start_quiet_thread([this] {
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
  if (!ended_.wait_for(lock, kFinishBudget + std::chrono::milliseconds(500),
                       [this] { return ended_flag_; })) {
    thread_.detach();
    return false;
  }
  lock.unlock();
  thread_.join();
  return true;
}

}  // namespace publisher
