#pragma once
// A database file whose long runs of writes reach the disk a step at a time. A checkpoint
// copies the log into the database file and syncs the file once, at its end: after a
// first pull's index builds beside a long read, that was hundreds of megabytes left in the
// system's cache and then sent to the disk at once, and a user's commit that synced the
// log meanwhile waited behind it (52 ms). A connection opened over this layer lets a copy
// write up to kPacedStartBytes unsynced, as SQLite does (the routine copies beside a job's
// commits are that size, and a burst of them never held a user's sync), and past that syncs
// the file after every kPacedStepBytes, so such a sync waits for a step at most. Each sync
// also flushes the disk's cache (about 5 ms here): every copy synced every megabyte made a
// first pull's fill half again as long. The log's file and the rest are written as SQLite
// writes them.
#include <QtGlobal>

namespace qirvane::sqlite {

inline constexpr qint64 kPacedStartBytes = 32 * 1024 * 1024;
inline constexpr qint64 kPacedStepBytes = 8 * 1024 * 1024;

// The name of the layer's VFS, registered (over the process's default VFS at that
// moment) on the first call.
const char* pacedVfsName();

// The syncs the layer made between SQLite's own, since the process started.
qint64 pacedFileSyncs();

}  // namespace qirvane::sqlite
