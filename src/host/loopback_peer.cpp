#include "loopback_peer.h"

#include <QAbstractSocket>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QList>
#include <QSet>
#include <QtEndian>

#include <unistd.h>

namespace qirvane::loopback {

namespace {

// One row of a socket table: its two ends (address in the table's hex, port), its
// state, user and inode.
struct Row {
  QByteArray localAddress;
  quint16 localPort = 0;
  QByteArray remoteAddress;
  quint16 remotePort = 0;
  int state = 0;
  uint user = 0;
  quint64 inode = 0;
};

constexpr int kListen = 0x0A;
constexpr int kEstablished = 0x01;

bool splitEnd(const QByteArray& text, QByteArray& address, quint16& port) {
  const qsizetype colon = text.indexOf(':');
  if (colon < 0) return false;
  address = text.left(colon);
  bool ok = false;
  port = quint16(text.mid(colon + 1).toUInt(&ok, 16));
  return ok;
}

QList<Row> rows() {
  QList<Row> out;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    QFile f(QString::fromLatin1(table));
    if (!f.open(QIODevice::ReadOnly)) continue;
    f.readLine();  // the heading
    while (!f.atEnd()) {
      const QList<QByteArray> cols = f.readLine().simplified().split(' ');
      if (cols.size() < 10) continue;
      Row r;
      bool ok = splitEnd(cols[1], r.localAddress, r.localPort) && splitEnd(cols[2], r.remoteAddress, r.remotePort);
      bool stateOk = false, userOk = false, inodeOk = false;
      r.state = cols[3].toInt(&stateOk, 16);
      r.user = cols[7].toUInt(&userOk);
      r.inode = cols[9].toULongLong(&inodeOk);
      if (ok && stateOk && userOk && inodeOk) out.append(r);
    }
  }
  return out;
}

// An IPv4 address as the table writes it (the address's bytes as a native word).
QByteArray tableText(const QHostAddress& address) {
  bool v4 = false;
  const quint32 a = address.toIPv4Address(&v4);
  if (!v4) return {};
  return QByteArray::number(qToBigEndian(a), 16).rightJustified(8, '0').toUpper();
}

QSet<quint64> socketInodes(qint64 pid) {
  QSet<quint64> out;
  const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
  for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
    const QString target = QFile::symLinkTarget(fds.filePath(fd));
    const QString name = QFileInfo(target).fileName();
    if (!name.startsWith(QLatin1String("socket:["))) continue;
    bool ok = false;
    const quint64 inode = name.mid(8, name.size() - 9).toULongLong(&ok);
    if (ok) out.insert(inode);
  }
  return out;
}

}  // namespace

std::optional<uint> listenerUser(quint16 port) {
  for (const Row& r : rows())
    if (r.state == kListen && r.localPort == port) return r.user;
  return std::nullopt;
}

bool listenerIsProcess(quint16 port, qint64 pid) {
  if (pid <= 0) return false;
  QList<quint64> listeners;
  for (const Row& r : rows())
    if (r.state == kListen && r.localPort == port) listeners.append(r.inode);
  if (listeners.isEmpty()) return false;
  const QSet<quint64> own = socketInodes(pid);
  for (quint64 inode : listeners)
    if (inode == 0 || !own.contains(inode)) return false;
  return true;
}

std::optional<uint> peerUser(const QAbstractSocket& socket) {
  if (socket.state() != QAbstractSocket::ConnectedState) return std::nullopt;
  // The far end's row: its local end is this socket's peer, its remote end this socket.
  const QByteArray peerAddress = tableText(socket.peerAddress());
  const QByteArray ownAddress = tableText(socket.localAddress());
  for (const Row& r : rows()) {
    if (r.state != kEstablished || r.localPort != socket.peerPort() || r.remotePort != socket.localPort()) continue;
    if (!peerAddress.isEmpty() && (r.localAddress != peerAddress || r.remoteAddress != ownAddress)) continue;
    return r.user;
  }
  return std::nullopt;
}

bool processRuns(qint64 pid) {
  if (pid <= 0) return false;
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray text = stat.readAll();
  // "pid (name) S ...": the state follows the name's closing parenthesis.
  const qsizetype close = text.lastIndexOf(')');
  if (close < 0 || close + 2 >= text.size()) return false;
  const char state = text.at(close + 2);
  return state != 'Z' && state != 'X';
}

}  // namespace qirvane::loopback
