#pragma once
// The station's records to the broker, on a thread of their own. The log is
// the outbox: complete records are read from the cursor on, published with
// QoS 1 on <prefix>/<station>/reading, and the cursor moves on only once
// the broker has acknowledged them. The acquisition only tells that the log
// changed (log_changed, which never waits); the connection's notices go to
// the station's state, whose notices the acquisition shows.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "publisher/broker_url.hpp"
#include "publisher/recent_stamps.hpp"
#include "station/station_state.hpp"

namespace publisher {

class NetworkWait;
class OutboxStorage;
class TimeZone;

struct PublisherSettings {
  BrokerAddress broker;
  std::string station;
  std::string password;  // empty: none
  std::string ca_file;   // empty: the system's store
  std::string log_name;
  std::string version;     // the program's, in the health message
  bool discovery = false;  // the sensor's discovery message at each connection
  std::string unit;        // in it; empty: none
  // The acquisition's state, for the health message; the publisher writes
  // its own part (connected or not, and why) into it. None: the health
  // tells what the publisher itself knows.
  station::StationState* station_state = nullptr;
};

// At most this many readings wait for their acknowledgement.
inline constexpr std::size_t kMaxInFlight = 100;
// What the end gives the publisher to finish what is in flight.
inline constexpr std::chrono::milliseconds kFinishBudget{2000};

class Publisher {
 public:
  Publisher(PublisherSettings settings, std::unique_ptr<OutboxStorage> storage,
            std::unique_ptr<NetworkWait> wait, std::unique_ptr<TimeZone> zone);
  ~Publisher();
  Publisher(const Publisher&) = delete;
  Publisher& operator=(const Publisher&) = delete;

  void start();
  // From the acquisition's thread after every write to the log: records
  // kept in memory, and whether a new record was made. Never waits.
  void log_changed(std::size_t kept, bool new_record);
  // Ends the thread: what is in flight, and what the log holds beyond it,
  // get up to kFinishBudget, then "offline" and the disconnection. False when the thread did not
  // end in time (a connection attempt that hangs): it is then left to the process's end, and this
  // object must not be destroyed.
  bool finish();

 private:
  class Worker;
  std::unique_ptr<OutboxStorage> storage_;
  std::unique_ptr<NetworkWait> wait_;
  std::unique_ptr<TimeZone> zone_;
  RecentStamps stamps_;  // written by log_changed, read by the worker
  // Where the connection's notices go, for the acquisition to show.
  station::StationState* station_ = nullptr;
  std::unique_ptr<Worker> worker_;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable ended_;
  bool ended_flag_ = false;
  friend class Worker;
  void notice(std::string line);
};

// The topics of a station.
std::string topic(const PublisherSettings& settings, std::string_view leaf);

}  // namespace publisher
