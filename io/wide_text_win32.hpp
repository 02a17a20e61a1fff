#pragma once
// UTF-8, the program's one encoding of names and texts, as the UTF-16 that
// the Windows wide functions take. Shared by the back ends of every room
// that names a file.

#include <windows.h>

#include <string>
#include <string_view>

namespace io {

inline std::wstring wide(std::string_view text) {
  if (text.empty()) return {};
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) {
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                        size);
  }
  return result;
}

}  // namespace io
