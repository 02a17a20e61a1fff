/*
 * Builds the temporary name in the target's own folder, with the process id keeping the files of
 * two running programs apart.
 */
#include "metrics/metrics_file.hpp"

namespace metrics {

std::string temporary_name(const std::string& path, unsigned long process_id) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, base) + "." + path.substr(base) + "." + std::to_string(process_id) + ".tmp";
}

}  // namespace metrics
