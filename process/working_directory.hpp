#pragma once
// Where the log goes when the program was not started in a folder of the
// operator's choosing.

#include <optional>
#include <string>

namespace logger {

// The notice main shows at start-up when the working directory, where
// air-voltage.log is written, is the Windows system directory (a start "as
// administrator" from Explorer, or a scheduled task without a start folder):
// "Attenzione: il log air-voltage.log viene scritto in C:\Windows\System32",
// in code page 437 bytes as the screen shows them. nullopt otherwise, and
// always on POSIX.
std::optional<std::string> working_directory_notice();

// The notice's text for a directory (code page 437 bytes).
std::string system_directory_notice(const std::string& directory);

}  // namespace logger
