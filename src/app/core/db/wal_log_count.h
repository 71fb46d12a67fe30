#pragma once
// A worker checkpoint's count of the WAL frames it copied, kept with the log it copied:
// the log starts again (a new salt in its header) once every frame is copied, and a copy
// that ran across that start counted the old log's frames, never the new one's. The
// count is one int: the low 11 bits of the log's first salt above, the frames below.
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <algorithm>

namespace qirvane::wal_log_count {

inline constexpr int kFrameBits = 20;
inline constexpr int kFrameMask = (1 << kFrameBits) - 1;
inline constexpr quint32 kLogMask = 0x7ff;

// The first salt of the database file's WAL header, which changes each time the log
// starts again; 0 when there is no log.
inline quint32 logOf(const QString& dbFile) {
  QFile wal(dbFile + QStringLiteral("-wal"));
  if (!wal.open(QIODevice::ReadOnly)) return 0;
  unsigned char header[20];
  if (wal.read(reinterpret_cast<char*>(header), sizeof header) != qint64(sizeof header)) return 0;
  return quint32(header[16]) << 24 | quint32(header[17]) << 16 | quint32(header[18]) << 8 | quint32(header[19]);
}

inline int countOf(quint32 log, int frames) { return int((log & kLogMask) << kFrameBits) | std::clamp(frames, 0, kFrameMask); }

// The frames of `count` (-1: none) when it is a count of `log`.
inline int framesOf(int count, quint32 log) {
  if (count < 0 || quint32(count) >> kFrameBits != (log & kLogMask)) return -1;
  return count & kFrameMask;
}

// The frames of `count` whatever log it belongs to (-1: none).
inline int anyFramesOf(int count) { return count < 0 ? -1 : count & kFrameMask; }

}  // namespace qirvane::wal_log_count
