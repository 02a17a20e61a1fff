#include "flow/program_flow.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/answers/answers.hpp"
#include "console/keyboard/keys.hpp"
#include "console/lifetime/cancellation.hpp"
#include "display/screen_display.hpp"
#include "display/station_title.hpp"
#include "flow/housekeeping.hpp"
#include "flow/line_reader.hpp"
#include "flow/port_notices.hpp"
#include "flow/statements.hpp"
#include "serial/port_list.hpp"
#include "serial/wait_source.hpp"
#include "values/date_style.hpp"
#include "values/log_line_format.hpp"
#include "values/number.hpp"

namespace logger {
namespace {

constexpr std::string_view kModule = "Crea_log_PM10";
constexpr std::int64_t kWindowSize = 1;
// The pause after every line: it bounds the rate at 50 records a second.
constexpr std::int64_t kPauseAfterLineMs = 20;
constexpr std::int32_t kBaud = 9600;
constexpr std::string_view kParity = "N";
constexpr std::int32_t kDataBits = 8;
constexpr std::int32_t kStopBits = 1;
// The most records made once the end is asked: the lines of a full input
// buffer of the port (two bytes at least each), so that an instrument that
// never pauses cannot hold the end off.
constexpr std::size_t kRecordsAtEndBound = 4096;

// The lines that parts on threads of their own (the network publisher, the
// metrics writer) left in the station's state, shown on the flow's thread.
void show_station_notices(station::StationState& station, Display& display) {
  if (!station.notices_waiting()) return;
  for (const std::string& line : station.take_notices()) display.notice(line);
}

// Reads the keys that wait: true when one of them is Esc. Every other key is
// dropped, as the acquisition has no use for it. An interruption key runs
// the cancellation.
bool esc_among_waiting_keys(console::Dialogue& dialogue) {
  if (console::keys::is_interruption(dialogue.keyboard.poll_all())) {
    console::cancellation(dialogue.console, dialogue.levels, dialogue.end);
    return false;
  }
  // The poll has taken in every waiting event, so the queue holds all there
  // is: reading it needs no further look at the console.
  console::TypeAheadQueue& queue = dialogue.keyboard.queue();
  while (const std::optional<console::InputEvent> entry = queue.pop()) {
    if (entry->is_key() && entry->key == console::keys::escape) return true;
  }
  return false;
}

// Esc ends the acquisition, unless records are still waiting to be written
// to the log: then the first Esc only says so, acquisition and retries go
// on, and a second Esc ends. Once the log has taken every record, the next
// outage warns again.
class EscGate {
 public:
  bool lets_end(LogFile& log, Display& display) {
    if (log.kept() == 0 || warned_) return true;
    warned_ = true;
    display.notice(unwritten_records_notice(log.kept(), log.shown_name()));
    return false;
  }
  void log_written(const LogFile& log) {
    if (log.kept() == 0) warned_ = false;
  }

 private:
  bool warned_ = false;
};

// Reads the keys that wait: true when Esc asks to end (see EscGate).
bool esc_ends(console::Dialogue& dialogue, Display& display, LogFile& log, EscGate& gate) {
  return esc_among_waiting_keys(dialogue) && gate.lets_end(log, display);
}

// What the line reader asks of the flow while it waits for bytes. Every
// wait of the acquisition (the receive, the pause after a line, the pauses
// while the port is away) watches the keys (the wait source): a key is read,
// and stamped, when it arrives, and Esc or an interruption key ends the wait
// at once. Each line has at least the pause's wait, so keys also act between
// the lines of a backlog read in one go. The chores beside the port
// (housekeeping.hpp) are deadlines of the same waits.
class FlowReaderEvents final : public ReaderEvents, public serial::WaitSource {
 public:
  FlowReaderEvents(FlowParts& parts, Display& display, EscGate& gate,
                   station::StationState& station, TitleKeeper& title)
      : dialogue_(parts.dialogue),
        display_(display),
        wait_for_keys_(parts.wait_for_keys),
        log_(parts.log),
        gate_(gate),
        chores_(parts.clock, parts.log, station, display, title,
                [this] { gate_.log_written(log_); }),
        station_(station) {}
  // Keys an earlier look took in and left queued (typed during a
  // question) are read here: no wait would see them.
  bool should_stop() override {
    if (!ended() && !dialogue_.keyboard.queue().empty()) return look();
    return ended();
  }
  void notice(std::string_view line) override { display_.notice(line); }
  void statement(int number) override { dialogue_.levels.set_statement(number); }
  void port_state(bool up) override { station_.set_port_up(up); }
  serial::WaitSource* wait_source() override { return this; }
  std::optional<std::vector<serial::PresentPort>> ports_present_now() override {
    return serial::plugged_ports();  // opens nothing: other ports may be in use
  }
  // While the port is away the keys still act at once.
  void pause(values::Clock&, std::uint32_t ms) override {
    (void)wait_for_keys_(*this, ms);  // a key that ends the acquisition ends it
  }
  // The pause after a line, on the same wait: the port is not read before
  // it is over, while a key is taken in when it comes and Esc, an
  // interruption key or a signal end it at once.
  void pause_after_line() { (void)wait_for_keys_(*this, kPauseAfterLineMs); }

  // The wait source: the console's input.
  std::intptr_t handle() override { return dialogue_.keyboard.wait_handle(); }
  std::intptr_t wake_handle() override { return dialogue_.keyboard.wake_handle(); }
  bool stop_requested() override {
    // Ctrl+Break raised while no wait ran would not wake the next one.
    if (console::keys::is_interruption(dialogue_.keyboard.take_break())) {
      console::cancellation(dialogue_.console, dialogue_.levels, dialogue_.end);
    }
    return ended();
  }
  // The nearer of a held key's completion and the next chore.
  std::optional<std::uint32_t> due_in_ms() override {
    const std::optional<std::uint32_t> key = dialogue_.keyboard.due_in_ms();
    const std::optional<std::uint32_t> chore = chores_.due_in_ms();
    if (key && chore) return std::min(*key, *chore);
    return key ? key : chore;
  }
  bool take() override {
    chores_.run_due();
    return look();
  }
  // Bytes came: a line may be ending, and the record it makes is shown
  // right after the pause. A title due now waits for that record's write.
  void port_ready() override { line_coming_ = true; }
  void waited() override {
    chores_.run_due(std::exchange(line_coming_, false));
    // A terminal that could not take the screen (stalled) catches up here
    // once it drains, even while nothing new is shown.
    dialogue_.console.show();
  }

  // Esc, an interruption key or an outside end asked the acquisition to end.
  bool ended() const { return esc_ended_ || dialogue_.end.requested(); }

 private:
  bool look() {
    if (esc_ends(dialogue_, display_, log_, gate_)) esc_ended_ = true;
    return ended();
  }

  console::Dialogue& dialogue_;
  Display& display_;
  const std::function<bool(serial::WaitSource&, std::int64_t)>& wait_for_keys_;
  bool esc_ended_ = false;
  bool line_coming_ = false;
  LogFile& log_;
  EscGate& gate_;
  Housekeeping chores_;
  station::StationState& station_;
};

// Titles due in the pause before a record wait for the record's line and
// go out in the same write to the terminal; let go when the record is shown
// (or the acquisition ends first).
class TitleJoinsRecord {
 public:
  explicit TitleJoinsRecord(Display& display) : display_(display) {
    display_.join_title_to_next_record(true);
  }
  ~TitleJoinsRecord() { display_.join_title_to_next_record(false); }
  TitleJoinsRecord(const TitleJoinsRecord&) = delete;
  TitleJoinsRecord& operator=(const TitleJoinsRecord&) = delete;

 private:
  Display& display_;
};

class Flow {
 public:
  explicit Flow(FlowParts& parts)
      : parts_(parts),
        screen_display_(parts.dialogue.console),
        display_(parts.display != nullptr ? *parts.display : screen_display_),
        levels_(parts.dialogue.levels),
        end_(parts.dialogue.end),
        station_(parts.station != nullptr ? *parts.station : own_station_) {}

  int run() {
    console::ScopedCallLevel main_level(levels_, "MAIN", kModule);
    banner();
    if (parts_.start_notice) display_.notice(*parts_.start_notice);
    const values::Answer port_answer =
        ask(statement::ask_port, "Inserire il numero della porta seriale: ", parts_.given.port);
    const values::Answer choice =
        ask(statement::ask_log_choice,
            "Inserire 0 per accodare al vecchio Log, 1 per crearne uno nuovo: ",
            parts_.given.log_choice);
    at(statement::prepare_log);
    parts_.log.prepare(choice);
    station_.set_log(parts_.log.writable(), parts_.log.kept());
    const std::int32_t port = serial::port_number_from(port_answer);
    station_.set_port("COM" + std::to_string(port), parts_.ports.device_name(port));
    set_up_port(port);
    acquire(port);
    parts_.ports.close(port);
    return 0;
  }

 private:
  // Once the end is requested nothing more of the flow runs.
  void end_if_requested() {
    if (end_.requested()) throw console::ProgramEnd{0};
  }

  void at(int number) {
    levels_.set_statement(number);
    end_if_requested();
  }

  void banner() {
    at(statement::clear_screen);
    display_.clear();
    at(statement::banner_title);
    display_.screen_line("Acquisizione da seriale 9600,N,8,1 1800 dati positivi o negativi");
    at(statement::banner_gap);
    display_.screen_line("  ");
    at(statement::banner_log);
    display_.screen_line("Visualizza il dato e accoda il dato sul file air-voltage.log");
    at(statement::banner_end);
    display_.screen_line("  ");
    at(statement::date_pattern);
    style_.set_date_pattern("yyyy-mm-dd");
    at(statement::date_century);
    style_.set_century(true);
  }

  values::Answer ask(int number, std::string_view prompt, std::optional<std::int32_t> given) {
    at(number);
    if (given) {
      // As if typed: the prompt, then the answer echoed after it.
      display_.screen_line(prompt);
      display_.screen_text(std::to_string(*given));
      return values::Number::of_whole(*given);
    }
    const values::Answer answer = console::question(parts_.dialogue, prompt);
    end_if_requested();
    return answer;
  }

  // Open, init and flush; the operator hears of a port that is not usable,
  // and the line reader keeps trying it.
  void set_up_port(std::int32_t port) {
    serial::PortTable& ports = parts_.ports;
    reader_setup_.device = parts_.given.port_device;
    at(statement::open_port);
    const bool opened = ports.open(port);
    // The first failure says why: what follows it fails for want of a port.
    errors::SystemError why = port_failure(ports.entry(port), reader_setup_.device);
    at(statement::init_port);
    const bool initialised = ports.init(port, kBaud, kParity, kDataBits, kStopBits);
    if (opened) why = port_failure(ports.entry(port), reader_setup_.device);
    at(statement::flush_port);
    ports.flush(port);
    station_.set_port_up(opened && initialised);
    if (!opened || !initialised) {
      display_.notice(port_unavailable_notice(port, why));
      reader_setup_.unavailable_notice_shown = true;
    }
  }

  // Once the end is asked (Esc, an interruption key, a signal, a closed
  // window) the lines the port already holds are still read, at once, and
  // become records with the time they are read, before the flow leaves for
  // the end sequence: a line the instrument sent whole just before the end
  // is not lost with it. So the statements here are only marked, and the
  // reader's stop says when to leave.
  void acquire(std::int32_t port) {
    values::Clock& clock = parts_.clock;
    FlowReaderEvents events(parts_, display_, esc_gate_, station_, title_);
    for (std::size_t records_at_end = 0; records_at_end < kRecordsAtEndBound;) {
      levels_.set_statement(statement::window_start);
      values::Number window_sum = values::Number::of_whole(0);
      std::optional<TitleJoinsRecord> title_joins_record;
      for (std::int64_t line = 0; line < kWindowSize; ++line) {
        levels_.set_statement(statement::read_line);
        std::optional<values::Number> value;
        {
          console::ScopedCallLevel reader_level(levels_, "LEGGEDASERIALE", kModule);
          value = LEGGEDASERIALE(parts_.ports, clock, port, reader_setup_, events);
        }
        // Stopped with no whole line left: the partial one makes no record.
        if (!value) {
          end_if_requested();
          return;
        }
        levels_.set_statement(statement::add_to_window);
        window_sum = values::add(window_sum, *value);
        levels_.set_statement(statement::pause_after_line);
        if (line + 1 == kWindowSize) title_joins_record.emplace(display_);
        if (!events.ended()) events.pause_after_line();
      }
      levels_.set_statement(statement::divide_window);
      const double reading = values::divide(window_sum, kWindowSize);
      levels_.set_statement(statement::make_record);
      const values::CivilTime now = clock.local_now();  // one reading for record and state
      values::log_line::make_record_text(record_, style_, now, reading);
      levels_.set_statement(statement::show_record);
      display_.record(record_);
      title_joins_record.reset();
      levels_.set_statement(statement::append_record);
      parts_.log.append(record_);
      esc_gate_.log_written(parts_.log);
      station_.record_made(station::unix_seconds_now(), now);
      station_.set_log(parts_.log.writable(), parts_.log.kept());
      show_station_notices(station_, display_);
      // The title follows at the next wait's end (housekeeping): in the
      // next record's pause when lines keep coming, so that it goes out in
      // that record's write.
      if (events.ended()) ++records_at_end;
    }
    end_if_requested();
  }

  FlowParts& parts_;
  ScreenDisplay screen_display_;  // the display when main gives none
  Display& display_;
  console::CallLevels& levels_;
  console::EndRequest& end_;
  values::DateStyle style_;
  std::string record_;  // the record being made, its buffer kept for the next one
  EscGate esc_gate_;
  station::StationState own_station_;
  station::StationState& station_;
  TitleKeeper title_{station_, display_};
  ReaderSetup reader_setup_{
      serial::LineSettings{kBaud, std::string(kParity), kDataBits, kStopBits}};
};

}  // namespace

int MAIN(FlowParts& parts) { return Flow(parts).run(); }

}  // namespace logger
