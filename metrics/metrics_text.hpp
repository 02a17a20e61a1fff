#pragma once
// The station's state in the Prometheus text format, as node_exporter's
// textfile collector (and windows_exporter's) reads a *.prom file.

#include <string>
#include <string_view>

#include "station/station_state.hpp"

namespace metrics {

std::string metrics_text(const station::Snapshot& state);

// A label value with \, " and line ends escaped as the format wants them.
std::string label_value(std::string_view text);

}  // namespace metrics
