// Serial devices on Windows: a communications device opened with CreateFileW
// for exclusive, overlapped use, set up with its DCB and COMMTIMEOUTS. A read
// is started and then waited for, together with the console input when it
// watches a wait source (WaitForMultipleObjects).

#include "serial/device_win32.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "clocks/fine_timer_win32.hpp"
#include "serial/read_wait.hpp"

namespace serial {
namespace win32 {

OpenRequest open_request(std::int32_t port) {
  char narrow[64];
  std::snprintf(narrow, sizeof narrow, "\\\\.\\COM%d", static_cast<int>(port));
  std::wstring name;
  for (const char* c = narrow; *c != '\0'; ++c) name.push_back(static_cast<wchar_t>(*c));
  return OpenRequest{name, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING,
                     FILE_FLAG_NO_BUFFERING | FILE_FLAG_OVERLAPPED};
}

OpenRequest open_request(std::int32_t port, const PortBindings& bindings) {
  OpenRequest request = open_request(port);
  const std::string* bound = bindings.path_of(port);
  if (bound == nullptr || bound->empty()) return request;
  const int size = static_cast<int>(bound->size());
  const int wide_size =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bound->data(), size, nullptr, 0);
  // A name that is not UTF-8 opens nothing rather than some other device.
  request.name.assign(static_cast<std::size_t>(wide_size > 0 ? wide_size : 0), L'\0');
  if (wide_size > 0) {
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bound->data(), size, request.name.data(),
                        wide_size);
  }
  return request;
}

void overwrite_line_settings(DCB& dcb, const LineConfig& config) {
  if (config.baud != 0) dcb.BaudRate = static_cast<DWORD>(config.baud);
  dcb.fBinary = 1;
  dcb.fParity = 0;  // the line has its parity scheme, received parity is not tested
  dcb.fOutxCtsFlow = 0;
  dcb.fOutxDsrFlow = 0;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fDsrSensitivity = 0;
  dcb.fTXContinueOnXoff = 1;
  dcb.fOutX = 0;
  dcb.fInX = 0;
  dcb.fErrorChar = 0;
  dcb.fNull = 0;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.fAbortOnError = 0;
  dcb.ByteSize = static_cast<BYTE>(config.data_bits);
  dcb.Parity = static_cast<BYTE>(config.parity);
  dcb.StopBits = static_cast<BYTE>(config.stop_bits);
  dcb.ErrorChar = '?';
  if (dcb.XonChar == dcb.XoffChar) {
    dcb.XonChar = 0x11;   // DC1
    dcb.XoffChar = 0x13;  // DC3
  }
}

bool errors_lose_bytes(DWORD errors) {
  return (errors & (CE_OVERRUN | CE_RXOVER | CE_FRAME | CE_RXPARITY)) != 0;
}

COMMTIMEOUTS read_timeouts(std::int64_t limit_ms) {
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;  // with no total: return at once
  if (limit_ms > 0) {
    // Up to the limit for the first byte, then only while bytes follow
    // closely (a byte takes about 1 ms at 9600 baud). The documented form
    // for this, a MAXDWORD interval and multiplier, leaves an overlapped
    // read under Wine waiting for a full buffer.
    timeouts.ReadIntervalTimeout = kByteGapMs;
    timeouts.ReadTotalTimeoutConstant =
        limit_ms < MAXDWORD ? static_cast<DWORD>(limit_ms) : MAXDWORD - 1;
  }
  timeouts.WriteTotalTimeoutMultiplier = 0;
  timeouts.WriteTotalTimeoutConstant = 1;
  return timeouts;
}

WaitMeaning meaning_of_wait(DWORD result, const WaitSet& set) {
  if (result == WAIT_TIMEOUT) return WaitMeaning::none;
  // WAIT_FAILED, and an abandoned or unknown result no handle of ours gives.
  if (result < WAIT_OBJECT_0 || result >= WAIT_OBJECT_0 + 4) return WaitMeaning::failed;
  DWORD index = result - WAIT_OBJECT_0;
  for (const auto& [there, meaning] :
       {std::pair{set.source, WaitMeaning::source}, std::pair{set.wake, WaitMeaning::wake},
        std::pair{set.port, WaitMeaning::port}, std::pair{set.timer, WaitMeaning::none}}) {
    if (!there) continue;
    if (index == 0) return meaning;
    --index;
  }
  return WaitMeaning::failed;
}

DWORD pause_after_failed_wait(std::int64_t timeout_ms) {
  if (timeout_ms < 0) return kLongestFailedWaitPauseMs;
  return static_cast<DWORD>(std::min<std::int64_t>(timeout_ms, kLongestFailedWaitPauseMs));
}

}  // namespace win32

namespace {

static_assert(sizeof(DCB) == 28, "DCBlength is 28");
static_assert(static_cast<BYTE>(Parity::space) == SPACEPARITY &&
              static_cast<BYTE>(Parity::mark) == MARKPARITY &&
              static_cast<BYTE>(Parity::odd) == ODDPARITY &&
              static_cast<BYTE>(Parity::even) == EVENPARITY);
static_assert(static_cast<BYTE>(StopBits::two) == TWOSTOPBITS &&
              static_cast<BYTE>(StopBits::one) == ONESTOPBIT);

errors::SystemError last_failure() { return errors::SystemError{{}, GetLastError()}; }

// How long after the device's own limit a read that did not end is
// cancelled; a read with no limit (0) is cancelled at once when it has to wait.
constexpr std::int64_t kCancelAfterLimitMs = 200;

// The longest single wait of a watching read whose source has no wake
// handle: an end asked on another thread could not wake the wait, so the
// source is asked again at least this often. With a wake handle (the
// program's console: Ctrl+Break and a closed window set it) a wait lasts
// as long as it is meant to.
constexpr std::int64_t kLongestWaitMs = 100;
std::int64_t longest_wait(WaitSource& source) {
  return source.wake_handle() == -1 ? kLongestWaitMs : -1;
}

// A monotonic millisecond count that moves every millisecond, not once a
// tick as GetTickCount64 does: the rest of a limit after a key is counted
// from it, and a tick's error would cut the pause after a line short.
std::int64_t fine_now_ms() {
  static const LONGLONG rate = [] {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);  // never fails on Windows XP and later
    return frequency.QuadPart > 0 ? frequency.QuadPart : 1;
  }();
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  // Whole seconds and the rest apart, so that the product cannot overflow.
  return now.QuadPart / rate * 1000 + now.QuadPart % rate * 1000 / rate;
}

// One wait on the console input (first, so that a key acts before bytes),
// the source's wake event and the event of the read in flight. Given a
// fine timer, a bounded wait ends when its limit is due rather than on the
// system's next tick (the pause after a line: 20 ms, not 31).
class ReadAndSourceWait final : public ReadinessWait {
 public:
  ReadAndSourceWait(HANDLE read_event, std::intptr_t wake_handle,
                    clocks::FineTimer* timer = nullptr)
      : read_event_(read_event),
        wake_(wake_handle == -1 ? nullptr : reinterpret_cast<HANDLE>(wake_handle)),
        timer_(timer) {}
  Ready wait(std::intptr_t source_handle, std::int64_t timeout_ms) override {
    DWORD timeout = timeout_ms < 0
                        ? INFINITE
                        : static_cast<DWORD>(std::min<std::int64_t>(timeout_ms, INFINITE - 1));
    win32::WaitSet set{source_handle != -1, wake_ != nullptr, read_event_ != nullptr};
    timer_handle_ = nullptr;
    if (timer_ != nullptr && timeout > 0 && timeout < INFINITE - kTimerGuardMs) {
      timer_handle_ = timer_->arm(timeout);
      // With the timer watched, the time-out only guards against a timer
      // that never fires: a tick late is no harm there.
      if (timer_handle_ != nullptr) {
        set.timer = true;
        timeout += kTimerGuardMs;
      }
    }
    DWORD result = wait_on(set, reinterpret_cast<HANDLE>(source_handle), timeout);
    if (result == WAIT_FAILED && set.source && (set.wake || set.port || set.timer)) {
      // The source's handle no longer waits (the console went away): the
      // rest is still waited for, without it.
      set.source = false;
      result = wait_on(set, nullptr, timeout);
    }
    switch (win32::meaning_of_wait(result, set)) {
      case win32::WaitMeaning::none:
        return Ready::none;
      case win32::WaitMeaning::source:
        return Ready::source;
      case win32::WaitMeaning::wake:
        return Ready::interrupted;  // the source says what woke it
      case win32::WaitMeaning::port:
        return Ready::port;
      case win32::WaitMeaning::failed:
        break;
    }
    // Nothing is ready: taking the failure for a ready port would run the
    // caller's loop (a reconnect, a read) without its pause.
    Sleep(win32::pause_after_failed_wait(timeout_ms));
    return Ready::none;
  }
  std::int64_t now_ms() override { return fine_now_ms(); }

 private:
  static constexpr DWORD kTimerGuardMs = 100;

  DWORD wait_on(const win32::WaitSet& set, HANDLE source, DWORD timeout) {
    HANDLE handles[4];
    DWORD count = 0;
    if (set.source) handles[count++] = source;
    if (set.wake) handles[count++] = wake_;
    if (set.port) handles[count++] = read_event_;
    if (set.timer) handles[count++] = timer_handle_;
    if (count == 0) {
      Sleep(timeout);
      return WAIT_TIMEOUT;
    }
    return WaitForMultipleObjects(count, handles, FALSE, timeout);
  }

  HANDLE read_event_;
  HANDLE wake_;
  clocks::FineTimer* timer_;
  HANDLE timer_handle_ = nullptr;  // armed for the wait in progress
};

class Win32Device final : public Device {
 public:
  Win32Device(HANDLE handle, HANDLE read_event) : handle_(handle), read_event_(read_event) {}
  ~Win32Device() override {
    if (handle_ != INVALID_HANDLE_VALUE) close();
  }

  DeviceResult fetch_line_state() override {
    fetched_ = DCB{};
    fetched_.DCBlength = 28;
    if (!GetCommState(handle_, &fetched_)) return last_failure();
    return {};
  }

  DeviceResult apply_line_settings(const LineConfig& config) override {
    DCB dcb = fetched_;
    win32::overwrite_line_settings(dcb, config);
    if (!SetCommState(handle_, &dcb)) return last_failure();
    fetched_ = dcb;
    return {};
  }

  DeviceResult set_read_timeout(std::int64_t limit_ms) override {
    COMMTIMEOUTS timeouts = win32::read_timeouts(limit_ms);
    if (!SetCommTimeouts(handle_, &timeouts)) return last_failure();
    limit_ms_ = limit_ms;
    return {};
  }

  DeviceResult purge(bool input, bool output) override {
    const DWORD flags = (input ? PURGE_RXCLEAR : 0) | (output ? PURGE_TXCLEAR : 0);
    if (!PurgeComm(handle_, flags)) return last_failure();
    if (input) {
      // Errors of the bytes thrown away do not count.
      DWORD errors = 0;
      ClearCommError(handle_, &errors, nullptr);
    }
    return {};
  }

  errors::Result<ReadOutcome> read(std::span<std::uint8_t> buffer) override {
    return read_with(buffer, nullptr);
  }
  errors::Result<ReadOutcome> read_watching(std::span<std::uint8_t> buffer,
                                            WaitSource& source) override {
    return read_with(buffer, &source);
  }

  DeviceResult close() override {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    CloseHandle(read_event_);
    if (!CloseHandle(handle)) return last_failure();
    return {};
  }

 private:
  // The read is waited for up to the limit in force (the device's own
  // time-outs say the same, but Wine lets an overlapped serial read wait
  // for ever) and cancelled after it; with a source, the wait also watches
  // the source, and a read the source ends is cancelled too. Bytes that
  // came before the cancel are the read's; the others stay in the device.
  errors::Result<ReadOutcome> read_with(std::span<std::uint8_t> buffer, WaitSource* source) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = read_event_;
    DWORD got = 0;
    bool cut_short = false;
    if (!ReadFile(handle_, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr,
                  &overlapped)) {
      if (GetLastError() != ERROR_IO_PENDING) return last_failure();
      WaitEnd end = WaitEnd::port;
      if (source != nullptr) {
        ReadAndSourceWait system(read_event_, source->wake_handle());
        end = wait_for_port(system, *source, wait_limit(), longest_wait(*source));
      } else {
        const DWORD limit = static_cast<DWORD>(std::min<std::int64_t>(wait_limit(), INFINITE - 1));
        const DWORD waited = WaitForSingleObject(read_event_, limit);
        if (waited != WAIT_OBJECT_0) end = WaitEnd::limit;
        if (waited == WAIT_FAILED) Sleep(win32::pause_after_failed_wait(limit));
      }
      if (end != WaitEnd::port) {
        CancelIoEx(handle_, &overlapped);
        cut_short = end == WaitEnd::stopped;
      }
    }
    // A read that ended by its time-out (Wine says so) or by the cancel is no failure.
    if (!GetOverlappedResult(handle_, &overlapped, &got, TRUE) &&
        GetLastError() != ERROR_OPERATION_ABORTED && GetLastError() != ERROR_TIMEOUT) {
      return last_failure();
    }
    // The error state after every read: its bits say whether bytes were
    // lost; and a device that went away (a cable pulled, the pty behind a
    // Wine COM port hung up) can go on letting reads wait out their time and
    // bring nothing, as if the line were only silent, but its error state no
    // longer reads. Without this the port would never be found lost.
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(handle_, &errors, &status)) return last_failure();
    ReadOutcome outcome{got};
    outcome.cut_short = cut_short && got == 0;
    outcome.bytes_lost = win32::errors_lose_bytes(errors);
    return outcome;
  }

  std::int64_t wait_limit() const { return limit_ms_ > 0 ? limit_ms_ + kCancelAfterLimitMs : 0; }

  HANDLE handle_;
  HANDLE read_event_;  // manual reset, set when a read ends
  DCB fetched_{};
  std::int64_t limit_ms_ = 0;
};

class Win32Opener final : public DeviceOpener {
 public:
  explicit Win32Opener(PortBindings bindings) : bindings_(std::move(bindings)) {}

  OpenOutcome open(std::int32_t port) override {
    const win32::OpenRequest request = win32::open_request(port, bindings_);
    const HANDLE handle = CreateFileW(request.name.c_str(), request.access, request.share_mode,
                                      nullptr, request.creation, request.flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return last_failure();
    const HANDLE read_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (read_event == nullptr) {
      const errors::SystemError failed = last_failure();
      CloseHandle(handle);
      return failed;
    }
    return OpenOutcome(std::make_unique<Win32Device>(handle, read_event));
  }

  std::string device_name(std::int32_t port) const override {
    const std::string* bound = bindings_.path_of(port);
    if (bound != nullptr && !bound->empty()) return *bound;
    return "COM" + std::to_string(port);
  }

 private:
  PortBindings bindings_;
};

}  // namespace

DeviceOpener& system_device_opener() {
  static Win32Opener opener{PortBindings{}};
  return opener;
}

bool wait_for_source(WaitSource& source, std::int64_t limit_ms) {
  // No read: the source alone, its limits kept to the millisecond (the
  // pause after a line waits here).
  thread_local clocks::FineTimer timer;
  ReadAndSourceWait system(nullptr, source.wake_handle(), &timer);
  return wait_for_port(system, source, limit_ms, longest_wait(source)) != WaitEnd::stopped;
}

std::unique_ptr<DeviceOpener> make_system_device_opener(PortBindings bindings) {
  return std::make_unique<Win32Opener>(std::move(bindings));
}

}  // namespace serial
