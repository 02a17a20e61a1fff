#include "Crea_log_PM10/log_file.hpp"

#include <algorithm>
#include <utility>

namespace logger {

std::string cannot_write_notice(std::string_view file_name) {
  return "Attenzione: impossibile scrivere su " + std::string(file_name) +
         ", i dati restano in memoria";
}

std::string restored_notice(std::string_view file_name, std::uint64_t recovered) {
  return "Scrittura su " + std::string(file_name) + " ripristinata: " + std::to_string(recovered) +
         " dati recuperati";
}

std::string dropped_notice(std::uint64_t dropped) {
  return "Attenzione: memoria piena, dati meno recenti scartati: " + std::to_string(dropped);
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
  storage_.close(storage_.create(name_));
}

void LogFile::append(std::string_view record_text) {
  std::string line(record_text);
  line += "\r\n";
  std::size_t recovered = 0;
  bool line_written = false;
  // Opening also makes the log again when it was deleted or moved away.
  const LogStorage::Handle log = storage_.open_append(name_);
  if (log != LogStorage::kInvalid) {
    // A last line left without its end (a crash, another program, a piece
    // of ours that could not be cut off) must not swallow the first new
    // record. Looked at only when this run has not just written the end
    // itself: a writer in the middle of its own line must not be mistaken
    // for a cut line.
    bool needs_line_end = false;
    if (check_last_byte_) {
      const int last = storage_.last_byte(log);
      needs_line_end = last != -1 && last != '\n';
    }
    const auto write_next = [&](const std::string& bytes) {
      if (!write_whole(log, needs_line_end ? "\r\n" + bytes : bytes)) return false;
      needs_line_end = false;
      return true;
    };
    while (kept() > 0 && write_next(oldest_kept())) {
      forget_oldest();
      ++recovered;
    }
    line_written = kept() == 0 && write_next(line);
    storage_.close(log);
  }
  if (!line_written) keep(line);
  check_last_byte_ = !line_written;
  tell_outcome(recovered);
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

std::string LogFile::oldest_kept() const {
  return std::string(kept_bytes_.begin(), kept_bytes_.begin() + lengths_.front());
}

void LogFile::forget_oldest() {
  kept_bytes_.erase(kept_bytes_.begin(), kept_bytes_.begin() + lengths_.front());
  lengths_.pop_front();
}

// One atomic append; a short write is completed. When the rest cannot be
// written (file size limit, full medium) the piece already written is cut
// off again, provided nothing else has been written after it, so the log
// never holds half a record followed by the next one.
bool LogFile::write_whole(LogStorage::Handle log, std::string_view bytes) {
  const auto length = static_cast<std::int64_t>(bytes.size());
  std::int64_t done = storage_.append(log, bytes);
  if (done == length) return true;
  if (done <= 0) return false;

  std::int64_t end = storage_.end_of_last_append(log);
  const std::int64_t start = end < 0 ? -1 : end - done;
  bool in_one_piece = start >= 0;
  while (done < length) {
    const std::int64_t n = storage_.append(log, bytes.substr(static_cast<std::size_t>(done)));
    if (n <= 0) break;
    const std::int64_t new_end = storage_.end_of_last_append(log);
    in_one_piece = in_one_piece && new_end == end + n;
    end = new_end;
    done += n;
  }
  if (done == length) return true;
  if (in_one_piece && storage_.size(log) == end) storage_.cut_back(log, start);
  return false;
}

void LogFile::tell_outcome(std::size_t recovered) {
  recovered_ += recovered;
  if (kept() > 0) {
    if (!failing_) notice_(cannot_write_notice(shown_name_));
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
