/*
 * Tries an exclusive flock without waiting, and keeps the descriptor open on success because
 * closing it would drop the lock.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "metrics/metrics_claim.hpp"

namespace metrics {

LockResult lock_companion(const std::string& lock_path) {
  const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return LockResult::unusable;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return LockResult::locked;  // fd stays open for good
  // Saved before close, which may change errno; only EWOULDBLOCK means that another holder has the
  // lock.
  const int reason = errno;
  ::close(fd);
  return reason == EWOULDBLOCK ? LockResult::held : LockResult::unusable;
}

}  // namespace metrics
