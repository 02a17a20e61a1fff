/*
 * Puts the report out as error output, then requests the end.
 */
#include "console/lifetime/cancellation.hpp"

namespace console {

void cancellation(Console& console, const CallLevels& levels, EndRequest& end) {
  console.error_output(cancellation_report(levels));
  end.request();
}

}  // namespace console
