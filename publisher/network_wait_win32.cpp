#include <windows.h>
#include <winsock2.h>

#include <algorithm>

#include "publisher/network_wait.hpp"

namespace publisher {
namespace {

// How long a wait that failed pauses instead of being tried again at once.
constexpr DWORD kFailedWaitPauseMs = 100;

// An auto-reset event for the wake-up and one the socket's network events
// set (WSAEventSelect). A socket is writable again when FD_WRITE says so,
// after a send found its buffer full.
class Win32NetworkWait final : public NetworkWait {
 public:
  Win32NetworkWait() {
    // Winsock is started before its first call, WSACreateEvent included;
    // the client library starts it too, and the count keeps both.
    WSADATA data{};
    started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    wake_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    network_ = WSACreateEvent();
  }
  ~Win32NetworkWait() override {
    if (wake_) CloseHandle(wake_);
    if (network_ != WSA_INVALID_EVENT) WSACloseEvent(network_);
    if (started_) WSACleanup();
  }
  void wake() override { SetEvent(wake_); }
  unsigned wait(std::intptr_t socket, bool, bool wakeable, std::uint32_t timeout_ms) override {
    HANDLE handles[2] = {wake_, network_};
    HANDLE* first = wakeable ? handles : handles + 1;
    DWORD count = wakeable ? 1 : 0;
    if (socket != kNoSocket) {
      if (socket != selected_ && !select(socket)) {
        // Unregistered, the socket would never end a wait: the library's
        // own read tells what is wrong with it.
        Sleep(std::min<DWORD>(timeout_ms, kFailedWaitPauseMs));
        return readable;
      }
      ++count;
    }
    unsigned events = none;
    if (count == 0) {
      Sleep(timeout_ms);
      return events;
    }
    const DWORD which = WaitForMultipleObjects(count, first, FALSE, timeout_ms);
    if (which == WAIT_FAILED) {
      Sleep(std::min<DWORD>(timeout_ms, kFailedWaitPauseMs));
      return events;
    }
    if (wakeable && which == WAIT_OBJECT_0) events |= woken;
    if (socket != kNoSocket) {
      WSANETWORKEVENTS seen{};
      if (WSAEnumNetworkEvents(static_cast<SOCKET>(socket), network_, &seen) != 0) {
        events |= readable;  // a socket gone bad: the library's read says how
      } else {
        if (seen.lNetworkEvents & (FD_READ | FD_CLOSE)) events |= readable;
        if (seen.lNetworkEvents & FD_WRITE) events |= writable;
      }
    }
    return events;
  }
  // Whatever number it is given (the library may have closed the socket
  // and answer none): the next socket is registered, even one that gets
  // the closed one's number again.
  void forget(std::intptr_t) override {
    selected_ = kNoSocket;
    WSAResetEvent(network_);
  }

 private:
  bool select(std::intptr_t socket) {
    if (network_ == WSA_INVALID_EVENT ||
        WSAEventSelect(static_cast<SOCKET>(socket), network_, FD_READ | FD_WRITE | FD_CLOSE) != 0) {
      selected_ = kNoSocket;
      return false;
    }
    selected_ = socket;
    return true;
  }

  bool started_ = false;
  HANDLE wake_ = nullptr;
  WSAEVENT network_ = WSA_INVALID_EVENT;
  std::intptr_t selected_ = kNoSocket;
};

}  // namespace

std::unique_ptr<NetworkWait> make_network_wait() { return std::make_unique<Win32NetworkWait>(); }

}  // namespace publisher
