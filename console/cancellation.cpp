/*
 * Writes the report of the current call levels, then requests the end.
 */
#include "console/cancellation.hpp"

#include "console/console.hpp"
#include "console/end_sequence.hpp"

namespace console {

void cancellation() {
  the_console().error_output(cancellation_report(call_levels()));
  request_end();
}

}  // namespace console
