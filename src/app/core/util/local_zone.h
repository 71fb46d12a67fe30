#pragma once

namespace qirvane {

// While TZ is unset, the C library looks at /etc/localtime again (a stat call) on
// every conversion to local time: a screen that shows 50,000 row times makes 50,000 of
// them. Naming that same file in TZ makes it read the file once. Called at the start of
// the program, before any thread: the zone is the system's as before; a change of the
// system's zone while the program runs is seen at its next start. Does nothing when TZ
// is set (empty included) or there is no /etc/localtime.
void readLocalZoneOnce();

}  // namespace qirvane
