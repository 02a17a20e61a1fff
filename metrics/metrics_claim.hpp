#pragma once
// One writer per metrics file: a second program given the same --metrics
// FILE would overwrite the first one's state every second, and the
// collector would show whichever wrote last. The claim is a lock on a
// companion file beside it ("dir/.crea.prom.lock", hidden and not ending in
// .prom), held until the process ends; the metrics file itself is replaced
// by renames, which a lock on it would not survive. One back end per
// platform (metrics_claim_posix.cpp: flock; metrics_claim_win32.cpp:
// LockFileEx).

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace metrics {

enum class LockResult {
  locked,    // this process holds the lock now
  held,      // another running program holds it
  unusable,  // no lock file could be made (the writer tells why soon)
};

using LockCompanion = std::function<LockResult(const std::string& lock_path)>;

// "dir/.crea.prom.lock" for "dir/crea.prom".
std::string lock_name(const std::string& path);

// The system's lock on `lock_path`, kept (its file left open) for good.
LockResult lock_companion(const std::string& lock_path);

// The line that refuses `path` when another running program holds its
// claim; nullopt otherwise. A medium that does not answer within `bound`
// is not waited for: the program goes on, and its writer's first write
// tells the operator.
std::optional<std::string> metrics_file_refusal(
    const std::string& path, const LockCompanion& lock = lock_companion,
    std::chrono::milliseconds bound = std::chrono::milliseconds(2000));

}  // namespace metrics
