// The Windows storage of the log: the arguments and decisions it works by,
// and, on real files, a renew beside other programs and the waits for a log
// another program holds for a moment (on a fake clock: no test sleeps).

#include "log/log_storage_win32.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "log_temp_dir.hpp"

namespace {

using logger::LogStorage;
namespace win32 = logger::win32;

std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

TEST(Win32LogRequests, RenewAndAppendShareReadingAndWritingAndKeepTheFile) {
  const win32::OpenRequest renew = win32::renew_request();
  EXPECT_EQ(renew.access, static_cast<DWORD>(GENERIC_READ | GENERIC_WRITE));
  EXPECT_EQ(renew.share_mode, static_cast<DWORD>(FILE_SHARE_READ | FILE_SHARE_WRITE));
  // CREATE_ALWAYS would be refused by Windows on a hidden or system file, and TRUNCATE_EXISTING
  // would need the file to be there. OPEN_ALWAYS covers both and leaves the old contents until the
  // open has succeeded.
  EXPECT_EQ(renew.creation, static_cast<DWORD>(OPEN_ALWAYS));  // emptied with SetEndOfFile
  const win32::OpenRequest append = win32::append_request();
  // Only the two write rights are compared; others may be present. With append access and no right
  // to write data, Windows places each write at the end of the file, wherever another program has
  // moved it meanwhile.
  EXPECT_EQ(append.access & (FILE_WRITE_DATA | FILE_APPEND_DATA),
            static_cast<DWORD>(FILE_APPEND_DATA));
  EXPECT_EQ(append.share_mode, static_cast<DWORD>(FILE_SHARE_READ | FILE_SHARE_WRITE));
  EXPECT_EQ(append.creation, static_cast<DWORD>(OPEN_ALWAYS));
}

// No value means there is nothing to change, so the attributes need not be set. Otherwise hidden
// and system are taken out and the rest stays: system with archive leaves archive. When no mark is
// left the answer is FILE_ATTRIBUTE_NORMAL, which stands for none.
TEST(Win32LogRequests, ARenewedLogLosesItsHiddenAndSystemMarksOnly) {
  EXPECT_EQ(win32::attributes_after_renew(FILE_ATTRIBUTE_NORMAL), std::nullopt);
  EXPECT_EQ(win32::attributes_after_renew(FILE_ATTRIBUTE_ARCHIVE), std::nullopt);
  EXPECT_EQ(win32::attributes_after_renew(FILE_ATTRIBUTE_HIDDEN),
            static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(win32::attributes_after_renew(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
            static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(win32::attributes_after_renew(FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE),
            static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
}

// A wait is 100 ms and the budget 500. After 400 ms one more wait just fits, 400 + 100 = 500;
// after 401 it would end at 501, so there is none.
TEST(Win32LogRequests, OnlyAHoldByAnotherProgramIsWaitedForAndOnlyWithinTheBudget) {
  struct Case {
    const char* what;
    DWORD error;
    // Time already spent waiting in this attempt.
    std::uint32_t waited_ms;
    // True when an earlier attempt on this log used up its budget and the hold has not ended
    // since. Then even the first error is final.
    bool held;
    bool again;
  };
  for (const Case c : {
           Case{"sharing violation at once", ERROR_SHARING_VIOLATION, 0, false, true},
           Case{"lock violation at once", ERROR_LOCK_VIOLATION, 0, false, true},
           Case{"the last wait that fits", ERROR_SHARING_VIOLATION, 400, false, true},
           Case{"past the budget", ERROR_SHARING_VIOLATION, 401, false, false},
           Case{"a hold that outlasted the budget before", ERROR_LOCK_VIOLATION, 0, true, false},
           Case{"read-only log", ERROR_ACCESS_DENIED, 0, false, false},
           Case{"full disk", ERROR_DISK_FULL, 0, false, false},
           Case{"missing directory", ERROR_PATH_NOT_FOUND, 0, false, false},
       }) {
    EXPECT_EQ(win32::tries_again(c.error, c.waited_ms, c.held), c.again) << c.what;
  }
}

// Moves on each sleep and runs what the test wants to happen meanwhile.
class SteppingClock final : public values::Clock {
 public:
  values::CivilTime local_now() override { return {}; }
  std::uint32_t milliseconds() override { return now_; }
  // The time and the list are brought up to date before the callback runs, so the callback gets
  // the number of the current sleep, counted from 1, and what it changes is seen by the next try.
  void sleep_ms(std::uint32_t ms) override {
    now_ += ms;
    sleeps.push_back(ms);
    if (on_sleep) on_sleep(sleeps.size());
  }
  std::vector<std::uint32_t> sleeps;
  std::function<void(std::size_t sleeps)> on_sleep;

 private:
  // The start is 256 ms before the counter wraps, so the third sleep of 100 takes it to 44.
  // Elapsed time must come from unsigned subtraction, which still gives 300; comparing the raw
  // values would go wrong.
  std::uint32_t now_ = 0xFFFFFF00u;  // across the wrap
};

class Win32StorageOnDisk : public ::testing::Test {
 protected:
  // The holder takes read and write access, so for the storage to get in, the share modes must
  // agree both ways: the holder's must allow writing, and the storage's own must allow the
  // holder's. The caller closes the handle.
  HANDLE hold(DWORD share) {
    const HANDLE h = CreateFileW(wide(name_).c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // An ASSERT cannot be used in a function that returns a value, so a failure is noted and the
    // handle returned as it is.
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    return h;
  }
  // Opens, appends and closes once, and tells a refused open from a failed write. The fallback -1
  // never equals a text size, so an error reads as "not written".
  std::string append_one(const std::string& text) {
    const auto h = storage_->open_append(name_);
    if (!h) return "not opened";
    const std::int64_t n = storage_->append(*h, text).value_or(-1);
    (void)storage_->close(*h);
    return n == static_cast<std::int64_t>(text.size()) ? "written" : "not written";
  }

  log_test::TempDir dir_;
  std::string name_ = dir_.file("air-voltage.log");
  SteppingClock clock_;
  // The storage is given clock_, so it is declared after it and is destroyed before it.
  std::unique_ptr<LogStorage> storage_ = win32::make_log_storage(clock_);
};

TEST_F(Win32StorageOnDisk, ALogHeldForAMomentIsWaitedForWithoutLosingTheAppend) {
  log_test::write_file(name_, "old\r\n");
  HANDLE holder = hold(FILE_SHARE_READ);  // a scanner reading it, sharing reading only
  clock_.on_sleep = [&](std::size_t sleeps) {
    // The first two tries and the first retry after a sleep fall into the hold; letting go during
    // the second sleep means the next try succeeds after exactly two waits.
    if (sleeps == 2) {
      CloseHandle(holder);
      holder = INVALID_HANDLE_VALUE;
    }
  };
  EXPECT_EQ(append_one("new\r\n"), "written");
  if (clock_.sleeps.empty()) GTEST_SKIP() << "this system does not enforce share modes on files";
  EXPECT_EQ(clock_.sleeps, (std::vector<std::uint32_t>{100, 100}));
  EXPECT_EQ(log_test::read_file(name_), "old\r\nnew\r\n");
}

TEST_F(Win32StorageOnDisk, AHoldPastTheBudgetKeepsTheRecordAndIsNotWaitedForAgainUntilItEnds) {
  log_test::write_file(name_, "old\r\n");
  HANDLE holder = hold(FILE_SHARE_READ);
  EXPECT_EQ(append_one("1\r\n"), "not opened");
  if (clock_.sleeps.empty()) GTEST_SKIP() << "this system does not enforce share modes on files";
  // The tries fail at 0, 100, 200, 300 and 400 ms, each followed by a wait. The one at 500 ms
  // fails too, and no further wait fits.
  EXPECT_EQ(clock_.sleeps, std::vector<std::uint32_t>(5, 100));  // half a second
  EXPECT_EQ(append_one("1\r\n"), "not opened");                  // no second wait
  EXPECT_EQ(clock_.sleeps.size(), 5u);
  CloseHandle(holder);
  // This success also ends the memory of the hold. Without that, the new hold below would be given
  // up at once and the count would stay at 5 instead of reaching 10.
  EXPECT_EQ(append_one("1\r\n"), "written");

  holder = hold(FILE_SHARE_READ);  // a new hold is waited for again
  EXPECT_EQ(append_one("2\r\n"), "not opened");
  EXPECT_EQ(clock_.sleeps.size(), 10u);
  CloseHandle(holder);
  EXPECT_EQ(log_test::read_file(name_), "old\r\n1\r\n");
}

TEST_F(Win32StorageOnDisk, AWriteIntoALockedRangeIsWaitedForAndMadeOnce) {
  log_test::write_file(name_, "old\r\n");
  // The holder shares writing, so the open succeeds and it is the write that meets the lock.
  const HANDLE holder = hold(FILE_SHARE_READ | FILE_SHARE_WRITE);
  // The range starts at 0 and reaches far past the 5 bytes of the file, so it also covers the
  // place where the append would go.
  ASSERT_TRUE(LockFile(holder, 0, 0, 0xFFFFFFFFu, 0));  // a backup locks the whole file
  clock_.on_sleep = [&](std::size_t sleeps) {
    if (sleeps == 1) UnlockFile(holder, 0, 0, 0xFFFFFFFFu, 0);
  };
  EXPECT_EQ(append_one("new\r\n"), "written");
  CloseHandle(holder);
  if (clock_.sleeps.empty()) GTEST_SKIP() << "this system does not refuse writes into a lock";
  EXPECT_EQ(clock_.sleeps.size(), 1u);
  // The retry must not repeat bytes already written: the new line stands there once.
  EXPECT_EQ(log_test::read_file(name_), "old\r\nnew\r\n");
}

TEST_F(Win32StorageOnDisk, RenewEmptiesALogOthersShareAndTakesOffItsHiddenAndSystemMarks) {
  log_test::write_file(name_, "old\r\n");
  ASSERT_TRUE(SetFileAttributesW(
      wide(name_).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE));
  // The viewer stays open throughout the renew, so the log has to be emptied in place, beside a
  // handle that can write to it.
  const HANDLE viewer = hold(FILE_SHARE_READ | FILE_SHARE_WRITE);  // an editor that shares
  const auto log = storage_->create(name_);
  ASSERT_TRUE(log);
  EXPECT_EQ(storage_->size(*log).value_or(-1), 0);
  EXPECT_TRUE(storage_->close(*log));
  CloseHandle(viewer);
  EXPECT_EQ(log_test::read_file(name_), "");
  // The archive mark was there before and must survive; only hidden and system are taken off.
  EXPECT_EQ(GetFileAttributesW(wide(name_).c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_TRUE(storage_->exists(name_));  // it counts as the log again
}

TEST_F(Win32StorageOnDisk, RenewOfALogHeldWithoutWriteSharingFailsAndLeavesItAsItWas) {
  log_test::write_file(name_, "old\r\n");
  const HANDLE holder = hold(FILE_SHARE_READ);
  const auto log = storage_->create(name_);
  // The hold ends before the result is looked at, so both the skip and the checks below can go on
  // with the file free.
  CloseHandle(holder);
  if (log) {
    (void)storage_->close(*log);
    GTEST_SKIP() << "this system does not enforce share modes on files";
  }
  EXPECT_EQ(log.error().code, static_cast<std::uint32_t>(ERROR_SHARING_VIOLATION));
  // A renew waits by the same budget as an append, five times 100 ms, before it gives up with the
  // sharing error.
  EXPECT_EQ(clock_.sleeps.size(), 5u);
  // A renew that fails must not have emptied anything, so the old line is still there.
  EXPECT_EQ(log_test::read_file(name_), "old\r\n");
}

TEST_F(Win32StorageOnDisk, RenewOfAReadOnlyLogFailsAtOnce) {
  log_test::write_file(name_, "old\r\n");
  ASSERT_TRUE(SetFileAttributesW(wide(name_).c_str(), FILE_ATTRIBUTE_READONLY));
  const auto log = storage_->create(name_);
  // The mark is taken off before the outcome is judged, so that the directory can be removed on
  // every path.
  ASSERT_TRUE(SetFileAttributesW(wide(name_).c_str(), FILE_ATTRIBUTE_NORMAL));
  if (log) {
    (void)storage_->close(*log);
    GTEST_SKIP() << "the read-only mark does not stop this user (Wine run as root)";
  }
  // Access denied is not a hold that passes with time, so waiting would only delay the failure.
  EXPECT_TRUE(clock_.sleeps.empty());
  EXPECT_EQ(log_test::read_file(name_), "old\r\n");
}

}  // namespace
