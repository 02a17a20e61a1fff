#pragma once
// The rescue at the end: records the log could not take by then go to a
// file of their own, which no later run touches, so that no end of the
// program loses a record without a word.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "log/log_file.hpp"
#include "values/clock.hpp"

namespace logger {

// "air-voltage-non-scritti-20261220-083400-4242.log": the time and the
// process make it a name no other run picks.
std::string rescue_file_name(const values::CivilTime& now, std::uint64_t process_id);

// What the operator reads once the console is restored: the count and the
// file the records are in, or, when no file could be written, the records
// themselves.
std::string rescue_report(std::size_t count, std::string_view log_name,
                          const std::optional<std::string>& path, std::string_view records);

// Takes the records still kept by `log`, writes them to a rescue file beside
// the log or else in the temporary folder, and returns the report ("" when
// nothing was kept).
std::string rescue_kept_records(LogFile& log, values::Clock& clock);

// Back end: writes `bytes` to a new file `name` (never an existing one) in
// `directory` ("" is the working directory), else in the temporary folder;
// the full path of the file written, or nullopt.
std::optional<std::string> write_rescue_file(const std::string& directory, const std::string& name,
                                             std::string_view bytes);
std::uint64_t current_process_id();

}  // namespace logger
