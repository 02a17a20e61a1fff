#include "publisher/outbox.hpp"

#include <algorithm>
#include <utility>

namespace publisher {

Outbox::Outbox(OutboxStorage& storage, std::string log_name, std::size_t read_bytes)
    : storage_(storage),
      log_name_(std::move(log_name)),
      cursor_name_(cursor_file_name(log_name_)),
      read_bytes_(read_bytes) {}

void Outbox::load() {
  constexpr std::size_t kCursorFileMax = 256;
  const std::optional<std::string> text = storage_.read_small(cursor_name_, kCursorFileMax);
  const std::optional<Cursor> loaded = text ? parse_cursor(*text) : std::nullopt;
  cursor_ = loaded.value_or(Cursor{});
  have_reference_ = loaded.has_value();
  saved_ = cursor_;
  saved_valid_ = loaded.has_value();
  sent_ = cursor_.offset;
  sent_sequence_ = cursor_.sequence;
  buffer_.clear();
  buffer_start_ = sent_;
}

void Outbox::start_again(const LogExcerpt* excerpt) {
  // The numbers handed out for the old log stay used (their records may
  // have reached the broker): a number never names two records.
  const std::uint64_t sequence = std::max(cursor_.sequence, sent_sequence_);
  const std::optional<std::int64_t> instant = cursor_.instant;
  cursor_ = Cursor{};
  cursor_.sequence = sequence;
  cursor_.instant = instant;
  sent_sequence_ = sequence;
  if (excerpt) {
    cursor_.identity = excerpt->identity;
    cursor_.head = head_digest(excerpt->head);
  }
  have_reference_ = excerpt != nullptr;
  sent_ = 0;
  buffer_.clear();
  buffer_start_ = 0;
  restarted_ = true;
}

bool Outbox::refill() {
  LogExcerpt& excerpt = excerpt_;
  switch (storage_.read_log(log_name_, sent_, read_bytes_, excerpt)) {
    case ReadStatus::failed:
      return false;
    case ReadStatus::missing:
      // A deleted log: its successor starts from its beginning.
      if (sent_ > 0 || cursor_.offset > 0) start_again(nullptr);
      last_size_ = 0;
      return false;
    case ReadStatus::read:
      break;
  }
  last_size_ = excerpt.size;
  const std::uint64_t head = head_digest(excerpt.head);
  if (sent_ == 0 && cursor_.offset == 0) {
    cursor_.identity = excerpt.identity;
    cursor_.head = head;
    have_reference_ = true;
  } else if (!have_reference_ || excerpt.identity != cursor_.identity || head != cursor_.head ||
             excerpt.size < sent_) {
    start_again(&excerpt);
    if (storage_.read_log(log_name_, 0, read_bytes_, excerpt) != ReadStatus::read) return false;
    last_size_ = excerpt.size;
  }
  buffer_.swap(excerpt.bytes);
  buffer_start_ = sent_;
  return !buffer_.empty();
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
      return true;
    }
    // A piece as long as a whole read without a line end is no record:
    // it is passed over, and reading goes on after it.
    if (from == 0 && buffer_.size() >= read_bytes_) {
      sent_ = buffer_start_ + static_cast<std::int64_t>(buffer_.size());
      line.clear();
      end = sent_;
      buffer_.clear();
      buffer_start_ = sent_;
      return true;
    }
    if (refilled || !refill()) return false;
    refilled = true;
  }
}

void Outbox::acknowledged(std::int64_t end) {
  if (end > cursor_.offset && end <= sent_) cursor_.offset = end;
}

void Outbox::acknowledged(std::int64_t end, std::uint64_t next_sequence,
                          std::optional<std::int64_t> instant) {
  if (end <= cursor_.offset || end > sent_) return;
  cursor_.offset = end;
  cursor_.sequence = next_sequence;
  if (instant) cursor_.instant = instant;
}

void Outbox::rewind() {
  sent_ = cursor_.offset;
  sent_sequence_ = cursor_.sequence;
  buffer_.clear();
  buffer_start_ = sent_;
}

bool Outbox::save() {
  if (saved_valid_ && saved_ == cursor_) return true;
  if (!storage_.replace(cursor_name_, cursor_text(cursor_))) return false;
  saved_ = cursor_;
  saved_valid_ = true;
  return true;
}

std::int64_t Outbox::log_size_now() {
  if (storage_.read_log(log_name_, 0, 0, excerpt_) != ReadStatus::read) return 0;
  return excerpt_.size;
}

bool Outbox::take_restart() { return std::exchange(restarted_, false); }

}  // namespace publisher
