// The Windows back end: the arguments it gives the system, and, under Wine,
// its behaviour on a pair of linked serial ports (CREA_TEST_PORT is the
// program's end, CREA_TEST_PEER_PORT the instrument's).

#include "serial/device_win32.hpp"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "serial/error_codes.hpp"
#include "serial/port_table.hpp"
#include "serial/read_wait.hpp"

namespace serial {
namespace {

TEST(Win32OpenRequest, ExclusiveOverlappedOpenOfTheComDevice) {
  for (const auto& [port, name] : {std::pair{1, L"\\\\.\\COM1"}, std::pair{12, L"\\\\.\\COM12"},
                                   std::pair{256, L"\\\\.\\COM256"}}) {
    const win32::OpenRequest request = win32::open_request(port);
    EXPECT_EQ(request.name, name);
    EXPECT_EQ(request.access, static_cast<DWORD>(GENERIC_READ | GENERIC_WRITE));
    EXPECT_EQ(request.share_mode, 0u);  // no sharing: Wine does not enforce it on devices
    EXPECT_EQ(request.creation, static_cast<DWORD>(OPEN_EXISTING));
    // Overlapped: a read can be waited for together with the console input.
    EXPECT_EQ(request.flags, static_cast<DWORD>(FILE_FLAG_NO_BUFFERING | FILE_FLAG_OVERLAPPED));
  }
}

TEST(Win32OpenRequest, ABoundPortOpensItsPath) {
  PortBindings bindings;
  bindings.bind(97, "\\\\.\\Porta\xc3\xa8");  // UTF-8 for the e with a grave accent
  bindings.bind(98, "\xff\xfe");              // no UTF-8: opens nothing
  EXPECT_EQ(win32::open_request(97, bindings).name, L"\\\\.\\Porta\u00e8");
  EXPECT_EQ(win32::open_request(98, bindings).name, L"");
  EXPECT_EQ(win32::open_request(5, bindings).name, L"\\\\.\\COM5");
  EXPECT_EQ(win32::open_request(97, bindings).share_mode, 0u);
}

TEST(Win32LineSettings, InitOverwritesItsFieldsAndKeepsTheRest) {
  DCB dcb;
  std::memset(&dcb, 0xFF, sizeof dcb);
  dcb.DCBlength = 28;
  dcb.BaudRate = 2400;
  dcb.XonLim = 11;
  dcb.XoffLim = 22;
  dcb.XonChar = 0x11;
  dcb.XoffChar = 0x13;
  dcb.EofChar = 0x1A;
  dcb.EvtChar = 0x7E;
  win32::overwrite_line_settings(dcb, LineConfig{0, 7, Parity::even, StopBits::two});
  EXPECT_EQ(dcb.BaudRate, 2400u);  // 0 keeps the rate
  EXPECT_EQ(dcb.fBinary, 1u);
  EXPECT_EQ(dcb.fParity, 0u);
  EXPECT_EQ(dcb.fOutxCtsFlow, 0u);
  EXPECT_EQ(dcb.fOutxDsrFlow, 0u);
  EXPECT_EQ(dcb.fDtrControl, static_cast<DWORD>(DTR_CONTROL_ENABLE));
  EXPECT_EQ(dcb.fDsrSensitivity, 0u);
  EXPECT_EQ(dcb.fTXContinueOnXoff, 1u);
  EXPECT_EQ(dcb.fOutX, 0u);
  EXPECT_EQ(dcb.fInX, 0u);
  EXPECT_EQ(dcb.fErrorChar, 0u);
  EXPECT_EQ(dcb.fNull, 0u);
  EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_ENABLE));
  EXPECT_EQ(dcb.fAbortOnError, 0u);
  EXPECT_EQ(dcb.ByteSize, 7);
  EXPECT_EQ(dcb.Parity, EVENPARITY);
  EXPECT_EQ(dcb.StopBits, TWOSTOPBITS);
  EXPECT_EQ(dcb.ErrorChar, '?');
  EXPECT_EQ(dcb.XonLim, 11);
  EXPECT_EQ(dcb.XoffLim, 22);
  EXPECT_EQ(dcb.XonChar, 0x11);
  EXPECT_EQ(dcb.XoffChar, 0x13);
  EXPECT_EQ(dcb.EofChar, 0x1A);
  EXPECT_EQ(dcb.EvtChar, 0x7E);
  EXPECT_EQ(dcb.fDummy2, 0x1FFFFu);

  win32::overwrite_line_settings(dcb, LineConfig{9600, 8, Parity::none, StopBits::one});
  EXPECT_EQ(dcb.BaudRate, 9600u);
  EXPECT_EQ(dcb.Parity, NOPARITY);
  EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
}

// SetCommState refuses a DCB whose XonChar equals its XoffChar (error 87),
// XON/XOFF on or off; some drivers report them equal, and the port would be
// reopened every second for ever. Equal ones become the standard pair;
// different ones stay as the driver had them.
TEST(Win32LineSettings, EqualXonAndXoffCharactersBecomeTheStandardPair) {
  struct Case {
    char xon, xoff;
    char want_xon, want_xoff;
  };
  for (const Case& c :
       {Case{0, 0, 0x11, 0x13}, Case{0x11, 0x11, 0x11, 0x13}, Case{0x13, 0x13, 0x11, 0x13},
        Case{0x11, 0x13, 0x11, 0x13}, Case{0x05, 0x06, 0x05, 0x06}}) {
    SCOPED_TRACE(std::to_string(c.xon) + "/" + std::to_string(c.xoff));
    DCB dcb{};
    dcb.DCBlength = 28;
    dcb.XonChar = c.xon;
    dcb.XoffChar = c.xoff;
    win32::overwrite_line_settings(dcb, LineConfig{9600, 8, Parity::none, StopBits::one});
    EXPECT_EQ(dcb.XonChar, c.want_xon);
    EXPECT_EQ(dcb.XoffChar, c.want_xoff);
    EXPECT_EQ(dcb.fOutX, 0u);
    EXPECT_EQ(dcb.fInX, 0u);
  }
}

TEST(Win32CommErrors, OverrunsFramingAndParityErrorsLoseBytes) {
  for (DWORD bit : {DWORD{CE_OVERRUN}, DWORD{CE_RXOVER}, DWORD{CE_FRAME}, DWORD{CE_RXPARITY}}) {
    EXPECT_TRUE(win32::errors_lose_bytes(bit)) << bit;
    EXPECT_TRUE(win32::errors_lose_bytes(bit | CE_BREAK)) << bit;
  }
  EXPECT_FALSE(win32::errors_lose_bytes(0));
  EXPECT_FALSE(win32::errors_lose_bytes(CE_BREAK | CE_TXFULL));
}

TEST(Win32ReadTimeouts, LimitAboveZeroWaitsForTheFirstByteZeroReturnsAtOnce) {
  struct Case {
    std::int64_t limit;
    DWORD interval, constant;
  };
  for (const Case& c :
       {Case{1000, win32::kByteGapMs, 1000}, Case{0, MAXDWORD, 0}, Case{1, win32::kByteGapMs, 1},
        Case{std::int64_t{1} << 40, win32::kByteGapMs, MAXDWORD - 1}}) {
    const COMMTIMEOUTS t = win32::read_timeouts(c.limit);
    EXPECT_EQ(t.ReadIntervalTimeout, c.interval);
    EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(t.ReadTotalTimeoutConstant, c.constant);
    EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(t.WriteTotalTimeoutConstant, 1u);
  }
}

TEST(Win32Wait, AFailedWaitIsNeitherAReadyPortNorATimeOut) {
  using win32::WaitMeaning;
  using win32::WaitSet;
  constexpr WaitSet all{true, true, true};
  constexpr WaitSet keys_and_port{true, false, true};
  constexpr WaitSet wake_and_port{false, true, true};
  constexpr WaitSet port_only{false, false, true};
  // The wait on the keys alone with its fine timer: the timer is a time-out.
  constexpr WaitSet keys_and_timer{true, true, false, true};
  struct Case {
    DWORD result;
    WaitSet set;
    WaitMeaning meaning;
  };
  for (const Case& c :
       {Case{WAIT_TIMEOUT, all, WaitMeaning::none}, Case{WAIT_OBJECT_0, all, WaitMeaning::source},
        Case{WAIT_OBJECT_0 + 1, all, WaitMeaning::wake},
        Case{WAIT_OBJECT_0 + 2, all, WaitMeaning::port},
        Case{WAIT_OBJECT_0 + 1, keys_and_port, WaitMeaning::port},
        Case{WAIT_OBJECT_0, wake_and_port, WaitMeaning::wake},
        Case{WAIT_OBJECT_0 + 1, wake_and_port, WaitMeaning::port},
        Case{WAIT_OBJECT_0, port_only, WaitMeaning::port},
        Case{WAIT_OBJECT_0 + 1, port_only, WaitMeaning::failed},
        Case{WAIT_OBJECT_0 + 2, keys_and_timer, WaitMeaning::none},
        Case{WAIT_OBJECT_0, keys_and_timer, WaitMeaning::source},
        Case{WAIT_OBJECT_0 + 3, keys_and_timer, WaitMeaning::failed},
        Case{WAIT_FAILED, all, WaitMeaning::failed},
        Case{WAIT_FAILED, port_only, WaitMeaning::failed},
        Case{WAIT_ABANDONED_0, all, WaitMeaning::failed}}) {
    EXPECT_EQ(win32::meaning_of_wait(c.result, c.set), c.meaning)
        << c.result << " " << c.set.source << c.set.wake << c.set.port;
  }
  // The pause is the wait that was meant, bounded.
  EXPECT_EQ(win32::pause_after_failed_wait(0), 0u);
  EXPECT_EQ(win32::pause_after_failed_wait(250), 250u);
  EXPECT_EQ(win32::pause_after_failed_wait(-1), win32::kLongestFailedWaitPauseMs);
  EXPECT_EQ(win32::pause_after_failed_wait(std::int64_t{1} << 40),
            win32::kLongestFailedWaitPauseMs);
}

// A source whose handle no longer waits (a console that went away): the
// wait of a read without the port is paused for its limit, not ended at
// once as if the port were ready, which made the reconnect loop spin.
TEST(Win32Wait, ASourceWhoseHandleFailsPausesTheWaitWithoutThePort) {
  class DeadSource final : public WaitSource {
   public:
    std::intptr_t handle() override { return 0x7ff0; }  // no handle of this process
    bool stop_requested() override {
      ++looks;
      return false;
    }
    std::optional<std::uint32_t> due_in_ms() override { return std::nullopt; }
    bool take() override { return false; }
    int looks = 0;
  } source;
  const ULONGLONG start = GetTickCount64();
  EXPECT_TRUE(wait_for_source(source, 600));
  EXPECT_GE(GetTickCount64() - start, 500u);
  EXPECT_LE(source.looks, 10);  // paused turns, not a spin
}

// A source with a wake event, which another thread sets after asking the
// end (as the control handler does): the wait ends then, in one system
// wait, not in turns of 100 ms that ask the source again and again.
TEST(Win32Wait, TheWakeEventEndsTheWaitAndNoTurnsAreCut) {
  class WokenSource final : public WaitSource {
   public:
    WokenSource() : wake_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
    ~WokenSource() override {
      if (thread_.joinable()) thread_.join();
      CloseHandle(wake_);
    }
    void end_after(DWORD ms) {
      thread_ = std::thread([this, ms] {
        Sleep(ms);
        ended_.store(true);
        SetEvent(wake_);
      });
    }
    std::intptr_t handle() override { return -1; }
    std::intptr_t wake_handle() override { return reinterpret_cast<std::intptr_t>(wake_); }
    bool stop_requested() override {
      ++looks;
      return ended_.load();
    }
    std::optional<std::uint32_t> due_in_ms() override { return std::nullopt; }
    bool take() override { return ended_.load(); }
    int looks = 0;

   private:
    HANDLE wake_;
    std::atomic<bool> ended_{false};
    std::thread thread_;
  } source;
  source.end_after(700);
  const ULONGLONG start = GetTickCount64();
  EXPECT_FALSE(wait_for_source(source, 20'000));  // ended by the source
  EXPECT_LT(GetTickCount64() - start, 10'000u);
  EXPECT_LE(source.looks, 2);
}

// Counts the time-out calls that reach the real device.
class CountingOpener final : public DeviceOpener {
 public:
  OpenOutcome open(std::int32_t port) override {
    OpenOutcome outcome = system_device_opener().open(port);
    if (!outcome) return outcome;
    return OpenOutcome(std::make_unique<Counting>(outcome.take(), *this));
  }
  int timeout_sets = 0, reads = 0;

 private:
  class Counting final : public Device {
   public:
    Counting(std::unique_ptr<Device> real, CountingOpener& counts)
        : real_(std::move(real)), counts_(counts) {}
    DeviceResult fetch_line_state() override { return real_->fetch_line_state(); }
    DeviceResult apply_line_settings(const LineConfig& c) override {
      return real_->apply_line_settings(c);
    }
    DeviceResult set_read_timeout(std::int64_t limit) override {
      ++counts_.timeout_sets;
      return real_->set_read_timeout(limit);
    }
    DeviceResult purge(bool input, bool output) override { return real_->purge(input, output); }
    errors::Result<ReadOutcome> read(std::span<std::uint8_t> buffer) override {
      ++counts_.reads;
      return real_->read(buffer);
    }
    errors::Result<ReadOutcome> read_watching(std::span<std::uint8_t> buffer,
                                              WaitSource& source) override {
      ++counts_.reads;
      return real_->read_watching(buffer, source);
    }
    DeviceResult close() override { return real_->close(); }

   private:
    std::unique_ptr<Device> real_;
    CountingOpener& counts_;
  };
};

class Win32PortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* port = std::getenv("CREA_TEST_PORT");
    const char* peer = std::getenv("CREA_TEST_PEER_PORT");
    if (port == nullptr || peer == nullptr) GTEST_SKIP() << "no linked test ports";
    port_ = std::atoi(port);
    const std::wstring peer_name = win32::open_request(std::atoi(peer)).name;
    peer_ = CreateFileW(peer_name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                        0, nullptr);
    ASSERT_NE(peer_, INVALID_HANDLE_VALUE) << GetLastError();
    ASSERT_TRUE(table.open(port_)) << table.entry(port_)->system_error_code;
    ASSERT_TRUE(table.init(port_, 9600, "N", 8, 1)) << table.entry(port_)->system_error_code;
    ASSERT_TRUE(table.flush(port_));
  }
  void TearDown() override {
    table.close_all();
    if (peer_ != INVALID_HANDLE_VALUE) CloseHandle(peer_);
  }

  // The instrument sends, and the bytes are given time to cross the link.
  void send(const std::string& bytes) {
    DWORD written = 0;
    ASSERT_TRUE(
        WriteFile(peer_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    ASSERT_EQ(written, bytes.size());
    Sleep(300);
  }
  std::int32_t code() const { return table.entry(port_)->error_code; }

  CountingOpener opener;
  PortTable table{opener};
  std::int32_t port_ = 0;
  HANDLE peer_ = INVALID_HANDLE_VALUE;
  std::array<std::uint8_t, 4> buffer{'7', '7', '7', '7'};
};

TEST_F(Win32PortTest, NothingArrivingReturnsAfterTheLimitWithTheBufferUnchanged) {
  const DWORD start = GetTickCount();
  EXPECT_EQ(table.receive(port_, buffer, 1, 500), -1);
  const DWORD took = GetTickCount() - start;
  EXPECT_GE(took, 400u);
  EXPECT_LT(took, 10'000u);
  EXPECT_EQ(code(), kErrorTimeout);
  EXPECT_EQ(buffer[0], '7');
}

TEST_F(Win32PortTest, WaitingBytesComeBackAtOnceNeverMoreThanTheCount) {
  send("abcdef");
  EXPECT_EQ(table.receive(port_, buffer, 3, 5000), 3);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 3), "abc");
  EXPECT_EQ(table.receive(port_, buffer, std::nullopt, 0), 3);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 3), "def");
  EXPECT_EQ(table.receive(port_, buffer, 1, 0), -1);
  EXPECT_EQ(code(), kErrorTimeout);
}

TEST_F(Win32PortTest, TenReceivesWithTheSameLimitSetTheTimeOutsOnce) {
  send("0123456789");
  const int before = opener.timeout_sets;  // init's own call
  for (int i = 0; i < 10; ++i) EXPECT_EQ(table.receive(port_, buffer, 1, 1000), 1);
  EXPECT_EQ(opener.timeout_sets - before, 1);
  EXPECT_EQ(opener.reads, 1);  // everything waiting in one read, handed out from the table
}

TEST_F(Win32PortTest, SecondOpenFailsAndReopenAfterCloseWorks) {
  EXPECT_FALSE(table.open(port_));
  EXPECT_EQ(code(), kErrorAlreadyOpen);
  send("k");
  EXPECT_EQ(table.receive(port_, buffer, 1, 1000), 1);
  EXPECT_EQ(buffer[0], 'k');
  ASSERT_TRUE(table.close(port_));
  EXPECT_TRUE(table.open(port_));
}

// The keys of a watching receive: an event that a thread sets after a while;
// take() resets it and answers `stop`.
class EventKeys final : public WaitSource {
 public:
  EventKeys() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~EventKeys() override {
    if (thread_.joinable()) thread_.join();
    CloseHandle(event_);
  }
  void press_after(DWORD ms) {
    if (thread_.joinable()) thread_.join();
    thread_ = std::thread([this, ms] {
      Sleep(ms);
      SetEvent(event_);
    });
  }
  std::intptr_t handle() override { return reinterpret_cast<std::intptr_t>(event_); }
  bool stop_requested() override { return false; }
  std::optional<std::uint32_t> due_in_ms() override { return std::nullopt; }
  bool take() override {
    ResetEvent(event_);
    ++taken;
    return stop;
  }
  bool stop = true;
  int taken = 0;

 private:
  HANDLE event_;
  std::thread thread_;
};

TEST_F(Win32PortTest, AKeyEndsAWaitingReceiveAndTheReadIsCancelled) {
  EventKeys keys;
  keys.press_after(200);
  DWORD start = GetTickCount();
  EXPECT_EQ(table.receive(port_, buffer, 1, 20'000, &keys), -1);
  EXPECT_EQ(code(), kErrorWaitEnded);
  EXPECT_LT(GetTickCount() - start, 10'000u);  // not the 20 s of the limit
  EXPECT_EQ(keys.taken, 1);

  // Bytes sent after the cancelled read are not lost; another key lets the wait go on.
  send("4");
  keys.stop = false;
  keys.press_after(0);
  EXPECT_EQ(table.receive(port_, buffer, 1, 5000, &keys), 1);
  EXPECT_EQ(buffer[0], '4');
  start = GetTickCount();
  EXPECT_EQ(table.receive(port_, buffer, 1, 500, &keys), -1);
  EXPECT_EQ(code(), kErrorTimeout);
  EXPECT_GE(GetTickCount() - start, 400u);
}

TEST(Win32MissingDevice, OpenFailsWithTwelve) {
  PortTable table{system_device_opener()};
  EXPECT_FALSE(table.open(199));  // no device behind COM199 in the test prefix
  EXPECT_EQ(table.entry(199)->error_code, kErrorNoDevice);
  EXPECT_EQ(table.entry(199)->system_error_code, static_cast<std::uint32_t>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(table.entry(199)->open);
}

}  // namespace
}  // namespace serial
