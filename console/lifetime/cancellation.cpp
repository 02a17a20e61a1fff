#include "console/lifetime/cancellation.hpp"

#include "console/lifetime/end_sequence.hpp"
#include "console/screen/console.hpp"

namespace console {

void cancellation() {
  the_console().error_output(cancellation_report(call_levels()));
  request_end();
}

}  // namespace console
