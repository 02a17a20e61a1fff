#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "errors/system_error.hpp"
#include "io/write_all_posix.hpp"
#include "publisher/outbox_storage.hpp"
#include "publisher/sibling_name.hpp"

namespace publisher {
namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes what it holds and holds fd instead.
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

errors::SystemError failure(const std::string& name, int error = errno) {
  return errors::SystemError{name, static_cast<std::uint32_t>(error)};
}

// Reads up to `max` bytes at `offset`; false on a read error (errno says why).
bool read_at(int fd, std::int64_t offset, std::size_t max, std::string& out) {
  out.resize(max);
  std::size_t got = 0;
  while (got < max) {
    const ssize_t n = ::pread(fd, out.data() + got, max - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return true;
}

// The log opened for reading without moving its access time: the logger
// changes the file every record, so on a relatime mount each read after it
// would write the inode again (a journal entry per record). Only the file's
// owner may ask for that; anyone else reads it the ordinary way.
int open_for_reading(const std::string& name) {
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  const int fd = ::open(name.c_str(), kFlags | O_NOATIME);
  if (fd >= 0 || errno != EPERM) return fd;
  return ::open(name.c_str(), kFlags);
}

FileIdentity identity_of(const struct stat& facts) {
  return FileIdentity{static_cast<std::uint64_t>(facts.st_dev),
                      static_cast<std::uint64_t>(facts.st_ino)};
}

// Head and bytes from an open log whose size is known.
bool read_excerpt(int fd, std::int64_t size, std::int64_t offset, std::size_t max, bool with_head,
                  LogExcerpt& out) {
  out.size = size;
  if (with_head && !read_at(fd, 0, kHeadBytes, out.head)) return false;
  out.bytes.clear();
  return offset >= size ||
         read_at(fd, offset, std::min<std::size_t>(max, size - offset), out.bytes);
}

class PosixOutboxStorage final : public OutboxStorage {
 public:
  errors::Result<void> read_log(const std::string& name, std::int64_t offset, std::size_t max,
                                LogExcerpt& out) override {
    if (kept_fd_.get() >= 0 && name == kept_name_) {
      // The name looked up (one call, no opening): while it leads to the
      // file kept open, that opening serves.
      struct stat facts {};
      if (::stat(name.c_str(), &facts) != 0) {
        const int error = errno;
        close_kept();
        return failure(name, error);
      }
      if (S_ISREG(facts.st_mode) && identity_of(facts) == kept_identity_) {
        out.identity = kept_identity_;
        if (!read_excerpt(kept_fd_.get(), facts.st_size, offset, max, true, out)) {
          return failure(name);
        }
        kept_head_ = out.head;
        return {};
      }
      close_kept();
    }
    Descriptor fd(open_for_reading(name));
    if (fd.get() < 0) return failure(name);
    struct stat facts {};
    if (::fstat(fd.get(), &facts) != 0) return failure(name);
    if (!S_ISREG(facts.st_mode)) return failure(name, 0);  // no file a log can be
    out.identity = identity_of(facts);
    if (!read_excerpt(fd.get(), facts.st_size, offset, max, true, out)) return failure(name);
    if (name == kept_name_) {
      kept_fd_.reset(fd.release());
      kept_identity_ = out.identity;
      kept_head_ = out.head;
    }
    return {};
  }

  errors::Result<void> read_log_kept(const std::string& name, std::int64_t offset, std::size_t max,
                                     LogExcerpt& out) override {
    if (kept_fd_.get() < 0 || name != kept_name_) {
      close_kept();
      kept_name_ = name;
      return read_log(name, offset, max, out);
    }
    struct stat facts {};
    if (::fstat(kept_fd_.get(), &facts) != 0) {
      const int error = errno;
      close_kept();
      return failure(name, error);
    }
    out.identity = kept_identity_;
    out.head = kept_head_;
    if (!read_excerpt(kept_fd_.get(), facts.st_size, offset, max, false, out)) {
      return failure(name);
    }
    return {};
  }

  void close_kept() override { kept_fd_.reset(); }

  errors::Result<std::string> read_small(const std::string& name, std::size_t max) override {
    Descriptor fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) return failure(name);
    std::string bytes;
    if (!read_at(fd.get(), 0, max, bytes)) return failure(name);
    return bytes;
  }

  errors::Result<void> replace(const std::string& name, std::string_view bytes,
                               bool durable) override {
    // A name nobody can plant a link or a file at in advance, and a file
    // made new: an existing name, a link included, is refused, never
    // written through.
    std::string fresh;
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 8; ++tries) {
      fresh = random_sibling_name(name);
      fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return failure(name);
    Descriptor file(fd);
    if (!io::write_all(file.get(), bytes) || (durable && ::fsync(file.get()) != 0)) {
      const int error = errno;
      ::unlink(fresh.c_str());
      return failure(name, error);
    }
    if (::close(file.release()) != 0 || std::rename(fresh.c_str(), name.c_str()) != 0) {
      const int error = errno;
      ::unlink(fresh.c_str());
      return failure(name, error);
    }
    return {};
  }

 private:
  // The log a look keeps open between looks, as it was when opened.
  std::string kept_name_;
  Descriptor kept_fd_{-1};
  FileIdentity kept_identity_;
  std::string kept_head_;
};

}  // namespace

std::unique_ptr<OutboxStorage> make_system_outbox_storage() {
  return std::make_unique<PosixOutboxStorage>();
}

}  // namespace publisher
