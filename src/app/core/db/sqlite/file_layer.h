#pragma once
// A layer over the process's default VFS for the connections that ask for it
// (sqlite::OpenOptions): the database file's long runs of writes reach the disk a step at
// a time, and the part of the file its memory map holds in the process stays bounded.
//
// Paced writes. A checkpoint copies the log into the database file and syncs the file
// once, at its end: after a first pull's index builds beside a long read, that was
// hundreds of megabytes left in the system's cache and then sent to the disk at once, and
// a user's commit that synced the log meanwhile waited behind it (52 ms). Over the layer a
// copy writes up to kPacedStartBytes unsynced, as SQLite does (the routine copies beside a
// job's commits are that size, and a burst of them never held a user's sync), and past
// that the file is synced after every kPacedStepBytes, so such a sync waits for a step at
// most. Each sync also flushes the disk's cache (about 5 ms here): every copy synced every
// megabyte made a first pull's fill half again as long. The log's file and the rest are
// written as SQLite writes them.
//
// A bounded map. Every page of the file a connection reads through its map stays in the
// process until the map goes: a first pull's fill of the kept sums reads most of the file
// in one job, and held 171 MB of a 460 MB file at once. Over the layer, once the pages the
// connection fetched since the last let-go may hold the bound (counted in the kernel's
// fault-around steps of 64 KB, each of which a first touch may map whole), the map's pages
// are let go of: the kernel drops them from the process, they stay in the system's cache,
// and a page read again is mapped again from there. The map's place is checked against the
// process's own list of mappings first, so nothing but the file's map is ever let go of
// (Linux only; elsewhere the map is left as it is).
#include <QtGlobal>

namespace qirvane::sqlite {

inline constexpr qint64 kPacedStartBytes = 32 * 1024 * 1024;
inline constexpr qint64 kPacedStepBytes = 8 * 1024 * 1024;

// What the long jobs' connections keep of their map at most.
inline constexpr qint64 kMapResidentBytes = 32 * 1024 * 1024;

// The name of the layer's VFS that paces the writes and/or bounds the map by
// mapResidentBytes (0: no bound), registered (over the process's default VFS at that
// moment) on the first call with those settings; nullptr when neither is asked for.
const char* fileLayerVfs(bool pacedWrites, qint64 mapResidentBytes);

// The syncs the layer made between SQLite's own, since the process started.
qint64 pacedFileSyncs();

// The times the layer let go of a map's pages, since the process started.
qint64 mapLetGos();

}  // namespace qirvane::sqlite
