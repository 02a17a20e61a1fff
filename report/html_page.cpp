/*
 * Builds the report page in one string, from the head to the closing tags. Choosing a day needs no
 * script: a table row links to the id of the day's section, the :target rule shows that section,
 * and a generated style rule marks the row. The table, the sections and that rule must therefore
 * agree on the anchors and on which days have columns. Text taken from the log or its path goes
 * through append_escaped, while dates, times and counts are appended as they are.
 */
#include "report/html_page.hpp"

#include <vector>

#include "report/chart_svg.hpp"
#include "report/fitted_chart.hpp"
#include "report/html_text.hpp"

namespace report {
namespace {

// A day's chart is shown when the table's link to it is followed (the
// :target rule), the last day's while no link has been.
constexpr std::string_view kStyle =
    "body{font-family:sans-serif;margin:1.5em;color:#222}"
    "h1{font-size:1.5em}h2{font-size:1.2em;margin-top:1.5em}"
    "table{border-collapse:collapse}th,td{border:1px solid #bbb;padding:.2em .6em}"
    "td.n{text-align:right;font-variant-numeric:tabular-nums}th{background:#eee}"
    "td.riga{font-family:monospace;white-space:pre-wrap;word-break:break-all}"
    ".grafico{width:100%;max-width:1300px;height:auto;display:block}"
    ".sfondo{fill:#fafafa;stroke:#ccc}.griglia{stroke:#ddd}"
    ".asse-x{font-size:11px;text-anchor:middle;fill:#555}"
    ".asse-y{font-size:11px;text-anchor:end;fill:#555}"
    ".banda{stroke:#9cc3e6;stroke-width:1;stroke-linecap:butt;fill:none}"
    ".zero{stroke:#888;stroke-width:1}"
    "details.intero>summary{cursor:pointer;color:#1f4e79;margin:.3em 0}"
    "polyline.media{stroke:#1f4e79;stroke-width:1.2;fill:none}circle.media{fill:#1f4e79}"
    ".giorno{display:none}.giorno:target{display:block}"
    "#giorni:not(:has(.giorno:target)) .giorno:last-child{display:block}"
    ".nota{color:#555;font-size:.9em}";

// The letter in front keeps a section's id apart from its row's, and lets the id follow '#' in a
// CSS selector although a date may start with a digit.
std::string day_anchor(std::int32_t day) { return "g-" + date_text(day); }
std::string row_anchor(std::int32_t day) { return "t-" + date_text(day); }

// The table marks the day whose chart is shown: the one chosen (its
// section is the :target), or the last charted one while none is.
void append_chosen_day_rule(std::string& out, const LogSummary& summary) {
  // Ends as the last charted day in the order of days(). append_day_charts walks the same days
  // with the same filter, so this is also the section that .giorno:last-child shows while no link
  // has been followed.
  const DaySummary* last = nullptr;
  bool any = false;
  for (const auto& [day, d] : summary.days()) {
    if (!d.columns) continue;
    out += any ? "," : "";
    // With charted days A and B the selector list grows to "body:has(#g-A:target) #t-A
    // td,body:has(#g-B:target) #t-B td", and the fallback for B is added after the loop, before
    // one shared block of declarations.
    out += "body:has(#" + day_anchor(day) + ":target) #" + row_anchor(day) + " td";
    any = true;
    last = &d;
  }
  // Without a charted day the loop has written nothing, and going on would start the rule with a
  // comma.
  if (last == nullptr) return;
  out += ",body:not(:has(.giorno:target)) #" + row_anchor(last->day) +
         " td{background:#fff1b8;font-weight:bold}";
}

void append_cell(std::string& out, std::string_view text, bool numeric) {
  out += numeric ? "<td class=\"n\">" : "<td>";
  append_escaped(out, text);
  out += "</td>";
}

void append_daily_table(std::string& out, const LogSummary& summary) {
  out +=
      "<h2>Riepilogo giornaliero</h2><table id=\"tabella-giorni\"><thead><tr><th>Data</th>"
      "<th>Registrazioni</th><th>Media</th><th>Minimo</th><th>Massimo</th><th>Prima</th>"
      "<th>Ultima</th><th>Pausa più lunga</th></tr></thead><tbody>";
  for (const auto& [day, d] : summary.days()) {
    // Only a day with a chart has somewhere to link to.
    if (d.columns) {
      // The row's id is what the generated style rule selects, so it goes to the same days as the
      // link.
      out += "<tr id=\"" + row_anchor(day) + "\"><td><a href=\"#" + day_anchor(day) + "\">" +
             date_text(day) + "</a></td>";
    } else {
      out += "<tr><td>" + date_text(day) + "</td>";
    }
    append_cell(out, count_text(d.records), true);
    append_cell(out, italian_number(reading_text(d.mean())), true);
    append_cell(out, italian_number(reading_text(d.min)), true);
    append_cell(out, italian_number(reading_text(d.max)), true);
    append_cell(out, clock_text(d.first_second), true);
    append_cell(out, clock_text(d.last_second), true);
    // A dash rather than 00:00:00, which would mean that the day's records all fall in the same
    // second.
    append_cell(out, d.records > 1 ? clock_text(d.longest_gap) : "—", true);
    out += "</tr>";
  }
  out += "</tbody></table>";
  // all_days() also counts the days that days() no longer holds. With 400 days in all and 366
  // held, the note speaks of 34 earlier ones.
  if (summary.all_days() > summary.days().size()) {
    out += "<p class=\"nota\" id=\"giorni-precedenti\">La tabella elenca gli ultimi " +
           count_text(summary.days().size()) + " giorni per data; i " +
           count_text(summary.all_days() - summary.days().size()) + " giorni precedenti (" +
           count_text(summary.earlier_records()) +
           " registrazioni) sono solo nei totali e nel grafico di tutto il log.</p>";
  }
}

void append_charts(std::string& out, const LogSummary& summary) {
  out += "<h2>Andamento di tutto il log</h2><div id=\"grafico-log\">";
  // overview_chart needs at least one reading, which is why page_html calls this only when there
  // are days.
  append_chart_svg(out, overview_chart(summary.overview()), "Andamento di tutto il log");
  out +=
      "</div><p class=\"nota\">Banda chiara: minimo e massimo delle letture di ogni colonna; "
      "linea scura: la loro media. Una pausa di oltre un minuto tra due registrazioni "
      "interrompe la linea.</p>";
}

void append_day_charts(std::string& out, const LogSummary& summary) {
  out +=
      "<h2>Grafico del giorno</h2><p class=\"nota\">Scegliere una data nella tabella per "
      "vederne il grafico; senza scelta è mostrato l'ultimo giorno.</p>";
  // The difference covers both the days listed without a chart and those missing from the table,
  // hence the "or" in the note's last words.
  if (summary.all_days() > summary.charted_days()) {
    out += "<p class=\"nota\" id=\"giorni-senza-grafico\">Hanno un grafico proprio gli ultimi " +
           count_text(summary.charted_days()) + " giorni per data; gli altri " +
           count_text(summary.all_days() - summary.charted_days()) +
           " sono solo nella tabella o nel grafico di tutto il log.</p>";
  }
  out += "<div id=\"giorni\">";
  for (const auto& [day, d] : summary.days()) {
    if (!d.columns) continue;
    out += "<section class=\"giorno\" id=\"" + day_anchor(day) + "\"><h3>Giorno " + date_text(day) +
           "</h3>";
    const std::string label = "Letture del giorno " + date_text(day);
    // Records from 08:00:00 to 17:00:00 span 32400 s, under the limit of 64800 s, so such a day
    // gets two charts: its part of the day in view and the full day folded away. A day above the
    // limit gets the full one alone.
    if (covers_part_of_day(d)) {
      // The records' part of the day, drawn wide; the whole day one click away.
      out += "<p class=\"nota\">Dalle " + clock_text(d.first_second) + " alle " +
             clock_text(d.last_second) + "</p>";
      // The day has columns here, as day_part_chart requires: days without them were skipped at
      // the top of the loop.
      append_chart_svg(out, day_part_chart(d, summary.overview()), label, "parte");
      out += "<details class=\"intero\"><summary>Tutto il giorno</summary>";
      append_chart_svg(out, full_day_chart(day, *d.columns), label + ", tutto il giorno", "intero");
      out += "</details>";
    } else {
      // The full day has the class "intero" in both branches, so it can be found in the page
      // whether it is folded or not.
      append_chart_svg(out, full_day_chart(day, *d.columns), label, "intero");
    }
    out += "</section>";
  }
  out += "</div>";
}

std::string_view kind_text(LineKind kind) {
  // There is no default, so that a compiler that checks switches over enums can warn when a kind
  // is added. The last two kinds leave the switch and share the general text below it.
  switch (kind) {
    case LineKind::cut:
      return "riga interrotta (manca la fine riga)";
    case LineKind::too_wide:
      return "lettura fuori campo (asterischi)";
    case LineKind::empty:
      return "riga vuota";
    case LineKind::record:
    case LineKind::unrecognized:
      break;
  }
  return "formato non riconosciuto";
}

void append_other_lines(std::string& out, const LogSummary& summary) {
  out +=
      "<h2>Righe non riconosciute</h2><p id=\"righe-non-riconosciute\">Righe non "
      "riconosciute: " +
      count_text(summary.other_lines());
  // The summary may list fewer lines than it counts; the note appears only then.
  if (summary.other_lines() > summary.listed_other_lines().size())
    out += " (sono elencate le prime " + std::to_string(summary.listed_other_lines().size()) + ")";
  out += "</p>";
  // The total above is written even when it is zero, but a table without rows is not.
  if (summary.listed_other_lines().empty()) return;
  out +=
      "<table id=\"tabella-righe\"><thead><tr><th>Riga</th><th>Motivo</th><th>Contenuto</th>"
      "</tr></thead><tbody>";
  for (const OtherLine& line : summary.listed_other_lines()) {
    out += "<tr>";
    append_cell(out, std::to_string(line.number), true);
    append_cell(out, kind_text(line.kind), false);
    out += "<td class=\"riga\">";
    // The line's bytes may be anything, so they are escaped here; the cell is written by hand
    // because append_cell has no way to set the "riga" class.
    append_escaped(out, line.text);
    if (line.shortened) out += "…";
    out += "</td></tr>";
  }
  out += "</tbody></table>";
}

std::string stamp_text(const Record& record) {
  return date_text(record.day) + ' ' + clock_text(record.second);
}

// Goes through the day number so that the date takes the same form as the log's dates. The time
// becomes a second of the day for clock_text: 14:05:09 is (14 * 60 + 5) * 60 + 9 = 50709.
std::string made_text(const values::CivilTime& made) {
  CivilDate date;
  date.year = made.year;
  date.month = made.month;
  date.day = made.day;
  return date_text(day_number(date)) + " alle " +
         clock_text((made.hour * 60 + made.minute) * 60 + made.second);
}

void append_origin(std::string& out, const LogSummary& summary, const PageFacts& facts) {
  out += "<p id=\"origine\">Log: <span id=\"log-percorso\">";
  append_escaped(out, facts.log_path);
  out += "</span> — <span id=\"log-dimensione\">" + count_text(facts.log_size) + " byte</span>";
  // A log without records has no first or last one to show, so the sentence ends after the size.
  if (summary.records() > 0) {
    out += " — prima registrazione <span id=\"log-prima\">" + stamp_text(summary.first_record()) +
           "</span>, ultima <span id=\"log-ultima\">" + stamp_text(summary.last_record()) +
           "</span>";
  }
  out +=
      "</p><p id=\"creazione\" class=\"nota\">Rapporto creato il " + made_text(facts.made) + "</p>";
}

}  // namespace

std::string page_html(const LogSummary& summary, const PageFacts& facts) {
  // Both separators count, so a path in Windows or POSIX form gives its last part; a path with
  // neither is used whole. The view points into facts.log_path, which outlives it.
  const std::size_t name_start = facts.log_path.find_last_of("/\\");
  const std::string_view log_name =
      std::string_view(facts.log_path).substr(name_start == std::string::npos ? 0 : name_start + 1);
  std::string out;
  out += "<!DOCTYPE html><html lang=\"it\"><head><meta charset=\"utf-8\"><title>Rapporto di ";
  append_escaped(out, log_name);
  out += "</title><style>";
  out += kStyle;
  // Must be written inside the style element, before the body. It needs no escaping, since it
  // consists of fixed text and anchors made from dates.
  append_chosen_day_rule(out, summary);
  out += "</style></head><body><h1>Rapporto di ";
  append_escaped(out, log_name);
  out += "</h1>";
  append_origin(out, summary, facts);
  out += "<p id=\"totali\">Registrazioni: " + count_text(summary.records()) +
         " — Giorni: " + count_text(summary.all_days()) +
         " — Righe non riconosciute: " + count_text(summary.other_lines()) + "</p>";
  // Without days there is nothing to chart or tabulate. The unrecognized lines are still reported
  // below, so a log made of nothing else explains itself.
  if (summary.days().empty()) {
    out += "<p>Nessuna registrazione nel log.</p>";
  } else {
    append_charts(out, summary);
    append_daily_table(out, summary);
    append_day_charts(out, summary);
  }
  append_other_lines(out, summary);
  out += "</body></html>\n";
  return out;
}

}  // namespace report
