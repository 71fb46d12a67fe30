#pragma once
#include <QString>

namespace qirvane {

// Plain log lines with a subsystem prefix, e.g. logLine("[sync] ", "pushed 3 rows"). They
// go out as Qt info messages, so they reach the console (or the debugger's output), or
// whatever message handler is installed.
void logLine(const char* prefix, const QString& message);

}  // namespace qirvane
