#pragma once
// The metrics file replaced at once: the new text goes to a temporary file
// beside it, which then takes its name, so that a collector reading it
// never sees half of it. One back end per platform (metrics_file_posix.cpp,
// metrics_file_win32.cpp).

#include <optional>
#include <string>
#include <string_view>

#include "errors/system_error.hpp"

namespace metrics {

// nullopt once `path` holds `bytes`; otherwise what failed and why (the
// temporary file is removed again).
std::optional<errors::SystemError> replace_file(const std::string& path, std::string_view bytes);

// The temporary file's name: in the same folder, hidden, and not ending in
// .prom, so that no collector reads it: "dir/.crea.prom.4242.tmp".
std::string temporary_name(const std::string& path, unsigned long process_id);

}  // namespace metrics
