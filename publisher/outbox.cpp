#include "publisher/outbox.hpp"

#include <algorithm>
#include <utility>

namespace publisher {
namespace {

// Acknowledged positions kept for the search after a change; when full,
// every other one goes, so that they thin out towards the older ones.
constexpr std::size_t kCheckpoints = 16;
// For a count of records that could not be read: "2020-02-12 14:26:06 , 42.00\r\n".
constexpr std::int64_t kTypicalRecordBytes = 29;
// Where a log rotated beside itself is usually found.
constexpr const char* kMovedSuffixes[] = {".1", ".0", ".old", ".bak"};

std::string records_text(std::int64_t n) { return std::to_string(n) + " record"; }

}  // namespace

Outbox::Outbox(OutboxStorage& storage, std::string log_name, std::size_t read_bytes)
    : storage_(storage),
      log_name_(std::move(log_name)),
      cursor_name_(cursor_file_name(log_name_)),
      read_bytes_(read_bytes) {}

void Outbox::load() {
  constexpr std::size_t kCursorFileMax = 1024;
  const errors::Result<std::string> text = storage_.read_small(cursor_name_, kCursorFileMax);
  const std::optional<Cursor> loaded = text ? parse_cursor(*text) : std::nullopt;
  cursor_ = loaded.value_or(Cursor{});
  if (!loaded || cursor_.offset == 0) cursor_.tail = tail_digest({});
  have_reference_ = loaded.has_value();
  saved_ = cursor_;
  saved_valid_ = loaded.has_value();
  handed_.clear();
  checkpoints_.clear();
  if (cursor_.tail) checkpoints_.push_back(Mark{cursor_.offset, *cursor_.tail});
  rewind();
  // The log's size as it is now, before anything is sent: the backlog is
  // known at once, and so are the records waiting should the log be renewed
  // before the first connection.
  LogExcerpt now;
  if (have_reference_ && storage_.read_log(log_name_, 0, 0, now) &&
      now.identity == cursor_.identity && head_digest(now.head) == cursor_.head) {
    last_size_ = now.size;
  }
}

void Outbox::start_again(const LogExcerpt* excerpt) {
  finish_repeat_count();
  // The numbers handed out for the old log stay used (their records may
  // have reached the broker): a number never names two records.
  const std::uint64_t sequence = std::max(cursor_.sequence, sent_sequence_);
  const std::optional<std::int64_t> instant = cursor_.instant;
  cursor_ = Cursor{};
  cursor_.tail = tail_digest({});
  cursor_.sequence = sequence;
  cursor_.instant = instant;
  if (excerpt) {
    cursor_.identity = excerpt->identity;
    cursor_.head = head_digest(excerpt->head);
  }
  have_reference_ = excerpt != nullptr;
  checkpoints_.clear();
  rewind();
  restarted_ = true;
}

bool Outbox::refill() {
  // A log found changed is read again from where sending starts again; a
  // third change in a row waits for the next call. A look through the kept
  // opening that finds anything amiss is taken again in full before it
  // counts: only a full look tells a log replaced from one changed.
  bool kept = look_kept_;
  look_kept_ = false;
  for (int attempt = 0; attempt < 3;) {
    const std::int64_t back = std::min<std::int64_t>(sent_, kTailBytes);
    LogExcerpt& excerpt = excerpt_;
    const errors::Result<void> read =
        kept ? storage_.read_log_kept(log_name_, sent_ - back, read_bytes_ + back, excerpt)
             : storage_.read_log(log_name_, sent_ - back, read_bytes_ + back, excerpt);
    if (!read && kept) {
      kept = false;
      continue;
    }
    if (!read) {
      if (!errors::is_missing(read.error())) return false;
      // A deleted or rotated log: its successor starts from its beginning.
      if (sent_ > 0 || cursor_.offset > 0) {
        log_left();
        start_again(nullptr);
      }
      last_size_ = 0;
      return false;
    }
    const std::uint64_t head = head_digest(excerpt.head);
    const auto before_sent = std::string_view(excerpt.bytes).substr(0, back);
    if (sent_ == 0 && cursor_.offset == 0) {
      cursor_.identity = excerpt.identity;
      cursor_.head = head;
      have_reference_ = true;
    } else if (!have_reference_ || excerpt.identity != cursor_.identity || head != cursor_.head) {
      if (std::exchange(kept, false)) continue;
      log_left();
      start_again(&excerpt);
      last_size_ = excerpt.size;
      ++attempt;
      continue;
    } else if (before_sent.size() < static_cast<std::size_t>(back) ||
               (sent_tail_known_ && tail_digest(before_sent) != sent_tail_)) {
      if (std::exchange(kept, false)) continue;
      last_size_ = excerpt.size;
      changed_under_cursor();
      ++attempt;
      continue;
    }
    last_size_ = excerpt.size;
    look_kept_ = true;
    // The buffer keeps the bytes before `sent` too: every record's digest
    // is then taken from it in one piece.
    buffer_.swap(excerpt.bytes);
    buffer_start_ = sent_ - back;
    sent_tail_ = tail_digest(before_sent_in_buffer());
    sent_tail_known_ = true;
    return buffer_.size() > static_cast<std::size_t>(back);
  }
  return false;
}

bool Outbox::proves(const Mark& mark) {
  const std::int64_t back = std::min<std::int64_t>(mark.offset, kTailBytes);
  LogExcerpt excerpt;
  return storage_.read_log(log_name_, mark.offset - back, static_cast<std::size_t>(back),
                           excerpt) &&
         excerpt.identity == cursor_.identity &&
         excerpt.bytes.size() == static_cast<std::size_t>(back) &&
         tail_digest(excerpt.bytes) == mark.tail;
}

// The bytes before `sent` are not the ones read there: the log was cut
// back, copied over or edited. Sending starts again at the newest position
// it still proves; the acknowledged records after it go again.
void Outbox::changed_under_cursor() {
  finish_repeat_count();
  const std::int64_t old_cursor = cursor_.offset;
  Mark proven{0, tail_digest({})};
  std::vector<Mark> candidates(checkpoints_.begin(), checkpoints_.end());
  if (cursor_.tail) candidates.push_back(Mark{cursor_.offset, *cursor_.tail});
  std::sort(candidates.begin(), candidates.end(),
            [](const Mark& a, const Mark& b) { return a.offset > b.offset; });
  for (const Mark& candidate : candidates) {
    if (candidate.offset > 0 && candidate.offset <= old_cursor && proves(candidate)) {
      proven = candidate;
      break;
    }
  }
  std::erase_if(checkpoints_, [&](const Mark& mark) { return mark.offset > proven.offset; });
  cursor_.offset = proven.offset;
  cursor_.tail = proven.tail;
  // The records sent again may not be the ones sent before: they get new
  // numbers, as a number never names two records.
  cursor_.sequence = std::max(cursor_.sequence, sent_sequence_);
  rewind();
  restarted_ = true;
  if (old_cursor > proven.offset) {
    repeat_until_ = old_cursor;
    repeated_ = 0;
  } else {
    notice("MQTT: il log e' cambiato dopo l'ultimo record confermato: invio ripreso da li'");
  }
}

void Outbox::finish_repeat_count() {
  if (repeat_until_ < 0) return;
  notice("MQTT: il log e' cambiato prima del cursore: " + records_text(repeated_) +
         " inviati di nuovo" + (cursor_.offset == 0 ? " dall'inizio del log" : ""));
  repeat_until_ = -1;
  repeated_ = 0;
}

// The log that was read is no longer under its name: the records it held
// after the cursor are told, with where they are when that can be found.
void Outbox::log_left() {
  if (!have_reference_) return;
  if (const std::optional<std::string> moved = moved_log()) {
    const std::int64_t waiting = records_after(*moved, cursor_.offset);
    if (waiting > 0) {
      notice("MQTT: il log e' stato spostato: " + records_text(waiting) +
             " non inviati restano in \"" + *moved + "\"");
    }
    return;
  }
  const std::size_t from =
      static_cast<std::size_t>(std::max<std::int64_t>(sent_ - buffer_start_, 0));
  std::int64_t waiting = static_cast<std::int64_t>(handed_.size());
  if (from < buffer_.size()) {
    waiting += std::count(buffer_.begin() + static_cast<std::ptrdiff_t>(from), buffer_.end(), '\n');
  }
  const std::int64_t read_end =
      std::max(sent_, buffer_start_ + static_cast<std::int64_t>(buffer_.size()));
  const std::int64_t unread = last_size_ - read_end;
  std::string count = records_text(waiting);
  if (unread > 0) {
    const std::int64_t typical = records_handed_ > 0
                                     ? std::max<std::int64_t>(bytes_handed_ / records_handed_, 1)
                                     : kTypicalRecordBytes;
    waiting += unread / typical;
    count = "circa " + records_text(waiting);
  }
  if (waiting > 0) {
    notice("MQTT: log rinnovato, sostituito o cancellato: " + count +
           " registrati e non inviati non sono piu' nel log");
  }
}

// The old log under one of the usual names beside it: the same file
// renamed, or a copy of it that still holds the cursor's bytes.
std::optional<std::string> Outbox::moved_log() {
  const std::int64_t back = std::min<std::int64_t>(cursor_.offset, kTailBytes);
  for (const char* suffix : kMovedSuffixes) {
    const std::string name = log_name_ + suffix;
    LogExcerpt excerpt;
    if (!storage_.read_log(name, cursor_.offset - back, static_cast<std::size_t>(back), excerpt)) {
      continue;
    }
    if (excerpt.identity == cursor_.identity && excerpt.size >= cursor_.offset) return name;
    if (head_digest(excerpt.head) == cursor_.head && cursor_.tail &&
        excerpt.bytes.size() == static_cast<std::size_t>(back) &&
        tail_digest(excerpt.bytes) == *cursor_.tail) {
      return name;
    }
  }
  return std::nullopt;
}

std::int64_t Outbox::records_after(const std::string& name, std::int64_t offset) {
  std::int64_t records = 0;
  LogExcerpt excerpt;
  while (storage_.read_log(name, offset, read_bytes_, excerpt) && !excerpt.bytes.empty()) {
    records += std::count(excerpt.bytes.begin(), excerpt.bytes.end(), '\n');
    offset += static_cast<std::int64_t>(excerpt.bytes.size());
  }
  return records;
}

std::string_view Outbox::before_sent_in_buffer() const {
  const std::size_t end = static_cast<std::size_t>(sent_ - buffer_start_);
  const std::size_t back = std::min(end, kTailBytes);
  return std::string_view(buffer_).substr(end - back, back);
}

void Outbox::handed_out(std::size_t bytes) {
  sent_tail_ = tail_digest(before_sent_in_buffer());
  sent_tail_known_ = true;
  handed_.push_back(Mark{sent_, sent_tail_});
  bytes_handed_ += static_cast<std::int64_t>(bytes);
  ++records_handed_;
  if (repeat_until_ >= 0) {
    if (sent_ <= repeat_until_) ++repeated_;
    if (sent_ >= repeat_until_) finish_repeat_count();
  }
}

bool Outbox::next(std::string& line, std::int64_t& end) {
  bool refilled = false;
  for (;;) {
    const std::size_t from = static_cast<std::size_t>(sent_ - buffer_start_);
    const std::size_t newline =
        from < buffer_.size() ? buffer_.find('\n', from) : std::string::npos;
    if (newline != std::string::npos) {
      std::size_t stop = newline;
      if (stop > from && buffer_[stop - 1] == '\r') --stop;
      line.assign(buffer_, from, stop - from);
      sent_ = buffer_start_ + static_cast<std::int64_t>(newline + 1);
      end = sent_;
      handed_out(newline + 1 - from);
      return true;
    }
    // A piece as long as a whole read without a line end is no record:
    // it is passed over, and reading goes on after it.
    if (buffer_.size() - std::min(from, buffer_.size()) >= read_bytes_) {
      sent_ = buffer_start_ + static_cast<std::int64_t>(buffer_.size());
      line.clear();
      end = sent_;
      handed_out(buffer_.size() - from);
      return true;
    }
    if (refilled || !refill()) {
      // Caught up: what was sent again after a change is all there is.
      finish_repeat_count();
      return false;
    }
    refilled = true;
  }
}

void Outbox::acknowledged(std::int64_t end) { move_cursor(end); }

bool Outbox::move_cursor(std::int64_t end) {
  if (end <= cursor_.offset || end > sent_) return false;
  while (!handed_.empty() && handed_.front().offset < end) handed_.pop_front();
  if (!handed_.empty() && handed_.front().offset == end) {
    cursor_.tail = handed_.front().tail;
    handed_.pop_front();
  } else {
    cursor_.tail.reset();  // not an end handed out: the offset on trust
  }
  cursor_.offset = end;
  return true;
}

void Outbox::acknowledged(std::int64_t end, std::uint64_t next_sequence,
                          std::optional<std::int64_t> instant) {
  if (!move_cursor(end)) return;
  cursor_.sequence = next_sequence;
  if (instant) cursor_.instant = instant;
}

void Outbox::rewind() {
  // The next look is a full one, and no opening is held meanwhile (a log
  // deleted while the broker is away keeps no space).
  look_kept_ = false;
  storage_.close_kept();
  sent_ = cursor_.offset;
  sent_tail_known_ = cursor_.tail.has_value();
  sent_tail_ = cursor_.tail.value_or(0);
  handed_.clear();
  sent_sequence_ = cursor_.sequence;
  buffer_.clear();
  buffer_start_ = sent_;
}

void Outbox::keep_checkpoint(const Mark& mark) {
  if (!checkpoints_.empty() && checkpoints_.back().offset >= mark.offset) return;
  if (checkpoints_.size() >= kCheckpoints) {
    std::vector<Mark> thinned;
    for (std::size_t i = 0; i < checkpoints_.size(); i += 2) thinned.push_back(checkpoints_[i]);
    checkpoints_.swap(thinned);
  }
  checkpoints_.push_back(mark);
}

bool Outbox::save(bool durable) {
  if (saved_valid_ && saved_ == cursor_ && (saved_durable_ || !durable)) return true;
  const errors::Result<void> replaced =
      storage_.replace(cursor_name_, cursor_text(cursor_), durable);
  if (!replaced) {
    if (!save_failing_) {
      std::string reason = errors::reason_text(replaced.error().code);
      if (reason.empty()) reason = "motivo sconosciuto";
      notice("MQTT: cursore non salvato: " + reason + " (" + cursor_name_ + ")");
    }
    save_failing_ = true;
    return false;
  }
  if (save_failing_) notice("MQTT: cursore di nuovo salvato (" + cursor_name_ + ")");
  save_failing_ = false;
  saved_ = cursor_;
  saved_valid_ = true;
  saved_durable_ = durable;
  if (cursor_.tail) keep_checkpoint(Mark{cursor_.offset, *cursor_.tail});
  return true;
}

std::int64_t Outbox::log_size_now() {
  if (!storage_.read_log(log_name_, 0, 0, excerpt_)) return 0;
  return excerpt_.size;
}

bool Outbox::take_restart() { return std::exchange(restarted_, false); }

std::vector<std::string> Outbox::take_notices() { return std::exchange(notices_, {}); }

void Outbox::notice(std::string line) { notices_.push_back(std::move(line)); }

}  // namespace publisher
