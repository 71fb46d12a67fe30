#pragma once
// Who holds the other end of a TCP connection on this computer, read from the system's
// socket tables (/proc/net/tcp and tcp6) and a process's open descriptors.
#include <QtGlobal>

#include <optional>

class QAbstractSocket;
class QHostAddress;

namespace qirvane::loopback {

// The user of a socket that listens on `port` (any local address, either family), when
// one does.
std::optional<uint> listenerUser(quint16 port);
// The user of the sockets that may take a connection to host:port (listening on that
// address or on every address of a family that carries it), when they are all one
// user's; none when nothing listens there or sockets of several users do.
std::optional<uint> listenerUser(const QHostAddress& host, quint16 port);
// True when every socket that may take a connection to host:port is one of process
// `pid`'s, and one is. Listeners on the port at other addresses (another family's
// loopback) are not asked about.
bool listenerIsProcess(const QHostAddress& host, quint16 port, qint64 pid);
// The user of the far end of a connected loopback socket: the socket the connection
// reached on this computer (the user of the listener that took it). None for a socket
// that is not connected or whose far end is not on this computer.
std::optional<uint> peerUser(const QAbstractSocket& socket);
// True while process `pid` runs (not ended, not a zombie waiting to be reaped).
bool processRuns(qint64 pid);

}  // namespace qirvane::loopback
