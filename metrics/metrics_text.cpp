/*
 * Renders one snapshot of the station as the whole text of a metrics file. Each metric adds a HELP
 * line, a TYPE line and a single sample to one string, in a fixed order. The station and port
 * labels are escaped once and used by every sample, while the state and info metrics append labels
 * of their own.
 */
#include "metrics/metrics_text.hpp"

#include <cstdint>

#include "values/valid_utf8.hpp"

namespace metrics {
namespace {

// Copies its arguments as they are, so label values must come in already escaped and the help must
// hold no line end. With labels station="a" the sample line reads crea_log_up{station="a"} 1.
void metric(std::string& text, std::string_view name, std::string_view type, std::string_view help,
            std::string_view labels, std::string_view value) {
  text += "# HELP ";
  text += name;
  text += ' ';
  text += help;
  text += "\n# TYPE ";
  text += name;
  text += ' ';
  text += type;
  text += '\n';
  text += name;
  text += '{';
  text += labels;
  text += "} ";
  text += value;
  text += '\n';
}

std::string number(std::uint64_t value) { return std::to_string(value); }
std::string number(std::int64_t value) { return std::to_string(value); }
std::string flag(bool value) { return value ? "1" : "0"; }

}  // namespace

// Going byte by byte splits no character, because the bytes tested are ASCII and never occur
// inside a longer UTF-8 sequence. A carriage return is dropped, so a CR LF pair becomes just a
// backslash and an n.
std::string label_value(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : values::valid_utf8(text)) {
    if (c == '\\') {
      escaped += "\\\\";
    } else if (c == '"') {
      escaped += "\\\"";
    } else if (c == '\n') {
      escaped += "\\n";
    } else if (c != '\r') {
      escaped += c;
    }
  }
  return escaped;
}

std::string metrics_text(const station::Snapshot& s, std::string_view station_name, bool running) {
  // Kept without the braces, which metric() adds, so that further labels can be appended after a
  // comma.
  const std::string labels =
      "station=\"" + label_value(station_name) + "\",port=\"" + label_value(s.port) + "\"";
  std::string text;
  metric(text, "crea_log_up", "gauge", "1 while the program runs, 0 in the last write of its end.",
         labels, flag(running));
  metric(text, "crea_log_records_total", "counter", "Records made since the start.", labels,
         number(s.records_total));
  metric(text, "crea_log_last_record_timestamp_seconds", "gauge",
         "Unix time of the last record (0 before the first).", labels,
         number(s.last_record_seconds.value_or(0)));
  metric(text, "crea_log_port_up", "gauge", "1 while the serial port delivers, 0 while it is away.",
         labels, flag(running && s.port_up));
  // Not tied to running, unlike the port: the last write still tells whether the log was taking
  // records at the end.
  metric(text, "crea_log_log_writable", "gauge",
         "1 while the log takes the records, 0 while they are kept in memory.", labels,
         flag(s.log_writable));
  metric(text, "crea_log_kept_records", "gauge", "Records waiting in memory for the log.", labels,
         number(s.kept_records));
  metric(text, "crea_log_rescued_records_total", "counter",
         "Records the log could not take by the end, saved apart (a rescue file, else the error "
         "stream).",
         labels, number(s.rescued_records_total));
  metric(text, "crea_log_start_time_seconds", "gauge", "Unix time of the start.", labels,
         number(s.start_time_seconds));
  // Without a publisher these series are absent, since zeros would look like a lost connection.
  if (s.publisher.enabled) {
    metric(text, "crea_log_publisher_connected", "gauge",
           "1 while the network publisher is connected to its broker.", labels,
           flag(running && s.publisher.connected));
    metric(text, "crea_log_publisher_queued_records", "gauge",
           "Records in the log not yet acknowledged by the broker.", labels,
           number(s.publisher.queued));
    // Compared with the state's text, so a change of that word in the snapshot must be made here
    // too.
    metric(text, "crea_log_publisher_stalled", "gauge",
           "1 while the publisher is connected but the broker has acknowledged nothing for 60 s.",
           labels, flag(running && s.publisher.state == "stalled"));
    metric(text, "crea_log_publisher_refused_total", "counter",
           "Messages the broker acknowledged with a refusal (such as not authorised); they stay "
           "in the log, unsent.",
           labels, number(s.publisher.refused_total));
    // A sample's value can only be a number, so the words go into labels and the value stays 1. A
    // new state or reason therefore makes a different series. The last write says disconnected but
    // keeps the snapshot's reason.
    metric(text, "crea_log_publisher_state", "gauge",
           "The publisher's state (connecting, connected, stalled, disconnected) and why.",
           labels + ",state=\"" + label_value(running ? s.publisher.state : "disconnected") +
               "\",reason=\"" + label_value(s.publisher.reason) + "\"",
           "1");
  }
  // Also a constant 1 that carries text in its labels; a new version or device gives a new series
  // here and leaves the other metrics' series unbroken.
  metric(text, "crea_log_info", "gauge",
         "The program's station, its version, its port and the port's device.",
         labels + ",version=\"" + label_value(s.version) + "\",device=\"" + label_value(s.device) +
             "\"",
         "1");
  return text;
}

}  // namespace metrics
