#include "core/db/sqlite/paced_file.h"

#include <sqlite3.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace qirvane::sqlite {

namespace {

// The layer keeps its count after the file of the VFS beneath it, so the file SQLite
// hands to a method is that VFS's own file and every method but the writes and syncs is
// that VFS's, called as it is.
struct Step {
  const sqlite3_io_methods* below;
  qint64 unsynced;  // since SQLite's own last sync
  qint64 sinceStep;  // since the layer's last sync
};

struct Layer {
  sqlite3_vfs* below = nullptr;
  int stepAt = 0;  // where Step starts in a file
  sqlite3_vfs vfs{};
  std::mutex m;
  // The layer's methods for each of the methods beneath it that a file was opened with.
  std::map<const sqlite3_io_methods*, std::unique_ptr<sqlite3_io_methods>> methods;
  std::atomic<qint64> syncs{0};
};

Layer& layer();

Step& stepOf(sqlite3_file* f) { return *reinterpret_cast<Step*>(reinterpret_cast<char*>(f) + layer().stepAt); }

int pacedWrite(sqlite3_file* f, const void* data, int n, sqlite3_int64 at) {
  Step& s = stepOf(f);
  const int rc = s.below->xWrite(f, data, n, at);
  if (rc != SQLITE_OK) return rc;
  s.unsynced += n;
  s.sinceStep += n;
  if (s.unsynced < kPacedStartBytes || s.sinceStep < kPacedStepBytes) return SQLITE_OK;
  s.sinceStep = 0;
  ++layer().syncs;
  // A sync that fails fails the write: the copy stops with the error.
  return s.below->xSync(f, SQLITE_SYNC_NORMAL | SQLITE_SYNC_DATAONLY);
}

int pacedSync(sqlite3_file* f, int flags) {
  Step& s = stepOf(f);
  s.unsynced = s.sinceStep = 0;
  return s.below->xSync(f, flags);
}

const sqlite3_io_methods* pacedMethods(const sqlite3_io_methods* below) {
  Layer& l = layer();
  const std::lock_guard<std::mutex> lock(l.m);
  auto& mine = l.methods[below];
  if (!mine) {
    mine = std::make_unique<sqlite3_io_methods>(*below);
    mine->xWrite = &pacedWrite;
    mine->xSync = &pacedSync;
  }
  return mine.get();
}

int pacedOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  Layer& l = layer();
  const int rc = l.below->xOpen(l.below, name, f, flags, outFlags);
  if (rc != SQLITE_OK || !f->pMethods || !(flags & SQLITE_OPEN_MAIN_DB)) return rc;
  stepOf(f) = Step{f->pMethods, 0, 0};
  f->pMethods = pacedMethods(f->pMethods);
  return rc;
}

Layer& layer() {
  static Layer* made = [] {
    auto* l = new Layer();
    l->below = sqlite3_vfs_find(nullptr);
    l->stepAt = (l->below->szOsFile + int(alignof(Step)) - 1) / int(alignof(Step)) * int(alignof(Step));
    l->vfs = *l->below;
    l->vfs.pNext = nullptr;
    l->vfs.zName = "qirvane-paced";
    l->vfs.szOsFile = l->stepAt + int(sizeof(Step));
    l->vfs.xOpen = &pacedOpen;
    sqlite3_vfs_register(&l->vfs, 0);
    return l;
  }();
  return *made;
}

}  // namespace

const char* pacedVfsName() { return layer().vfs.zName; }

qint64 pacedFileSyncs() { return layer().syncs.load(); }

}  // namespace qirvane::sqlite
