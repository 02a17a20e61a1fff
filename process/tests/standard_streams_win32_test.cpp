// Standard handles a parent left closed, on Windows.

#include "process/standard_streams_win32.hpp"

#include <gtest/gtest.h>

#include "process/standard_streams.hpp"

namespace {

using logger::win32::is_usable_standard_handle;

TEST(Win32StandardStreams, ANullAnInvalidOrAClosedHandleIsNotUsable) {
  EXPECT_FALSE(is_usable_standard_handle(nullptr));
  EXPECT_FALSE(is_usable_standard_handle(INVALID_HANDLE_VALUE));
  // An event serves here because the check takes a handle of any kind.
  const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  EXPECT_TRUE(is_usable_standard_handle(event));
  CloseHandle(event);
  EXPECT_FALSE(is_usable_standard_handle(event));  // the value a parent closed
}

// Puts a closed handle's value in the place of standard error, as a parent could leave it. The
// replacement must be usable, be a character device that takes a write, and stay distinct from a
// handle opened afterwards.
TEST(Win32StandardStreams, AClosedStandardErrorGetsTheNullDeviceAndAPortCannotTakeItsPlace) {
  // Kept so that the test program gets its own standard error back at the end.
  const HANDLE saved = GetStdHandle(STD_ERROR_HANDLE);
  const HANDLE gone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  CloseHandle(gone);
  SetStdHandle(STD_ERROR_HANDLE, gone);
  logger::open_closed_standard_streams();
  const HANDLE now = GetStdHandle(STD_ERROR_HANDLE);
  EXPECT_TRUE(is_usable_standard_handle(now));
  EXPECT_EQ(GetFileType(now), static_cast<DWORD>(FILE_TYPE_CHAR));  // NUL
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(now, "x", 1, &written, nullptr));
  // The next handle opened (a port, the log) is another one.
  const HANDLE next = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_NE(next, now);
  CloseHandle(next);
  CloseHandle(now);
  SetStdHandle(STD_ERROR_HANDLE, saved);
}

}  // namespace
