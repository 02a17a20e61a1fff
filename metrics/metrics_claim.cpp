/*
 * Turns the outcome of one lock attempt into a refusal line or nullopt. The attempt runs on a
 * detached thread and answers through a promise, so the caller waits no longer than the bound.
 * Only an answer of held that comes in time refuses.
 */
#include "metrics/metrics_claim.hpp"

#include <future>
#include <memory>

#include "threads/quiet_thread.hpp"

namespace metrics {

std::string lock_name(const std::string& path) {
  // Either separator ends the folder part; with none, base is 0 and "crea.prom" gives
  // ".crea.prom.lock".
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, base) + "." + path.substr(base) + ".lock";
}

std::optional<std::string> metrics_file_refusal(const std::string& path, const LockCompanion& lock,
                                                std::chrono::milliseconds bound) {
  const std::string lock_path = lock_name(path);
  // Shared with the thread, so a lock that answers after the bound still has a promise to fill
  // when this function has returned.
  auto answer = std::make_shared<std::promise<LockResult>>();
  std::future<LockResult> result = answer->get_future();
  // On a thread of its own, left behind if the medium hangs: what it uses
  // it owns.
  threads::start_quiet_thread([answer, lock, lock_path] {
    answer->set_value(lock(lock_path));
  }).detach();
  if (result.wait_for(bound) != std::future_status::ready) return std::nullopt;
  if (result.get() != LockResult::held) return std::nullopt;
  return "Errore: le metriche su " + path +
         " sono gia' scritte da un altro programma in esecuzione (il suo blocco: " + lock_path +
         ")";
}

}  // namespace metrics
