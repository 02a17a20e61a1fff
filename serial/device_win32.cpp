// Serial devices on Windows: a communications device opened with CreateFileW
// for exclusive, synchronous use, set up with its DCB and COMMTIMEOUTS.

#include "serial/device_win32.hpp"

#include <cstdio>

#include "serial/error_codes.hpp"

namespace serial {
namespace win32 {

OpenRequest open_request(std::int32_t port) {
  char narrow[64];
  std::snprintf(narrow, sizeof narrow, "\\\\.\\COM%d", static_cast<int>(port));
  std::wstring name;
  for (const char* c = narrow; *c != '\0'; ++c) name.push_back(static_cast<wchar_t>(*c));
  return OpenRequest{name, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING, FILE_FLAG_NO_BUFFERING};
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
}

COMMTIMEOUTS read_timeouts(std::int64_t limit_ms) {
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  if (limit_ms > 0) {
    // MAXDWORD as the constant would mean something else; longer limits are
    // cut to the longest one the device can take.
    timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
    timeouts.ReadTotalTimeoutConstant =
        limit_ms < MAXDWORD ? static_cast<DWORD>(limit_ms) : MAXDWORD - 1;
  }
  timeouts.WriteTotalTimeoutMultiplier = 0;
  timeouts.WriteTotalTimeoutConstant = 1;
  return timeouts;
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

DeviceStatus last_failure() {
  const DWORD last_error = GetLastError();
  return DeviceStatus::failure(error_code_from_windows(last_error), last_error);
}

class Win32Device final : public Device {
 public:
  explicit Win32Device(HANDLE handle) : handle_(handle) {}
  ~Win32Device() override {
    if (handle_ != INVALID_HANDLE_VALUE) close();
  }

  DeviceStatus fetch_line_state() override {
    fetched_ = DCB{};
    fetched_.DCBlength = 28;
    if (!GetCommState(handle_, &fetched_)) return last_failure();
    return DeviceStatus::success();
  }

  DeviceStatus apply_line_settings(const LineConfig& config) override {
    DCB dcb = fetched_;
    win32::overwrite_line_settings(dcb, config);
    if (!SetCommState(handle_, &dcb)) return last_failure();
    fetched_ = dcb;
    return DeviceStatus::success();
  }

  DeviceStatus set_read_timeout(std::int64_t limit_ms) override {
    COMMTIMEOUTS timeouts = win32::read_timeouts(limit_ms);
    if (!SetCommTimeouts(handle_, &timeouts)) return last_failure();
    return DeviceStatus::success();
  }

  DeviceStatus purge(bool input, bool output) override {
    const DWORD flags = (input ? PURGE_RXCLEAR : 0) | (output ? PURGE_TXCLEAR : 0);
    if (!PurgeComm(handle_, flags)) return last_failure();
    return DeviceStatus::success();
  }

  ReadOutcome read(std::span<std::uint8_t> buffer) override {
    DWORD got = 0;
    if (!ReadFile(handle_, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      return ReadOutcome{last_failure(), 0};
    }
    // A device that went away (a cable pulled, the pty behind a Wine COM
    // port hung up) can go on letting ReadFile wait out its time and bring
    // nothing, as if the line were only silent; its error state no longer
    // reads then. Without this the port would never be found lost.
    if (got == 0) {
      DWORD errors = 0;
      COMSTAT status{};
      if (!ClearCommError(handle_, &errors, &status)) return ReadOutcome{last_failure(), 0};
    }
    return ReadOutcome{DeviceStatus::success(), got};
  }

  DeviceStatus close() override {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!CloseHandle(handle)) return last_failure();
    return DeviceStatus::success();
  }

 private:
  HANDLE handle_;
  DCB fetched_{};
};

class Win32Opener final : public DeviceOpener {
 public:
  explicit Win32Opener(PortBindings bindings) : bindings_(std::move(bindings)) {}

  OpenOutcome open(std::int32_t port) override {
    const win32::OpenRequest request = win32::open_request(port, bindings_);
    const HANDLE handle = CreateFileW(request.name.c_str(), request.access, request.share_mode,
                                      nullptr, request.creation, request.flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return OpenOutcome{last_failure(), nullptr};
    return OpenOutcome{DeviceStatus::success(), std::make_unique<Win32Device>(handle)};
  }

 private:
  PortBindings bindings_;
};

}  // namespace

DeviceOpener& system_device_opener() {
  static Win32Opener opener{PortBindings{}};
  return opener;
}

std::unique_ptr<DeviceOpener> make_system_device_opener(PortBindings bindings) {
  return std::make_unique<Win32Opener>(std::move(bindings));
}

}  // namespace serial
