#include <windows.h>
#include <winsock2.h>

#include "publisher/network_wait.hpp"

namespace publisher {
namespace {

// An auto-reset event for the wake-up and one the socket's network events
// set (WSAEventSelect). A socket is writable again when FD_WRITE says so,
// after a send found its buffer full.
class Win32NetworkWait final : public NetworkWait {
 public:
  Win32NetworkWait()
      : wake_(CreateEventW(nullptr, FALSE, FALSE, nullptr)), network_(WSACreateEvent()) {}
  ~Win32NetworkWait() override {
    if (wake_) CloseHandle(wake_);
    if (network_ != WSA_INVALID_EVENT) WSACloseEvent(network_);
  }
  void wake() override { SetEvent(wake_); }
  unsigned wait(std::intptr_t socket, bool, bool wakeable, std::uint32_t timeout_ms) override {
    HANDLE handles[2] = {wake_, network_};
    HANDLE* first = wakeable ? handles : handles + 1;
    DWORD count = wakeable ? 1 : 0;
    if (socket != kNoSocket) {
      if (socket != selected_) {
        WSAEventSelect(static_cast<SOCKET>(socket), network_, FD_READ | FD_WRITE | FD_CLOSE);
        selected_ = socket;
      }
      ++count;
    }
    unsigned events = none;
    if (count == 0) {
      Sleep(timeout_ms);
      return events;
    }
    const DWORD which = WaitForMultipleObjects(count, first, FALSE, timeout_ms);
    if (wakeable && which == WAIT_OBJECT_0) events |= woken;
    if (socket != kNoSocket) {
      WSANETWORKEVENTS seen{};
      if (WSAEnumNetworkEvents(static_cast<SOCKET>(socket), network_, &seen) == 0) {
        if (seen.lNetworkEvents & (FD_READ | FD_CLOSE)) events |= readable;
        if (seen.lNetworkEvents & FD_WRITE) events |= writable;
      }
    }
    return events;
  }
  void forget(std::intptr_t socket) override {
    if (socket == selected_) selected_ = kNoSocket;
    WSAResetEvent(network_);
  }

 private:
  HANDLE wake_;
  WSAEVENT network_;
  std::intptr_t selected_ = kNoSocket;
};

}  // namespace

std::unique_ptr<NetworkWait> make_network_wait() { return std::make_unique<Win32NetworkWait>(); }

std::string socket_reason(int code) {
  switch (code) {
    case WSAECONNREFUSED:
      return "connessione rifiutata: nessun broker in ascolto";
    case WSAETIMEDOUT:
      return "tempo scaduto";
    case WSAEHOSTUNREACH:
    case WSAENETUNREACH:
    case WSAENETDOWN:
      return "rete non raggiungibile";
    case WSAECONNRESET:
    case WSAECONNABORTED:
      return "connessione interrotta";
    default:
      return "errore di rete " + std::to_string(code);
  }
}

}  // namespace publisher
