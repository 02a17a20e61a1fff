#include "Crea_log_PM10/program_flow.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Crea_log_PM10/line_reader.hpp"
#include "Crea_log_PM10/log_file.hpp"
#include "Crea_log_PM10/port_notices.hpp"
#include "Crea_log_PM10/record.hpp"
#include "console/answers/answers.hpp"
#include "console/keyboard/keyboard.hpp"
#include "console/keyboard/keys.hpp"
#include "console/lifetime/call_levels.hpp"
#include "console/lifetime/end_sequence.hpp"
#include "console/screen/console.hpp"
#include "serial/port_table.hpp"
#include "values/clock.hpp"
#include "values/date_style.hpp"
#include "values/number.hpp"
#include "values/pause.hpp"

namespace logger {
namespace {

constexpr std::string_view kModule = "Crea_log_PM10";
constexpr std::int64_t kWindowSize = 1;
constexpr std::int64_t kPauseMs = 10;
constexpr std::string_view kEchoSuffix = "        ..... <ESC> Per uscire";
constexpr std::int32_t kBaud = 9600;
constexpr std::string_view kParity = "N";
constexpr std::int32_t kDataBits = 8;
constexpr std::int32_t kStopBits = 1;

// Reads the keys that wait: true when one of them is Esc. Every other key is
// dropped, as the acquisition has no use for it.
bool esc_among_waiting_keys() {
  console::keyboard_poll_all();
  // The poll has taken in every waiting event, so the queue holds all there
  // is: reading it needs no further look at the console.
  console::TypeAheadQueue& queue = console::keyboard().queue();
  while (const std::optional<console::InputEvent> entry = queue.pop()) {
    if (entry->is_key() && entry->key == console::keys::escape) return true;
  }
  return false;
}

// What the line reader asks of the flow while it waits for bytes: a look at
// the keyboard, so that Esc and the interruption keys act within about a
// second even when no line arrives. The reader asks before every byte; a
// look costs a few system calls, which for the bytes of a streaming line
// would be much of a record's work. So the keyboard is looked at when a
// quarter of a second has passed since the last look; a receive that waited
// out its limit always leads to a look, and so does every record.
class FlowReaderEvents final : public ReaderEvents {
 public:
  FlowReaderEvents(console::Console& screen, values::Clock& clock)
      : screen_(screen), clock_(clock), last_look_(clock.milliseconds()) {}
  bool should_stop() override {
    if (console::end_requested()) return true;
    const std::uint32_t now = clock_.milliseconds();
    if (now - last_look_ < kKeyLookPeriodMs) return false;  // wraps like the clock
    last_look_ = now;
    return esc_among_waiting_keys();
  }
  void notice(std::string_view line) override { screen_.line_output(line); }
  void statement(int number) override { console::call_levels().set_statement(number); }

 private:
  static constexpr std::uint32_t kKeyLookPeriodMs = 250;
  console::Console& screen_;
  values::Clock& clock_;
  std::uint32_t last_look_;
};

// Once the end is requested nothing more of the flow runs.
void end_if_requested() {
  if (console::end_requested()) console::end_sequence(0);
}

class Flow {
 public:
  Flow() : screen_(console::the_console()), levels_(console::call_levels()) {}

  [[noreturn]] void run() {
    console::ScopedCallLevel main_level(levels_, "MAIN", kModule);
    banner();
    const values::Answer port_answer = ask(21, "Inserire il numero della porta seriale: ");
    const values::Answer choice =
        ask(22, "Inserire 0 per accodare al vecchio Log, 1 per crearne uno nuovo: ");
    at(24);
    LogFile log(system_log_storage(), [this](std::string_view line) { screen_.line_output(line); });
    log.prepare(choice);
    const std::int32_t port = serial::port_number_from(port_answer);
    set_up_port(port);
    acquire(port, log);
    serial::ports().close(port);
    console::end_sequence(0);
  }

 private:
  void at(int statement) {
    levels_.set_statement(statement);
    end_if_requested();
  }

  void banner() {
    at(9);
    screen_.clear_screen();
    screen_.set_cursor(0, 0);
    at(11);
    screen_.line_output("Acquisizione da seriale 9600,N,8,1 1800 dati positivi o negativi");
    at(12);
    screen_.line_output("  ");
    at(13);
    screen_.line_output("Visualizza il dato e accoda il dato sul file air-voltage.log");
    at(14);
    screen_.line_output("  ");
    at(17);
    style_.set_date_pattern("yyyy-mm-dd");
    at(18);
    style_.set_century(true);
  }

  values::Answer ask(int statement, std::string_view prompt) {
    at(statement);
    const values::Answer answer = console::question(prompt);
    end_if_requested();
    return answer;
  }

  // Open, init and flush; the operator hears of a port that is not usable,
  // and the line reader keeps trying it.
  void set_up_port(std::int32_t port) {
    serial::PortTable& ports = serial::ports();
    at(29);
    const bool opened = ports.open(port);
    at(30);
    const bool initialised = ports.init(port, kBaud, kParity, kDataBits, kStopBits);
    at(31);
    ports.flush(port);
    if (!opened || !initialised) {
      screen_.line_output(port_unavailable_notice(port));
      reader_setup_.unavailable_notice_shown = true;
    }
  }

  void acquire(std::int32_t port, LogFile& log) {
    values::Clock& clock = values::system_clock();
    FlowReaderEvents events(screen_, clock);
    for (;;) {
      at(33);
      values::Number window_sum = values::Number::of_whole(0);
      for (std::int64_t line = 0; line < kWindowSize; ++line) {
        at(34);
        at(35);
        std::optional<values::Number> value;
        {
          console::ScopedCallLevel reader_level(levels_, "LEGGEDASERIALE", kModule);
          value = LEGGEDASERIALE(serial::ports(), clock, port, reader_setup_, events);
        }
        end_if_requested();
        // Esc while a line was awaited: the partial line makes no record.
        if (!value) return;
        at(36);
        window_sum = values::add(window_sum, *value);
        at(37);
        values::pause(kPauseMs, clock, values::system_milliseconds(), console::end_requested);
      }
      at(40);
      const double reading = values::divide(window_sum, kWindowSize);
      at(58);
      const std::string record = record_text(style_, clock, reading);
      at(59);
      screen_.line_output(record + std::string(kEchoSuffix));
      at(60);
      log.append(record);
      end_if_requested();
      if (esc_among_waiting_keys()) return;
      end_if_requested();
    }
  }

  console::Console& screen_;
  console::CallLevels& levels_;
  values::DateStyle style_;
  ReaderSetup reader_setup_{
      serial::LineSettings{kBaud, std::string(kParity), kDataBits, kStopBits}};
};

}  // namespace

void MAIN() { Flow().run(); }

}  // namespace logger
