#pragma once
#include <QString>
#include <functional>

namespace qirvane {

// Plain console lines with a subsystem prefix, e.g. logLine("[sync] ", "pushed 3 rows").
void logLine(const char* prefix, const QString& message);

// Tests may capture the lines; pass an empty function to restore the console.
void setLogSink(std::function<void(const QString& line)> sink);

}  // namespace qirvane
