#include "log/log_file.hpp"

#include <algorithm>
#include <utility>

#include "errors/system_error.hpp"

namespace logger {

std::string cannot_write_notice(std::string_view file_name, std::uint32_t reason) {
  return "Attenzione: impossibile scrivere su " + std::string(file_name) +
         ", i dati restano in memoria" + errors::notice_tail("", reason);
}

std::string restored_notice(std::string_view file_name, std::uint64_t recovered) {
  return "Scrittura su " + std::string(file_name) + " ripristinata: " + std::to_string(recovered) +
         " dati recuperati";
}

std::string cannot_renew_notice(std::string_view file_name, std::uint32_t reason) {
  return "Attenzione: impossibile creare un nuovo " + std::string(file_name) +
         ", i dati restano in memoria" + errors::notice_tail("", reason);
}

std::string dropped_notice(std::uint64_t dropped) {
  return "Attenzione: memoria piena, dati meno recenti scartati: " + std::to_string(dropped);
}

std::string unwritten_records_notice(std::size_t kept, std::string_view file_name) {
  return "Attenzione: " + std::to_string(kept) + " dati non ancora scritti su " +
         std::string(file_name) + ": premere di nuovo Esc per uscire comunque";
}

LogFile::LogFile(LogStorage& storage, std::function<void(std::string_view line)> notice,
                 std::string name, std::size_t kept_bound)
    : storage_(storage),
      notice_(std::move(notice)),
      name_(std::move(name)),
      kept_bound_(std::max<std::size_t>(kept_bound, 1)) {
  const std::size_t slash = name_.find_last_of("/\\");
  shown_name_ = slash == std::string::npos ? name_ : name_.substr(slash + 1);
}

void LogFile::prepare(const values::Answer& choice) {
  const bool renew = choice && values::equal(*choice, values::Number::of_whole(1));
  if (storage_.exists(name_) && !renew) return;
  // Nothing is written: the log is now empty. Held only for this moment.
  const auto log = storage_.create(name_);
  if (log) {
    (void)storage_.close(*log);
    return;
  }
  reason_ = log.error().code;
  // A missing log that cannot be made now is made by the first append that
  // can open it. An old log that cannot be emptied (another program holds
  // it unshared, a read-only file, a log that takes appends only) must not
  // get the new records after its old ones: they are kept until it can be.
  if (!renew) return;
  renew_pending_ = true;
  failing_ = true;  // this notice says it all until the log is written again
  notice_(cannot_renew_notice(shown_name_, reason_));
}

bool LogFile::renewed() {
  if (!renew_pending_) return true;
  const auto log = storage_.create(name_);
  if (!log) {
    reason_ = log.error().code;
    return false;
  }
  (void)storage_.close(*log);
  renew_pending_ = false;
  return true;
}

void LogFile::append(std::string_view record_text) {
  line_.assign(record_text);
  line_ += "\r\n";
  std::size_t recovered = 0;
  const bool line_written = write_out(&line_, recovered);
  if (!line_written) keep(line_);
  check_last_byte_ = !line_written;
  tell_outcome(recovered);
  if (after_write_) after_write_(true);
}

void LogFile::retry_kept() {
  if (kept() == 0) return;
  std::size_t recovered = 0;
  check_last_byte_ = !write_out(nullptr, recovered);
  tell_outcome(recovered);
  if (after_write_) after_write_(false);
}

bool LogFile::write_out(const std::string* line, std::size_t& recovered) {
  // Opening also makes the log again when it was deleted or moved away.
  if (!renewed()) return false;
  const auto opened = storage_.open_append(name_);
  if (!opened) {
    reason_ = opened.error().code;
    return false;
  }
  const LogStorage::Handle log = *opened;
  // A last line left without its end (a crash, another program, a piece of
  // ours that could not be cut off) must not swallow the first new record.
  // Looked at only when this run has not just written the end itself: a
  // writer in the middle of its own line must not be mistaken for a cut
  // line.
  bool needs_line_end = false;
  if (check_last_byte_) {
    // A last byte that cannot be read asks for nothing: the line end is
    // owed only to a line seen cut.
    const int last = storage_.last_byte(log).value_or(-1);
    needs_line_end = last != -1 && last != '\n';
  }
  bool written = write_kept(log, needs_line_end, recovered);
  if (written && line != nullptr) {
    std::string_view bytes = *line;
    if (needs_line_end) {
      // Rare (a cut line before ours): one write all the same, so that the
      // record stays one atomic append.
      ended_line_.assign("\r\n");
      ended_line_ += *line;
      bytes = ended_line_;
    }
    written = write_whole(log, bytes) == bytes.size();
  }
  (void)storage_.close(log);
  return written;
}

std::string LogFile::take_kept() {
  std::string bytes(kept_bytes_.begin(), kept_bytes_.end());
  kept_bytes_.clear();
  lengths_.clear();
  return bytes;
}

void LogFile::keep(std::string_view line) {
  if (kept() == kept_bound_) {
    forget_oldest();
    ++dropped_;
    if (++dropped_in_outage_ == 1) tell_dropped();
  }
  kept_bytes_.insert(kept_bytes_.end(), line.begin(), line.end());
  lengths_.push_back(static_cast<std::uint32_t>(line.size()));
}

void LogFile::forget_oldest(std::size_t count) {
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < count; ++i) bytes += lengths_[i];
  kept_bytes_.erase(kept_bytes_.begin(), kept_bytes_.begin() + static_cast<std::ptrdiff_t>(bytes));
  lengths_.erase(lengths_.begin(), lengths_.begin() + static_cast<std::ptrdiff_t>(count));
}

bool LogFile::write_kept(LogStorage::Handle log, bool& needs_line_end, std::size_t& recovered) {
  std::string batch;
  while (kept() > 0) {
    // Whole records, oldest first, up to the batch size (one at least).
    batch.clear();
    if (needs_line_end) batch += "\r\n";
    const std::size_t prefix = batch.size();
    std::size_t records = 0;
    std::size_t bytes = 0;
    while (records < kept() && (records == 0 || bytes + lengths_[records] <= kCatchUpBatchBytes)) {
      bytes += lengths_[records];
      ++records;
    }
    batch.append(kept_bytes_.begin(), kept_bytes_.begin() + static_cast<std::ptrdiff_t>(bytes));

    const std::size_t stayed = write_whole(log, batch);
    if (stayed == batch.size()) {
      forget_oldest(records);
      recovered += records;
      needs_line_end = false;
      continue;
    }
    // Part of the batch stayed in the log and could not be cut off: the
    // records it holds whole are written; the one it cut stays kept (the
    // next write starts on a new line).
    if (stayed > prefix) {
      std::size_t whole = 0;
      std::size_t covered = prefix;
      while (whole < records && covered + lengths_[whole] <= stayed) covered += lengths_[whole++];
      forget_oldest(whole);
      recovered += whole;
    }
    return false;
  }
  return true;
}

// One atomic append; a short write is completed. When the rest cannot be
// written (file size limit, full medium) the piece already written is cut
// off again, provided nothing else has been written after it, so the log
// never holds half a record followed by the next one.
std::size_t LogFile::write_whole(LogStorage::Handle log, std::string_view bytes) {
  const auto length = static_cast<std::int64_t>(bytes.size());
  const auto first = storage_.append(log, bytes);
  if (!first) {
    reason_ = first.error().code;
    return 0;
  }
  std::int64_t done = *first;
  if (done == length) return bytes.size();
  if (done <= 0) return 0;

  std::int64_t end = storage_.end_of_last_append(log).value_or(-1);
  const std::int64_t start = end < 0 ? -1 : end - done;
  bool in_one_piece = start >= 0;
  while (done < length) {
    const auto more = storage_.append(log, bytes.substr(static_cast<std::size_t>(done)));
    if (!more) reason_ = more.error().code;
    const std::int64_t n = more.value_or(0);
    if (n <= 0) break;
    const std::int64_t new_end = storage_.end_of_last_append(log).value_or(-1);
    in_one_piece = in_one_piece && new_end == end + n;
    end = new_end;
    done += n;
  }
  if (done == length) return bytes.size();
  if (in_one_piece && storage_.size(log).value_or(-1) == end && storage_.cut_back(log, start)) {
    return 0;
  }
  return static_cast<std::size_t>(done);
}

void LogFile::tell_outcome(std::size_t recovered) {
  recovered_ += recovered;
  if (kept() > 0) {
    if (!failing_) notice_(cannot_write_notice(shown_name_, reason_));
    failing_ = true;
    return;
  }
  if (!failing_) return;
  notice_(restored_notice(shown_name_, recovered_));
  if (dropped_in_outage_ > 0) tell_dropped();
  failing_ = false;
  recovered_ = 0;
  dropped_in_outage_ = 0;
}

void LogFile::tell_dropped() { notice_(dropped_notice(dropped_in_outage_)); }

}  // namespace logger
