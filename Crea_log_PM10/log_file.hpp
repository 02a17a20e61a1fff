#pragma once
// The log "air-voltage.log": its preparation at start-up and the append of
// every record. No record is lost or left half-written: what cannot be
// written yet is kept in memory and written first at the next append.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "Crea_log_PM10/log_storage.hpp"
#include "values/number.hpp"

namespace logger {

inline constexpr std::string_view kLogFileName = "air-voltage.log";

// Eight days of one record a second.
inline constexpr std::size_t kKeptRecordsBound = 8u * 24u * 60u * 60u;

class LogFile {
 public:
  // `notice` shows one line to the operator (never written to the log).
  LogFile(LogStorage& storage, std::function<void(std::string_view line)> notice,
          std::string name = std::string(kLogFileName), std::size_t kept_bound = kKeptRecordsBound);

  // Makes the log empty when it is absent or when the choice equals 1
  // (1 and 1.0 alike); otherwise leaves it as it is.
  void prepare(const values::Answer& choice);

  // Appends the record and CR LF, after any records kept from earlier
  // appends that could not be written.
  void append(std::string_view record_text);

  // Records held in memory, waiting to be written.
  std::size_t kept() const { return lengths_.size(); }
  // Records dropped, oldest first, because the memory bound was reached.
  std::uint64_t dropped() const { return dropped_; }

 private:
  void keep(std::string_view line);
  std::string oldest_kept() const;
  void forget_oldest();
  bool write_whole(LogStorage::Handle log, std::string_view bytes);
  void tell_outcome(std::size_t recovered);
  void tell_dropped();

  LogStorage& storage_;
  std::function<void(std::string_view)> notice_;
  std::string name_;
  std::string shown_name_;
  std::size_t kept_bound_;

  // Kept lines (CR LF included) back to back, and their lengths: a week of
  // records costs little more than their bytes.
  std::deque<char> kept_bytes_;
  std::deque<std::uint32_t> lengths_;

  bool check_last_byte_ = true;  // the first append, and any after a failed one
  bool failing_ = false;         // the last append left records in memory
  std::uint64_t recovered_ = 0;  // kept records written since the failure
  std::uint64_t dropped_ = 0;    // over the whole run
  std::uint64_t dropped_in_outage_ = 0;
};

// The lines the operator sees about the log:
// "Attenzione: impossibile scrivere su air-voltage.log, i dati restano in memoria"
std::string cannot_write_notice(std::string_view file_name);
// "Scrittura su air-voltage.log ripristinata: 3 dati recuperati"
std::string restored_notice(std::string_view file_name, std::uint64_t recovered);
// "Attenzione: memoria piena, dati meno recenti scartati: 5"
std::string dropped_notice(std::uint64_t dropped);

}  // namespace logger
