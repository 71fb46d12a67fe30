#include "core/util/uuid.h"

#include <QMutex>
#include <QRandomGenerator>
#include <QUuid>
#include <QDateTime>
#include <array>
#include <optional>

namespace qirvane {

QString uuidV4() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QString uuidV5Url(const QString& name) {
  // RFC 4122 URL namespace 6ba7b811-9dad-11d1-80b4-00c04fd430c8.
  static const QUuid urlNs(QStringLiteral("{6ba7b811-9dad-11d1-80b4-00c04fd430c8}"));
  return QUuid::createUuidV5(urlNs, name).toString(QUuid::WithoutBraces);
}

QString derivedId(const QString& kind, const QString& key) {
  return uuidV5Url(QStringLiteral("qirvane:") + kind + QLatin1Char(':') + key);
}

namespace {
QString formatBytes(const std::array<quint8, 16>& b) {
  static const char* hex = "0123456789abcdef";
  QString out;
  out.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += QLatin1Char('-');
    out += QLatin1Char(hex[b[i] >> 4]);
    out += QLatin1Char(hex[b[i] & 0xF]);
  }
  return out;
}

struct V7State {
  QMutex mutex;
  qint64 lastMs = -1;
  // 74 random bits kept as rand_a (12 bits) and rand_b (62 bits) so that they can be stepped.
  quint16 randA = 0;
  quint64 randB = 0;
};
V7State& v7State() {
  static V7State s;
  return s;
}
}  // namespace

namespace {
// The next id's state under the lock: unixMs when later than the last one, else the last
// millisecond with the random part stepped. With a tag, the random part moves on to the
// start of its next 2^32 block and the tag fills the low 32 bits, the block kept whole
// for it, so the ids of the process still increase whichever kind comes next.
QString nextV7(qint64 unixMs, const std::optional<quint32>& tag) {
  auto& st = v7State();
  QMutexLocker lock(&st.mutex);
  auto* rng = QRandomGenerator::system();
  // Past the random part's top: the bits above it step and the random part starts over.
  auto carry = [&] {
    st.randB = 0;
    st.randA = quint16((st.randA + 1) & 0x0FFF);
    if (st.randA == 0) {  // exhausted this millisecond: borrow the next one
      ++st.lastMs;
      unixMs = st.lastMs;
    }
  };
  if (unixMs > st.lastMs) {
    st.lastMs = unixMs;
    st.randA = quint16(rng->generate() & 0x0FFF);
    // Leave headroom in rand_b so that stepping within one millisecond rarely carries.
    st.randB = rng->generate64() & 0x1FFFFFFFFFFFFFFFull;
  } else {
    // Same (or an earlier) millisecond: keep the last time and step the random part,
    // so ids made in one process stay strictly increasing.
    unixMs = st.lastMs;
    ++st.randB;
    if (st.randB > 0x3FFFFFFFFFFFFFFFull) carry();
  }
  quint64 randB = st.randB;
  if (tag) {
    quint64 block = (st.randB | 0xFFFFFFFFull) + 1;
    if (block > 0x3FFFFFFFFFFFFFFFull) {
      carry();
      block = 0;
    }
    randB = block | *tag;
    st.randB = block | 0xFFFFFFFFull;
  }
  std::array<quint8, 16> b{};
  const quint64 ms = quint64(unixMs) & 0xFFFFFFFFFFFFull;
  for (int i = 0; i < 6; ++i) b[i] = quint8(ms >> (8 * (5 - i)));
  b[6] = quint8(0x70 | ((st.randA >> 8) & 0x0F));
  b[7] = quint8(st.randA & 0xFF);
  b[8] = quint8(0x80 | ((randB >> 56) & 0x3F));
  for (int i = 9; i < 16; ++i) b[i] = quint8(randB >> (8 * (15 - i)));
  return formatBytes(b);
}
}  // namespace

QString uuidV7At(qint64 unixMs) { return nextV7(unixMs, std::nullopt); }

QString uuidV7Tagged(quint32 tag) { return nextV7(QDateTime::currentMSecsSinceEpoch(), tag); }

std::optional<quint32> uuidV7TagOf(const QString& id) {
  if (id.size() != 36) return std::nullopt;
  bool ok = false;
  const quint32 tag = id.right(8).toUInt(&ok, 16);
  if (!ok) return std::nullopt;
  return tag;
}

QString uuidV7() { return uuidV7At(QDateTime::currentMSecsSinceEpoch()); }

}  // namespace qirvane
