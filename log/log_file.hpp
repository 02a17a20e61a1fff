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
#include <utility>

#include "log/log_name.hpp"
#include "log/log_storage.hpp"
#include "values/number.hpp"

namespace logger {

// Eight days of one record a second.
inline constexpr std::size_t kKeptRecordsBound = 8u * 24u * 60u * 60u;

// Kept records go back to the log in writes of at most this many bytes,
// each one atomic append of whole records.
inline constexpr std::size_t kCatchUpBatchBytes = 64u * 1024u;

class LogFile {
 public:
  // `notice` shows one line to the operator (never written to the log).
  LogFile(LogStorage& storage, std::function<void(std::string_view line)> notice,
          std::string name = std::string(kLogFileName), std::size_t kept_bound = kKeptRecordsBound);

  // Makes the log empty when it is absent or when the choice equals 1
  // (1 and 1.0 alike); otherwise leaves it as it is. A log that cannot be
  // emptied for a 1 is told with cannot_renew_notice(), and every record
  // is kept until an append or a retry empties it first.
  void prepare(const values::Answer& choice);

  // Appends the record and CR LF, after any records kept from earlier
  // appends that could not be written.
  void append(std::string_view record_text);

  // Tries once more to write the kept records (nothing when there are none);
  // the notices follow as for an append.
  void retry_kept();

  // The kept records back to back, each with its CR LF, taken out of the
  // log's keeping: for the rescue at the end.
  std::string take_kept();

  // Records held in memory, waiting to be written.
  std::size_t kept() const { return lengths_.size(); }
  // False from a failed write (or a renew that could not be made) until the
  // log takes every kept record again.
  bool writable() const { return !failing_; }
  // Records dropped, oldest first, because the memory bound was reached.
  std::uint64_t dropped() const { return dropped_; }

  // Called after every append (new_record true) and every retry of the
  // kept records, on the caller's thread: whoever reads the log (the
  // network publisher) learns that it may have grown. It must not wait.
  void on_write(std::function<void(bool new_record)> hook) { after_write_ = std::move(hook); }

  // The log's name as given, and as the operator's notices show it.
  const std::string& name() const { return name_; }
  const std::string& shown_name() const { return shown_name_; }

 private:
  // One opening of the log: the kept records, then `line` when given.
  // True when all of it was written.
  bool write_out(const std::string* line, std::size_t& recovered);
  void keep(std::string_view line);
  // Empties the log when a renew is still owed; false while it cannot be.
  bool renewed();
  void forget_oldest(std::size_t count = 1);
  // Writes the kept records in batches of whole records; false when some
  // remain kept. Counts the records written in `recovered`.
  bool write_kept(LogStorage::Handle log, bool& needs_line_end, std::size_t& recovered);
  // How many bytes of `bytes` are in the log after an attempt to append
  // them whole: all of them, none, or (when a piece could not be cut off
  // again) the piece that stayed.
  std::size_t write_whole(LogStorage::Handle log, std::string_view bytes);
  void tell_outcome(std::size_t recovered);
  void tell_dropped();

  LogStorage& storage_;
  std::function<void(std::string_view)> notice_;
  std::function<void(bool)> after_write_;
  std::string name_;
  std::string shown_name_;
  // The record with its line end, and with a line end before it when the
  // log's last line was cut: buffers kept from append to append.
  std::string line_;
  std::string ended_line_;
  std::size_t kept_bound_;

  // Kept lines (CR LF included) back to back, and their lengths: a week of
  // records costs little more than their bytes.
  std::deque<char> kept_bytes_;
  std::deque<std::uint32_t> lengths_;

  bool renew_pending_ = false;   // the answer was 1 and the old log is not emptied yet
  bool check_last_byte_ = true;  // the first append, and any after a failed one
  bool failing_ = false;         // the last append left records in memory
  std::uint64_t recovered_ = 0;  // kept records written since the failure
  std::uint64_t dropped_ = 0;    // over the whole run
  std::uint64_t dropped_in_outage_ = 0;
  std::uint32_t reason_ = 0;  // the system's code for the last failure
};

// The lines the operator sees about the log. A failure's notice ends with the
// reason the system gave, when it gave one (errors::notice_tail):
// "Attenzione: impossibile scrivere su air-voltage.log, i dati restano in
// memoria (disco pieno)"
std::string cannot_write_notice(std::string_view file_name, std::uint32_t reason = 0);
// "Scrittura su air-voltage.log ripristinata: 3 dati recuperati"
std::string restored_notice(std::string_view file_name, std::uint64_t recovered);
// "Attenzione: impossibile creare un nuovo air-voltage.log, i dati restano in memoria"
std::string cannot_renew_notice(std::string_view file_name, std::uint32_t reason = 0);
// "Attenzione: memoria piena, dati meno recenti scartati: 5"
std::string dropped_notice(std::uint64_t dropped);
// "Attenzione: 3 dati non ancora scritti su air-voltage.log: premere di
// nuovo Esc per uscire comunque"
std::string unwritten_records_notice(std::size_t kept, std::string_view file_name);

}  // namespace logger
