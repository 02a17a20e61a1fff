/*
 * Folds one record into its day's running figures, and into the day's chart column when it has
 * one. The count is raised after the comparisons, so that the first record sets every extreme.
 */
#include "report/day_summary.hpp"

namespace report {

void DaySummary::add(std::int32_t second_of_day, double reading, bool after_gap) {
  if (records == 0 || reading < min) min = reading;
  if (records == 0 || reading > max) max = reading;
  if (records == 0 || second_of_day < first_second) first_second = second_of_day;
  if (records == 0 || second_of_day > last_second) last_second = second_of_day;
  // A record earlier than the one before gives a negative difference and leaves the gap alone.
  if (previous_second >= 0 && second_of_day - previous_second > longest_gap)
    longest_gap = second_of_day - previous_second;
  previous_second = second_of_day;
  sum += reading;
  ++records;

  if (!columns) return;
  ChartColumn& column = (*columns)[column_of_second(second_of_day)];
  if (after_gap) column.after_gap = true;
  column.add(reading);
}

}  // namespace report
