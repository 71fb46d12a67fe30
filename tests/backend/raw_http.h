#pragma once
// Requests written on a plain socket, as an attacker sends them: a blocking client on
// its own thread (so that the sender holds no more than a piece of its body), while the
// calling thread's event loop serves them. A source address other than 127.0.0.1 (any
// of 127.0.0.0/8) makes the request come from another peer.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <utility>
#include <vector>
#include "support/event_wait.h"

namespace qirvane::test {

inline constexpr qint64 kMB = 1024 * 1024;

struct Attack {
  QByteArray head;         // request line and headers, without the blank line that ends them
  qint64 junkBytes = 0;    // body bytes sent after the head (or the body itself, when given)
  QByteArray body;
  int stallMs = 0;         // waited after sending, before reading the answer
  bool readFirst = false;  // read the answer before sending any body
  bool untilClosed = false;  // read every answer until the server closes
  const char* source = nullptr;  // the client's own address
};

struct Outcome {
  int status = 0;  // of the first answer; 0: none came
  QByteArray raw;  // every byte the server sent
  qint64 sent = 0;
  qint64 answeredMs = -1;  // since the head was sent
};

// A blocking connection to the server from source (nullptr: 127.0.0.1); -1 when it
// cannot connect within 8 s. Reads wait at most 8 s.
inline int connectFrom(quint16 port, const char* source) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  timeval tv{8, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (source) {
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &from.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
  }
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// One request as a blocking client sends it. Sending stops when the server closes; the
// answer is read until it is complete, the server closes or 8 s pass.
inline Outcome send(quint16 port, const Attack& a) {
  Outcome out;
  const int fd = connectFrom(port, a.source);
  if (fd < 0) return out;
  QElapsedTimer clock;
  auto readAnswer = [&] {
    char buf[65536];
    for (;;) {
      const qsizetype end = out.raw.indexOf("\r\n\r\n");
      if (end >= 0) {
        const qsizetype cl = out.raw.toLower().indexOf("content-length:");
        const qint64 length = cl >= 0 && cl < end ? out.raw.mid(cl + 15, out.raw.indexOf('\r', cl) - cl - 15).trimmed().toLongLong() : 0;
        if (!a.untilClosed && out.raw.size() >= end + 4 + length) break;
      }
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      if (out.answeredMs < 0) out.answeredMs = clock.elapsed();
      out.raw.append(buf, n);
    }
    if (out.raw.startsWith("HTTP/1.1 ")) out.status = out.raw.mid(9, 3).toInt();
  };
  const QByteArray head = a.head + "\r\n\r\n";
  ::send(fd, head.constData(), head.size(), MSG_NOSIGNAL);
  clock.start();
  if (a.readFirst) readAnswer();
  const QByteArray piece(256 * 1024, 'x');
  qint64 left = a.body.isEmpty() ? a.junkBytes : 0;
  if (!a.body.isEmpty()) out.sent = ::send(fd, a.body.constData(), a.body.size(), MSG_NOSIGNAL);
  while (left > 0) {
    const ssize_t n = ::send(fd, piece.constData(), size_t(std::min<qint64>(left, piece.size())), MSG_NOSIGNAL);
    if (n <= 0) break;
    out.sent += n;
    left -= n;
  }
  if (a.stallMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(a.stallMs));
  if (!a.readFirst) readAnswer();
  ::close(fd);
  return out;
}

// Runs the senders on their own threads while this thread's event loop serves them.
inline QList<Outcome> sendAll(quint16 port, const QList<Attack>& attacks) {
  QList<Outcome> outcomes(attacks.size());
  std::atomic<int> done{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < attacks.size(); ++i)
    threads.emplace_back([&, i] {
      outcomes[i] = send(port, attacks[i]);
      ++done;
    });
  QElapsedTimer t;
  t.start();
  while (done < int(attacks.size()) && t.elapsed() < 30000) qirvane::test::waitForEvents();
  for (auto& th : threads) th.join();
  return outcomes;
}

// Opens n connections from source, each sending `first` (when given) and then nothing,
// on a thread of its own while this thread's event loop accepts them. The descriptors
// (-1: did not connect), for closeAll.
inline std::vector<int> openMany(quint16 port, const char* source, int n, const QByteArray& first = {}) {
  std::vector<int> fds(size_t(n), -1);
  std::atomic<bool> done{false};
  std::thread opener([&] {
    for (int i = 0; i < n; ++i) {
      const int fd = connectFrom(port, source);
      if (fd >= 0 && !first.isEmpty()) ::send(fd, first.constData(), size_t(first.size()), MSG_NOSIGNAL);
      fds[size_t(i)] = fd;
    }
    done = true;
  });
  QElapsedTimer t;
  t.start();
  while (!done && t.elapsed() < 60000) qirvane::test::waitForEvents();
  opener.join();
  return fds;
}

inline void closeAll(std::vector<int>& fds) {
  for (int& fd : fds)
    if (fd >= 0) ::close(std::exchange(fd, -1));
}

// Has the server ended this connection? What it sent meanwhile is added to *seen.
inline bool closedByServer(int fd, QByteArray* seen = nullptr) {
  if (fd < 0) return true;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n == 0) return true;
    if (n < 0) return errno != EAGAIN && errno != EWOULDBLOCK;
    if (seen) seen->append(buf, n);
  }
}

inline int countClosed(const std::vector<int>& fds) {
  int n = 0;
  for (int fd : fds) n += closedByServer(fd);
  return n;
}

inline QByteArray post(const QByteArray& path, const QByteArray& key, qint64 length, const QByteArray& more = {}) {
  QByteArray h = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + key + "\r\nContent-Type: application/json";
  if (length >= 0) h += "\r\nContent-Length: " + QByteArray::number(length);
  if (!more.isEmpty()) h += "\r\n" + more;
  return h;
}

}  // namespace qirvane::test
