/*
 * Builds the platform's storage on first call and returns it thereafter.
 */
#include "log/tests/log_disk_storage.hpp"

namespace log_test {

logger::LogStorage& disk_storage() {
  static const std::unique_ptr<logger::LogStorage> storage = logger::make_system_log_storage();
  return *storage;
}

}  // namespace log_test
