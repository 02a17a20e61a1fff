#pragma once
// A UTF-8 path as the wide text the Windows file functions take.

#include <windows.h>

#include <string>

namespace metrics {

inline std::wstring wide(const std::string& text) {
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) {
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                        size);
  }
  return result;
}

}  // namespace metrics
