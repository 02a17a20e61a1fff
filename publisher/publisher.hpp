#pragma once
// The station's records to the broker, on a thread of their own. The log is
// the outbox: complete records are read from the cursor on, published with
// QoS 1 on <prefix>/<station>/reading, and the cursor moves on only once
// the broker has acknowledged them. The acquisition only tells that the log
// changed (log_changed, which never waits); the connection's notices go to
// the station's state, whose notices the acquisition shows. The work itself
// is PublishWorker's; this is its thread.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "publisher/publish_worker.hpp"
#include "publisher/publisher_settings.hpp"
#include "publisher/recent_stamps.hpp"
#include "publisher/send_window.hpp"

namespace publisher {

class NetworkWait;
class OutboxStorage;
class TimeZone;
class BrokerConnector;

class Publisher {
 public:
  // Connections through the MQTT client library.
  Publisher(PublisherSettings settings, std::unique_ptr<OutboxStorage> storage,
            std::unique_ptr<NetworkWait> wait, std::unique_ptr<TimeZone> zone);
  Publisher(PublisherSettings settings, std::unique_ptr<OutboxStorage> storage,
            std::unique_ptr<NetworkWait> wait, std::unique_ptr<TimeZone> zone,
            std::unique_ptr<BrokerConnector> connector);
  ~Publisher();
  Publisher(const Publisher&) = delete;
  Publisher& operator=(const Publisher&) = delete;

  void start();
  // From the acquisition's thread after every write to the log: records
  // kept in memory, and whether a new record was made. Never waits.
  void log_changed(std::size_t kept, bool new_record);
  // Ends the thread: what is in flight, and what the log holds beyond it,
  // get up to kFinishBudget, then "offline", its acknowledgement and the
  // disconnection. False when the thread did not end in time (a name of the
  // broker that takes long to resolve, a Windows connect to a host that is away): it is then left
  // to the process's end, and this object must not be destroyed.
  bool finish();

 private:
  std::unique_ptr<OutboxStorage> storage_;
  std::unique_ptr<NetworkWait> wait_;
  std::unique_ptr<TimeZone> zone_;
  std::unique_ptr<BrokerConnector> connector_;
  RecentStamps stamps_;  // written by log_changed, read by the worker
  // Where the connection's notices go, for the acquisition to show.
  station::StationState* station_ = nullptr;
  std::unique_ptr<PublishWorker> worker_;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable ended_;
  bool ended_flag_ = false;
};

}  // namespace publisher
