// Entry point and composition root: reads the command line, builds every
// part of the program, hands them to MAIN, and runs the end sequence
// whichever way MAIN ends. Without arguments the program is the
// interactive one: two questions, then the acquisition.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/command_line.hpp"
#include "cli/network_settings.hpp"
#include "cli/options.hpp"
#include "cli/version.hpp"
#include "clocks/system_clock.hpp"
#include "console/answers/dialogue.hpp"
#include "console/keyboard/input_device.hpp"
#include "console/keyboard/keyboard.hpp"
#include "console/keyboard/keys.hpp"
#include "console/keyboard/no_input_device.hpp"
#include "console/lifetime/break_flag.hpp"
#include "console/lifetime/call_levels.hpp"
#include "console/lifetime/cancellation.hpp"
#include "console/lifetime/crash_restore.hpp"
#include "console/lifetime/end_request.hpp"
#include "console/screen/console.hpp"
#include "console/screen/console_hold.hpp"
#include "console/screen/error_text.hpp"
#include "console/screen/no_terminal.hpp"
#include "console/screen/terminal.hpp"
#include "display/screen_display.hpp"
#include "display/stream_display.hpp"
#include "display/stream_output.hpp"
#include "errors/system_error.hpp"
#include "flow/console_key_wait.hpp"
#include "flow/program_flow.hpp"
#include "log/log_file.hpp"
#include "log/log_storage.hpp"
#include "log/rescue.hpp"
#include "metrics/metrics_claim.hpp"
#include "metrics/metrics_file.hpp"
#include "metrics/metrics_writer.hpp"
#include "process/standard_streams.hpp"
#include "process/timer_slack.hpp"
#include "process/working_directory.hpp"
#include "publisher/client_library.hpp"
#include "publisher/host_facts.hpp"
#include "publisher/network_wait.hpp"
#include "publisher/outbox_storage.hpp"
#include "publisher/publisher.hpp"
#include "publisher/time_zone.hpp"
#include "report/report.hpp"
#include "serial/device.hpp"
#include "serial/port_bindings.hpp"
#include "serial/port_list.hpp"
#include "serial/port_table.hpp"
#include "station/station_state.hpp"
#include "values/clock.hpp"

namespace {

constexpr int kBadCommandLine = 2;
constexpr std::uint32_t kSettleLinesMs = 200;

// The network publisher, when --mqtt asks for one: it reads the log on a
// thread of its own from the start, and the end gives it a bounded time.
class Network {
 public:
  Network(const std::optional<publisher::PublisherSettings>& settings,
          station::StationState& station) {
    if (!settings) return;
    publisher::PublisherSettings with_station = *settings;
    with_station.station_state = &station;
    publisher_ = std::make_unique<publisher::Publisher>(
        std::move(with_station), publisher::make_system_outbox_storage(),
        publisher::make_network_wait(), publisher::make_system_time_zone());
  }
  void start(logger::LogFile& log) {
    if (!publisher_) return;
    publisher::Publisher& running = *publisher_;
    log.on_write(
        [&running, &log](bool new_record) { running.log_changed(log.kept(), new_record); });
    running.start();
  }
  // At the end, after the last write to the log and the rescue; its last
  // notices wait in the station's state with the other late ones.
  void finish() {
    if (!publisher_) return;
    // A thread that did not end in time (a connection attempt that hangs)
    // still uses the publisher: it stays for the process's end.
    if (!publisher_->finish()) (void)publisher_.release();
  }

 private:
  std::unique_ptr<publisher::Publisher> publisher_;
};

// The station's state after the rescue: the kept records are out of memory.
void note_rescue(logger::FlowParts& parts, std::size_t rescued) {
  if (parts.station == nullptr) return;
  parts.station->add_rescued(rescued);
  parts.station->set_log(parts.log.writable(), parts.log.kept());
}

// Notices the threads of their own posted after the flow's last look: on
// the error stream, as the console is restored by now.
void tell_late_notices(logger::FlowParts& parts) {
  if (parts.station == nullptr) return;
  for (const std::string& line : parts.station->take_notices()) {
    console::write_error_text(line + "\n");
  }
}

// The end sequence. The kept records get one more try; the console is put
// back as set-up found it, with the cursor on a fresh line; every serial
// port still open is closed; what the log still could not take goes to a
// rescue file, and the operator reads where.
int end_sequence(logger::FlowParts& parts, console::Terminal& terminal, Network& network,
                 console::OutsideEnd& outside, metrics::MetricsWriter* metrics_writer,
                 int exit_status) {
  parts.log.retry_kept();
  parts.dialogue.console.end_on_fresh_line();
  // Records and notices still on their way to the streams go before the
  // end's own notices (a reader that takes nothing is not waited for long).
  logger::settle_lines(kSettleLinesMs);
  std::fflush(nullptr);
  terminal.restore();
  parts.ports.close_all();
  const std::size_t kept = parts.log.kept();
  const std::string rescue = logger::rescue_kept_records(parts.log, parts.clock);
  note_rescue(parts, kept);
  if (!rescue.empty()) console::write_error_text(rescue);
  std::fflush(nullptr);
  // The network gets its bounded time only once every record is written or
  // rescued: a closed window's grace is short, and the publisher sends from
  // the log, which nothing writes any more.
  network.finish();
  // The state at the end, in a bounded time: a writer stuck on its medium
  // is left to the process's end.
  if (metrics_writer != nullptr) (void)metrics_writer->stop();
  tell_late_notices(parts);
  std::fflush(nullptr);
  // Everything is written or rescued: a Windows control handler holding the
  // process for a closed window lets it end now, and the handlers leave
  // further events to the platform.
  outside.mark_ended();
  // A run with both answers given is unattended (a scheduled task, a
  // shortcut): nobody may be there to press a key; nor after an end from
  // outside (a closed window, log-off, shut-down, an ending signal).
  const bool unattended = parts.given.port && parts.given.log_choice;
  console::hold_console_before_exit(
      !unattended && !outside.raised() &&
      (exit_status == 1 || parts.dialogue.console.reported() || !rescue.empty()));
  return exit_status;
}

// One line for the operator about a failure the flow did not foresee (a
// bad_alloc during a long outage, say).
void report_unexpected(logger::FlowParts& parts, const char* what) {
  parts.dialogue.console.error_output(std::string("\r\nErrore imprevisto: ") + what + "\r\n");
}

int run(logger::FlowParts& parts) {
  console::Dialogue& dialogue = parts.dialogue;
  try {
    // One look at the keyboard before the program's own logic runs.
    if (console::keys::is_interruption(dialogue.keyboard.poll())) {
      console::cancellation(dialogue.console, dialogue.levels, dialogue.end);
      return 0;
    }
    return logger::MAIN(parts);
  } catch (const console::ProgramEnd& ending) {
    return ending.exit_status;
  } catch (const std::exception& failure) {
    report_unexpected(parts, failure.what());
  } catch (...) {
    report_unexpected(parts, "eccezione sconosciuta");
  }
  // Whatever failed, the end sequence still writes or rescues the kept
  // records and puts the terminal back.
  return 1;
}

// The acquisition, with what the command line answered.
int acquire(const logger::Options& options,
            const std::optional<publisher::PublisherSettings>& network_settings) {
  serial::PortBindings bindings;
  logger::GivenAnswers given;
  if (options.port) {
    given.port = options.port->is_path() ? serial::bind_device_path(bindings, options.port->path)
                                         : options.port->number;
    if (options.port->is_path()) given.port_device = options.port->path;
  }
  if (options.log_start) given.log_choice = static_cast<std::int32_t>(*options.log_start);

  // Without a screen no terminal or console is taken and no key is read:
  // records and notices go to the standard streams.
  const std::unique_ptr<console::Terminal> terminal =
      options.no_screen ? std::make_unique<console::NoTerminal>() : console::open_terminal();
  if (!terminal) return 1;  // the report is on standard error
  console::restore_terminal_on_crash();
  console::Console* screen = &terminal->console();
  logger::ScreenDisplay screen_display(*screen);
  logger::StreamDisplay stream_display;
  logger::Display& display =
      options.no_screen ? static_cast<logger::Display&>(stream_display) : screen_display;
  logger::end_timed_waits_when_due();
  // Static: the interruption handlers keep pointers to them, and may run
  // while the process ends after main has returned.
  static console::BreakFlag break_flag;
  static console::OutsideEnd outside;
  console::install_interruption_handlers(break_flag, outside);

  const auto clock = clocks::make_system_clock();
  const std::unique_ptr<console::InputDevice> input =
      options.no_screen ? std::make_unique<console::NoInputDevice>()
                        : console::make_console_input_device(*terminal, *clock);
  console::EndRequest end(outside);
  console::CallLevels levels;
  logger::ConsoleKeyWait key_wait;
  console::Keyboard keyboard(*input, *clock, break_flag, end, &key_wait);
  console::Dialogue dialogue{*screen, keyboard, levels, end};
  const auto opener = serial::make_system_device_opener(std::move(bindings));
  serial::PortTable ports(*opener);
  const auto storage = logger::make_system_log_storage();
  logger::LogFile log(*storage, [&display](std::string_view line) { display.notice(line); });
  // Never destroyed: a publisher thread that did not end in time (a
  // connection attempt that hangs) still tells it its state and notices
  // until the process ends.
  static station::StationState& station = *new station::StationState;
  station.set_started(std::string(logger::kProgramVersion), station::unix_seconds_now());
  Network network(network_settings, station);
  logger::FlowParts parts{dialogue, ports, *clock, log, given, logger::working_directory_notice()};
  parts.station = &station;
  parts.display = &display;
  network.start(log);
  std::optional<metrics::MetricsWriter> metrics_writer;
  if (options.metrics_file) {
    // The station as the metrics name it: the publisher's name with --mqtt,
    // the computer's otherwise.
    std::string station_name =
        network_settings ? network_settings->station : publisher::host_name();
    metrics_writer.emplace(station, *options.metrics_file, std::move(station_name),
                           metrics::replace_file);
    metrics_writer->start();
  }

  const int status = end_sequence(parts, *terminal, network, outside,
                                  metrics_writer ? &*metrics_writer : nullptr, run(parts));
  // Ended by a signal: end by it too, so that the parent sees 128 + its
  // number, as for any program the signal ends.
  if (const int signal_number = outside.signal_number()) {
    console::end_by_signal(signal_number);
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  logger::open_closed_standard_streams();
  const std::vector<std::string> given = logger::program_arguments(argc, argv);
  const std::vector<std::string_view> arguments(given.begin(), given.end());
  const logger::ParseResult parsed = logger::parse_options(arguments);
  if (const auto* error = std::get_if<logger::OptionError>(&parsed)) {
    // Nothing is touched: no console set-up, no port, no log.
    console::write_error_text(error->message + "\n" + logger::usage_text());
    return kBadCommandLine;
  }
  const logger::Options& options = std::get<logger::Options>(parsed);
  switch (options.action) {
    case logger::Action::help:
      console::write_output_text(logger::usage_text());
      return 0;
    case logger::Action::version:
      console::write_output_text(logger::version_text());
      return 0;
    case logger::Action::list_ports:
      console::write_output_text(serial::port_list_text(serial::present_ports()));
      return 0;
    case logger::Action::report: {
      const report::ReportOutcome outcome = report::write_report(
          {options.report_log, options.report_output, clocks::make_system_clock()->local_now()});
      console::write_output_text(outcome.written);
      console::write_error_text(outcome.error);
      return outcome.status;
    }
    case logger::Action::run:
      break;
  }
  std::optional<publisher::PublisherSettings> network;
  if (options.network) {
    auto settings = logger::network_settings(*options.network, std::string(logger::kLogFileName),
                                             publisher::host_name(),
                                             std::getenv(logger::kPasswordVariable.data()));
    if (const auto* problem = std::get_if<std::string>(&settings)) {
      console::write_error_text(*problem + "\n");
      return kBadCommandLine;
    }
    network = std::get<publisher::PublisherSettings>(std::move(settings));
    // The client library is loaded here, while nothing is touched yet: a
    // station without it hears so at once, not at the first connection.
    if (const auto& library = publisher::system_client_library(); !library) {
      console::write_error_text(errors::reason_of(library.error()) + "\n");
      return kBadCommandLine;
    }
  }
  // A metrics file another running program writes is refused here too.
  if (options.metrics_file) {
    if (const auto refusal = metrics::metrics_file_refusal(*options.metrics_file)) {
      console::write_error_text(*refusal + "\n");
      return kBadCommandLine;
    }
  }
  return acquire(options, network);
}
