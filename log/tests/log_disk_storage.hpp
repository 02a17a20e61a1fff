#pragma once
// The storage of this platform, shared by the tests that work on real files.

#include "log/log_storage.hpp"

namespace log_test {

logger::LogStorage& disk_storage();

}  // namespace log_test
