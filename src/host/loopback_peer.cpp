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

#include <cstring>

namespace qirvane::loopback {

namespace {

// One row of a socket table: its two ends (address, port), its state, user and inode,
// and whether it is of the IPv6 table. An IPv4 address written in IPv6 form (a dual-stack
// socket's IPv4 peer) is read as the IPv4 address.
struct Row {
  QHostAddress localAddress;
  quint16 localPort = 0;
  QHostAddress remoteAddress;
  quint16 remotePort = 0;
  int state = 0;
  uint user = 0;
  quint64 inode = 0;
  bool v6 = false;
};

constexpr int kListen = 0x0A;
constexpr int kEstablished = 0x01;

// An address as the tables write it: the address's bytes as native 32-bit words in hex
// (one for IPv4, four for IPv6).
bool readAddress(const QByteArray& text, QHostAddress& address) {
  if (text.size() != 8 && text.size() != 32) return false;
  quint8 bytes[16];
  for (qsizetype word = 0; word * 8 < text.size(); ++word) {
    bool ok = false;
    const quint32 value = text.mid(word * 8, 8).toUInt(&ok, 16);
    if (!ok) return false;
    std::memcpy(bytes + word * 4, &value, 4);
  }
  if (text.size() == 8) {
    address.setAddress(qFromBigEndian<quint32>(bytes));
    return true;
  }
  static constexpr quint8 kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  if (std::memcmp(bytes, kMapped, 12) == 0) address.setAddress(qFromBigEndian<quint32>(bytes + 12));
  else address.setAddress(bytes);
  return true;
}

bool splitEnd(const QByteArray& text, QHostAddress& address, quint16& port) {
  const qsizetype colon = text.indexOf(':');
  if (colon < 0 || !readAddress(text.left(colon), address)) return false;
  bool ok = false;
  port = quint16(text.mid(colon + 1).toUInt(&ok, 16));
  return ok;
}

QList<Row> rows() {
  QList<Row> out;
  for (const bool v6 : {false, true}) {
    QFile f(QString::fromLatin1(v6 ? "/proc/net/tcp6" : "/proc/net/tcp"));
    if (!f.open(QIODevice::ReadOnly)) continue;
    f.readLine();  // the heading
    while (!f.atEnd()) {
      const QList<QByteArray> cols = f.readLine().simplified().split(' ');
      if (cols.size() < 10) continue;
      Row r;
      r.v6 = v6;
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

// The address a table's row holds in the family it is compared in (an IPv4-mapped
// address as IPv4).
QHostAddress plain(const QHostAddress& address) {
  bool v4 = false;
  const quint32 a = address.toIPv4Address(&v4);
  return v4 ? QHostAddress(a) : address;
}

// True when a connection to `host` may be taken by a socket listening on `listener`:
// the same address, or every address of a family that carries it (an IPv6 socket on
// every address may take IPv4 connections too).
bool reaches(const QHostAddress& host, const Row& listener) {
  const QHostAddress to = plain(host);
  if (listener.localAddress == to) return true;
  if (to.protocol() == QAbstractSocket::IPv4Protocol)
    return listener.localAddress == QHostAddress(QHostAddress::AnyIPv4) ||
           (listener.v6 && listener.localAddress == QHostAddress(QHostAddress::AnyIPv6));
  return listener.v6 && listener.localAddress == QHostAddress(QHostAddress::AnyIPv6);
}

// The listeners a connection to host:port may reach.
QList<Row> listenersFor(const QHostAddress& host, quint16 port) {
  QList<Row> out;
  for (const Row& r : rows())
    if (r.state == kListen && r.localPort == port && reaches(host, r)) out.append(r);
  return out;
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

std::optional<uint> listenerUser(const QHostAddress& host, quint16 port) {
  const QList<Row> listeners = listenersFor(host, port);
  if (listeners.isEmpty()) return std::nullopt;
  for (const Row& r : listeners)
    if (r.user != listeners.first().user) return std::nullopt;
  return listeners.first().user;
}

bool listenerIsProcess(const QHostAddress& host, quint16 port, qint64 pid) {
  if (pid <= 0) return false;
  const QList<Row> listeners = listenersFor(host, port);
  if (listeners.isEmpty()) return false;
  const QSet<quint64> own = socketInodes(pid);
  for (const Row& r : listeners)
    if (r.inode == 0 || !own.contains(r.inode)) return false;
  return true;
}

std::optional<uint> peerUser(const QAbstractSocket& socket) {
  if (socket.state() != QAbstractSocket::ConnectedState) return std::nullopt;
  // The far end's row: its local end is this socket's peer, its remote end this socket.
  const QHostAddress peer = plain(socket.peerAddress());
  const QHostAddress own = plain(socket.localAddress());
  for (const Row& r : rows()) {
    if (r.state != kEstablished || r.localPort != socket.peerPort() || r.remotePort != socket.localPort()) continue;
    if (r.localAddress != peer || r.remoteAddress != own) continue;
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
