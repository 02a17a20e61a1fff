#include "process/standard_streams_win32.hpp"

#include <io.h>

#include <cstdio>
#include <initializer_list>

#include "process/standard_streams.hpp"

namespace logger {
namespace win32 {

bool is_usable_standard_handle(HANDLE handle) {
  DWORD flags = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetHandleInformation(handle, &flags) != 0;
}

}  // namespace win32

void open_closed_standard_streams() {
  struct Stream {
    DWORD which;
    std::FILE* file;
    const char* mode;
  };
  const std::initializer_list<Stream> streams = {{STD_INPUT_HANDLE, stdin, "r"},
                                                 {STD_OUTPUT_HANDLE, stdout, "w"},
                                                 {STD_ERROR_HANDLE, stderr, "w"}};
  for (const Stream& s : streams) {
    if (!win32::is_usable_standard_handle(GetStdHandle(s.which))) {
      const HANDLE null =
          CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
      if (null != INVALID_HANDLE_VALUE) SetStdHandle(s.which, null);
    }
    // The C runtime's stream, which took what the handle was at start-up
    // (an invalid one leaves its descriptor unopened, so nothing is closed).
    const auto crt = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(s.file)));
    if (!win32::is_usable_standard_handle(crt)) std::freopen("NUL", s.mode, s.file);
  }
}

}  // namespace logger
