#pragma once
// The program's timed waits end when they are due, not up to the system's
// default slack later: the pause after every line is a timed wait, and on
// Linux its default 50 us of slack are a good part of the time from a line
// to its record. The waits are few (a handful a second), so the wake-ups
// the slack would merge do not matter.

namespace logger {

// For the calling thread and the threads it starts; nothing where the
// system has no such setting.
void end_timed_waits_when_due();

}  // namespace logger
