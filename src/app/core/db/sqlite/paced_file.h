#pragma once
// A database file whose writes reach the disk a step at a time. A checkpoint copies the
// log into the database file and syncs the file once, at its end: after a first pull's
// index builds beside a long read, that was hundreds of megabytes left in the system's
// cache and then sent to the disk at once, and a user's commit that synced the log
// meanwhile waited behind it (52 ms). A connection opened over this layer syncs its
// database file after every step of writes instead, so such a sync waits for a step at
// most. The log's file and the rest are written as SQLite writes them.
#include <QtGlobal>

namespace qirvane::sqlite {

// The bytes of database-file writes after which the file is synced.
inline constexpr qint64 kPacedStepBytes = 1024 * 1024;

// The name of the layer's VFS, registered (over the process's default VFS at that
// moment) on the first call.
const char* pacedVfsName();

// The syncs the layer made between SQLite's own, since the process started.
qint64 pacedFileSyncs();

}  // namespace qirvane::sqlite
