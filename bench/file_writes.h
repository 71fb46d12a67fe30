#pragma once
// What SQLite writes, by file: a VFS over the default one, installed as the default for
// the whole process, counts the bytes of every xWrite (and each xSync) of the files whose
// name ends with a suffix given at install ("new.sqlite" counts its log "-wal" apart).
// The process's write() total (/proc/self/io wchar) also counts its sockets, and its
// write_bytes what reached the storage: neither says which file wrote what.
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "core/db/sqlite/sqlite.h"

namespace qirvane::benchutil {

// Where a thread's own calls spent their time (a thread that asks for it: the UI's), to
// tell a slow write's syncs and reads apart from its statement's own work.
struct FileTimeSpent {
  long long syncNs = 0, readNs = 0, writeNs = 0, lockNs = 0;
  int syncs = 0, reads = 0;
};

class FileWrites {
 public:
  struct Counter {
    std::atomic<long long> bytes{0};
    std::atomic<long long> syncs{0};
  };
  struct Kind {
    std::string suffix;
    Counter file, log;
  };

  // Installs the counting VFS once; `suffixes` name the files told apart (the rest is
  // counted as other).
  static FileWrites& install(const std::vector<std::string>& suffixes) {
    static FileWrites* self = [&] {
      // The library started as the program starts it (its allocation counters off)
      // before the look-up below starts it with its defaults.
      qirvane::sqlite::startLibrary();
      auto* f = new FileWrites();
      for (const auto& s : suffixes) f->kinds_.push_back(new Kind{s, {}, {}});
      f->real_ = sqlite3_vfs_find(nullptr);
      f->vfs_ = *f->real_;
      f->vfs_.zName = "counting";
      f->vfs_.szOsFile = int(sizeof(File)) + f->real_->szOsFile;
      f->vfs_.pAppData = f;
      f->vfs_.xOpen = &FileWrites::open;
      sqlite3_vfs_register(&f->vfs_, 1);
      return f;
    }();
    return *self;
  }
  // The counts of the file whose name ends with `suffix`.
  const Kind* kind(const std::string& suffix) const {
    for (const Kind* k : kinds_)
      if (k->suffix == suffix) return k;
    return nullptr;
  }
  const Counter& other() const { return other_; }

  using Spent = FileTimeSpent;
  static Spent& spentHere() { return spent_; }
  static void timeThisThread(bool on) { timed_ = on; }

 private:
  struct File {
    sqlite3_file base;
    Counter* counter;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
  };
  static File* of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
  static inline thread_local Spent spent_;
  static inline thread_local bool timed_ = false;
  // Runs `call`, adding its time to `into` when this thread is timed.
  template <class Call>
  static int timed(long long Spent::*into, int Spent::*count, Call&& call) {
    if (!timed_) return call();
    const auto start = std::chrono::steady_clock::now();
    const int rc = call();
    spent_.*into += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    if (count) ++(spent_.*count);
    return rc;
  }

  Counter* counterFor(const char* name) {
    if (!name) return &other_;
    const std::string n(name);
    for (Kind* k : kinds_) {
      const auto& s = k->suffix;
      if (n.size() >= s.size() && n.compare(n.size() - s.size(), s.size(), s) == 0) return &k->file;
      const std::string wal = s + "-wal";
      if (n.size() >= wal.size() && n.compare(n.size() - wal.size(), wal.size(), wal) == 0) return &k->log;
    }
    return &other_;
  }

  static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* self = static_cast<FileWrites*>(vfs->pAppData);
    File* f = of(file);
    f->base.pMethods = nullptr;
    const int rc = self->real_->xOpen(self->real_, name, f->real(), flags, outFlags);
    if (rc != SQLITE_OK || !f->real()->pMethods) return rc;
    f->counter = self->counterFor(name);
    self->pickMethods(f->real()->pMethods);
    f->base.pMethods = &self->methods_;
    return rc;
  }

  void pickMethods(const sqlite3_io_methods* real) {
    if (realMethods_) return;
    realMethods_ = real;
    methods_ = *real;
    methods_.xClose = [](sqlite3_file* f) {
      const int rc = of(f)->real()->pMethods->xClose(of(f)->real());
      return rc;
    };
    methods_.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
      return timed(&Spent::readNs, &Spent::reads, [&] { return of(f)->real()->pMethods->xRead(of(f)->real(), b, n, o); });
    };
    methods_.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
      of(f)->counter->bytes += n;
      return timed(&Spent::writeNs, nullptr, [&] { return of(f)->real()->pMethods->xWrite(of(f)->real(), b, n, o); });
    };
    methods_.xTruncate = [](sqlite3_file* f, sqlite3_int64 s) { return of(f)->real()->pMethods->xTruncate(of(f)->real(), s); };
    methods_.xSync = [](sqlite3_file* f, int flags) {
      ++of(f)->counter->syncs;
      return timed(&Spent::syncNs, &Spent::syncs, [&] { return of(f)->real()->pMethods->xSync(of(f)->real(), flags); });
    };
    methods_.xFileSize = [](sqlite3_file* f, sqlite3_int64* s) { return of(f)->real()->pMethods->xFileSize(of(f)->real(), s); };
    methods_.xLock = [](sqlite3_file* f, int l) {
      return timed(&Spent::lockNs, nullptr, [&] { return of(f)->real()->pMethods->xLock(of(f)->real(), l); });
    };
    methods_.xUnlock = [](sqlite3_file* f, int l) { return of(f)->real()->pMethods->xUnlock(of(f)->real(), l); };
    methods_.xCheckReservedLock = [](sqlite3_file* f, int* r) { return of(f)->real()->pMethods->xCheckReservedLock(of(f)->real(), r); };
    methods_.xFileControl = [](sqlite3_file* f, int op, void* a) { return of(f)->real()->pMethods->xFileControl(of(f)->real(), op, a); };
    methods_.xSectorSize = [](sqlite3_file* f) { return of(f)->real()->pMethods->xSectorSize(of(f)->real()); };
    methods_.xDeviceCharacteristics = [](sqlite3_file* f) { return of(f)->real()->pMethods->xDeviceCharacteristics(of(f)->real()); };
    if (real->iVersion >= 2) {
      methods_.xShmMap = [](sqlite3_file* f, int pg, int sz, int ext, void volatile** p) {
        return of(f)->real()->pMethods->xShmMap(of(f)->real(), pg, sz, ext, p);
      };
      methods_.xShmLock = [](sqlite3_file* f, int o, int n, int fl) {
        return timed(&Spent::lockNs, nullptr, [&] { return of(f)->real()->pMethods->xShmLock(of(f)->real(), o, n, fl); });
      };
      methods_.xShmBarrier = [](sqlite3_file* f) { of(f)->real()->pMethods->xShmBarrier(of(f)->real()); };
      methods_.xShmUnmap = [](sqlite3_file* f, int d) { return of(f)->real()->pMethods->xShmUnmap(of(f)->real(), d); };
    }
    if (real->iVersion >= 3) {
      methods_.xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return of(f)->real()->pMethods->xFetch(of(f)->real(), o, n, p); };
      methods_.xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) { return of(f)->real()->pMethods->xUnfetch(of(f)->real(), o, p); };
    }
  }

  sqlite3_vfs* real_ = nullptr;
  sqlite3_vfs vfs_{};
  const sqlite3_io_methods* realMethods_ = nullptr;
  sqlite3_io_methods methods_{};
  std::vector<Kind*> kinds_;
  Counter other_;
};

}  // namespace qirvane::benchutil
