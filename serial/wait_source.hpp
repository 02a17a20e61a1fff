#pragma once
// Something a receive watches while it waits for the port: the console's
// keys, so that Esc and the interruption keys act at once on a silent line
// instead of after the receive's limit. The port table hands it to the
// device, whose back end waits on the port and on this source in one call
// (poll on POSIX, WaitForMultipleObjects on Windows).

#include <cstdint>
#include <optional>

namespace serial {

class WaitSource {
 public:
  virtual ~WaitSource() = default;
  // The handle the wait watches beside the port: a file descriptor on
  // POSIX, a HANDLE on Windows; -1 when there is none to watch.
  virtual std::intptr_t handle() = 0;
  // A second handle the wait watches, which another thread sets to end the
  // wait (Windows: Ctrl+Break and the console's control events arrive on a
  // thread of their own); a wait it ends is told as interrupted, as a signal
  // ends one on POSIX. -1 when there is none: the wait is then cut into
  // short turns on platforms where nothing else could wake it.
  virtual std::intptr_t wake_handle() { return -1; }
  // Checked before every wait, without reading anything: true ends the
  // wait at once (a key already seen, an end asked by a signal).
  virtual bool stop_requested() = 0;
  // Milliseconds after which take() is due even if the handle stays quiet
  // (a lone Esc that completes once no byte follows it); nullopt: never.
  virtual std::optional<std::uint32_t> due_in_ms() = 0;
  // Takes in what the handle has, or what became due, after the handle was
  // ready, the due time passed or a signal ended the wait. True ends the wait.
  virtual bool take() = 0;
  // A wait for the port ended because the port has bytes (told just
  // before waited()).
  virtual void port_ready() {}
  // The wait ended, however: the handle was watched up to now.
  virtual void waited() {}
};

}  // namespace serial
