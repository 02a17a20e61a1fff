#pragma once
// The station's state in the Prometheus text format, as node_exporter's
// textfile collector (and windows_exporter's) reads a *.prom file.

#include <string>
#include <string_view>

#include "station/station_state.hpp"

namespace metrics {

// Every series carries the station's name and its port as labels, so that
// an alert names the station by itself and two loggers on one host (two
// files in one textfile folder) never give the same series. `running` is
// false for the last write of the end: crea_log_up, the port and the
// publisher's connection are 0 there, so that a stopped station is told as
// stopped, not as the running one it was.
std::string metrics_text(const station::Snapshot& state, std::string_view station_name,
                         bool running);

// A label value: valid UTF-8 (whatever bytes a device path holds; the
// collector refuses the whole file otherwise) with \, " and line ends
// escaped as the format wants them.
std::string label_value(std::string_view text);

}  // namespace metrics
