#include "core/db/sqlite/file_layer.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <cstdio>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#ifdef __linux__
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qirvane::sqlite {

namespace {

// The kernel's fault-around: a first touch of a mapped page maps the pages of its 64 KB
// step that are in the system's cache.
constexpr qint64 kMapStep = 64 * 1024;

struct Settings {
  bool paced = false;
  qint64 mapBound = 0;
};

// The layer keeps its state after the file of the VFS beneath it, so the file SQLite
// hands to a method is that VFS's own file and every method the layer does not replace is
// that VFS's, called as it is.
struct FileState {
  const sqlite3_io_methods* below;
  const Settings* settings;
  qint64 unsynced;   // since SQLite's own last sync
  qint64 sinceStep;  // since the layer's last sync
  // A bounded map only: the file's inode, and the map's steps touched since the last let-go.
  std::uint64_t inode;
  std::vector<std::uint64_t>* steps;
  qint64 stepsTouched;
  // Where the map was found in the process's list of mappings, and its length, until
  // SQLite may have mapped the file again (0: to be looked up).
  std::uintptr_t checkedBase;
  std::size_t checkedLength;
};

// The VFS first: the layer's open finds the settings from the VFS it is called with (the
// VFS's own data stays the one beneath's, which its methods read).
struct Vfs {
  sqlite3_vfs vfs;
  Settings settings;
  char name[64];
};
static_assert(std::is_standard_layout_v<Vfs>);

struct Layer {
  sqlite3_vfs* below = nullptr;
  int stateAt = 0;  // where FileState starts in a file
  std::mutex m;
  std::map<std::pair<bool, qint64>, std::unique_ptr<Vfs>> vfses;
  // The layer's methods for each of the methods beneath it that a file was opened with,
  // and each of its settings.
  std::map<std::pair<const sqlite3_io_methods*, const Settings*>, std::unique_ptr<sqlite3_io_methods>> methods;
  std::atomic<qint64> syncs{0};
  std::atomic<qint64> letGos{0};
};

Layer& layer() {
  static Layer* made = [] {
    auto* l = new Layer();
    l->below = sqlite3_vfs_find(nullptr);
    l->stateAt = (l->below->szOsFile + int(alignof(FileState)) - 1) / int(alignof(FileState)) * int(alignof(FileState));
    return l;
  }();
  return *made;
}

FileState& stateOf(sqlite3_file* f) { return *reinterpret_cast<FileState*>(reinterpret_cast<char*>(f) + layer().stateAt); }

int pacedWrite(sqlite3_file* f, const void* data, int n, sqlite3_int64 at) {
  FileState& s = stateOf(f);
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
  FileState& s = stateOf(f);
  s.unsynced = s.sinceStep = 0;
  return s.below->xSync(f, flags);
}

#ifdef __linux__
// The length of the shared mapping of the file's inode that starts at `base` at the
// file's start, from the process's list of its mappings (0 when there is none: then
// nothing is let go of).
std::size_t fileMapAt(std::uintptr_t base, std::uint64_t inode) {
  const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, std::size_t(n));
  }
  ::close(fd);
  // Each line: start-end perms offset dev inode [path]. A map grown in place may be
  // listed as neighbouring parts; they are taken together.
  std::uintptr_t end = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t eol = std::min(text.find('\n', at), text.size());
    const char* p = text.c_str() + at;
    char* next = nullptr;
    const std::uintptr_t from = std::strtoull(p, &next, 16);
    const std::uintptr_t to = (*next == '-') ? std::strtoull(next + 1, &next, 16) : 0;
    while (*next == ' ') ++next;
    const bool shared = next[0] && next[1] && next[2] && next[3] == 's';
    while (*next && *next != ' ') ++next;
    const std::uint64_t offset = std::strtoull(next, &next, 16);
    while (*next == ' ') ++next;
    while (*next && *next != ' ') ++next;  // the device
    const std::uint64_t lineInode = std::strtoull(next, &next, 10);
    at = eol + 1;
    const bool ofTheMap = shared && lineInode == inode && to > from && offset == from - base;
    if (end == 0) {
      if (from == base && ofTheMap) end = to;
    } else if (from == end && ofTheMap) {
      end = to;
    } else if (from >= end) {
      break;
    }
  }
  return end > base ? std::size_t(end - base) : 0;
}
#endif

// Lets go of the pages the file's map, whose first byte is at base, holds in the process.
void letGoOfMap(FileState& s, const void* base) {
  std::fill(s.steps->begin(), s.steps->end(), 0);
  s.stepsTouched = 0;
#ifdef __linux__
  const auto at = reinterpret_cast<std::uintptr_t>(base);
  // The map is SQLite's shared, read-only map of the file: a page let go of is read
  // again from the file's pages in the system's cache, as it was. The check leaves
  // anything else alone; it is made again whenever the map may have moved or changed
  // its size (a fetch from elsewhere, or the calls in which SQLite maps the file again).
  if (at != s.checkedBase) {
    s.checkedLength = fileMapAt(at, s.inode);
    s.checkedBase = at;
  }
  if (s.checkedLength == 0) return;
  if (::madvise(reinterpret_cast<void*>(at), s.checkedLength, MADV_DONTNEED) == 0) ++layer().letGos;
#else
  (void)base;
#endif
}

int boundedFetch(sqlite3_file* f, sqlite3_int64 at, int n, void** pp) {
  FileState& s = stateOf(f);
  const int rc = s.below->xFetch(f, at, n, pp);
  if (rc != SQLITE_OK || !*pp || at < 0) return rc;
  const auto step = std::uint64_t(at / kMapStep);
  const std::size_t word = std::size_t(step / 64);
  const std::uint64_t bit = std::uint64_t(1) << (step % 64);
  if (word >= s.steps->size()) s.steps->resize(word + 1, 0);
  if ((*s.steps)[word] & bit) return rc;
  (*s.steps)[word] |= bit;
  // The base comes from this fetch: the map may have moved since the last one.
  if (++s.stepsTouched * kMapStep >= s.settings->mapBound) letGoOfMap(s, static_cast<const char*>(*pp) - at);
  return rc;
}

// SQLite unmaps the file when asked to unfetch nothing, and maps it again (maybe
// elsewhere, maybe shorter) when its map's size is set or the file is about to grow; a
// cut keeps the map but shortens the file under it.
int boundedUnfetch(sqlite3_file* f, sqlite3_int64 at, void* p) {
  FileState& s = stateOf(f);
  if (!p) s.checkedBase = 0;
  return s.below->xUnfetch(f, at, p);
}

int boundedFileControl(sqlite3_file* f, int op, void* arg) {
  FileState& s = stateOf(f);
  if (op == SQLITE_FCNTL_MMAP_SIZE || op == SQLITE_FCNTL_SIZE_HINT) s.checkedBase = 0;
  const int rc = s.below->xFileControl(f, op, arg);
  if (op == SQLITE_FCNTL_MMAP_SIZE || op == SQLITE_FCNTL_SIZE_HINT) s.checkedBase = 0;
  return rc;
}

int boundedTruncate(sqlite3_file* f, sqlite3_int64 size) {
  FileState& s = stateOf(f);
  s.checkedBase = 0;
  return s.below->xTruncate(f, size);
}

int boundedClose(sqlite3_file* f) {
  FileState& s = stateOf(f);
  delete s.steps;
  s.steps = nullptr;
  s.checkedBase = 0;
  return s.below->xClose(f);
}

const sqlite3_io_methods* layeredMethods(const sqlite3_io_methods* below, const Settings* settings) {
  Layer& l = layer();
  const std::lock_guard<std::mutex> lock(l.m);
  auto& mine = l.methods[{below, settings}];
  if (!mine) {
    mine = std::make_unique<sqlite3_io_methods>(*below);
    if (settings->paced) {
      mine->xWrite = &pacedWrite;
      mine->xSync = &pacedSync;
    }
    if (settings->mapBound > 0 && below->iVersion >= 3 && below->xFetch) {
      mine->xFetch = &boundedFetch;
      mine->xUnfetch = &boundedUnfetch;
      mine->xFileControl = &boundedFileControl;
      mine->xTruncate = &boundedTruncate;
      mine->xClose = &boundedClose;
    }
  }
  return mine.get();
}

int layeredOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  Layer& l = layer();
  const int rc = l.below->xOpen(l.below, name, f, flags, outFlags);
  if (rc != SQLITE_OK || !f->pMethods || !(flags & SQLITE_OPEN_MAIN_DB)) return rc;
  const Settings* settings = &reinterpret_cast<const Vfs*>(vfs)->settings;
  FileState& s = stateOf(f);
  s = FileState{f->pMethods, settings, 0, 0, 0, nullptr, 0, 0, 0};
  const sqlite3_io_methods* methods = layeredMethods(f->pMethods, settings);
  if (methods->xFetch == &boundedFetch) {
#ifdef __linux__
    struct stat st {};
    if (name && ::stat(name, &st) == 0) s.inode = std::uint64_t(st.st_ino);
#endif
    s.steps = new std::vector<std::uint64_t>();
  }
  f->pMethods = methods;
  return rc;
}

}  // namespace

const char* fileLayerVfs(bool pacedWrites, qint64 mapResidentBytes) {
  mapResidentBytes = std::max<qint64>(0, mapResidentBytes);
  if (!pacedWrites && mapResidentBytes == 0) return nullptr;
  Layer& l = layer();
  const std::lock_guard<std::mutex> lock(l.m);
  auto& made = l.vfses[{pacedWrites, mapResidentBytes}];
  if (!made) {
    made = std::make_unique<Vfs>();
    made->settings = Settings{pacedWrites, mapResidentBytes};
    std::snprintf(made->name, sizeof made->name, "qirvane-layer-%d-%lld", int(pacedWrites), static_cast<long long>(mapResidentBytes));
    made->vfs = *l.below;
    made->vfs.pNext = nullptr;
    made->vfs.zName = made->name;
    made->vfs.szOsFile = l.stateAt + int(sizeof(FileState));
    made->vfs.xOpen = &layeredOpen;
    sqlite3_vfs_register(&made->vfs, 0);
  }
  return made->vfs.zName;
}

qint64 pacedFileSyncs() { return layer().syncs.load(); }

qint64 mapLetGos() { return layer().letGos.load(); }

}  // namespace qirvane::sqlite
