#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>

class QProcess;
class QTcpSocket;

namespace qirvane {

// Where no hosted backend is set (QIRVANE_BACKEND_URL and QIRVANE_BACKEND_KEY, or
// [backend] url/key in the app's preferences.ini), an installed Qirvane starts the local
// backend that is installed beside it, for the user who runs it: the same data file,
// port and listening address as scripts/run.sh (QIRVANE_BACKEND_DATA, _PORT, _BIND), and
// points the app at it through the environment.
//
// Nothing goes to a backend that has not proved it holds this user's key (see
// local_backend_proof.h) since it last started: until then every new connection the
// app's client would make is refused before a byte is written. Each new connection
// must reach the proven process itself: the socket that took it is this user's, and
// the port's listener is the backend this launcher started (read from the system's
// socket tables). One of this user's that already answers on the port is used as it
// is. When the port is held by anything else (another account's backend), this user's
// own starts on a port the system has free, or, with QIRVANE_BACKEND_PORT set, none is
// used, notOwn() says so and the app's requests go nowhere.
//
// The launcher watches the backend it started: when it ends under the running program,
// it is started again on the same data (on a free port when its own is taken meanwhile,
// and the app's connections follow it there), and proved again before any request goes
// out. A start that loses the port to another user's start at the same moment does the
// same. The program's window waits a few seconds at most.
//
// When Qirvane ends it stops the backend it started on the loopback address: on a
// normal end through stop(), and on any other (a crash, a lost display) the system ends
// it, since it is tied to this process. One it started for other computers (bound
// beyond loopback) keeps running, and the launcher says so on standard error with its
// process id.
class LocalBackendLauncher {
 public:
  struct Options {
    QString program;     // the qirvane-backend program; empty: beside this program
    QString configFile;  // the app's preferences.ini
    // How often a removed backend's program is looked for again (a reinstall under the
    // running program); it is also looked for whenever the app tries to reach it.
    int lookAgainMs = 2000;
  };
  // Where the backend stands for the app: none (not this launcher's business), starting
  // (started, not proved yet), up (proved), down (ended; being started again),
  // unavailable (the port is another's and may not move: nothing is sent), gone (ended,
  // and its program is no longer installed: started again once it is back).
  enum class State { none, starting, up, down, unavailable, gone };

  explicit LocalBackendLauncher(Options options);
  ~LocalBackendLauncher();
  LocalBackendLauncher(const LocalBackendLauncher&) = delete;
  LocalBackendLauncher& operator=(const LocalBackendLauncher&) = delete;

  // False when nothing was needed or nothing could be started (the reason is logged):
  // the app then starts without a backend, as it would without the launcher. True when
  // the app was pointed at this user's local backend, proved or still starting.
  bool startIfNeeded();
  // Stops the backend this launcher started on the loopback address (at most a few
  // seconds); leaves one serving other computers.
  void stop();

  bool started() const { return child_ != nullptr || detachedPid_ != 0; }
  // True when the backend at host:port answers the proof of `key` for a fresh nonce
  // within waitMs, which only a backend that read this user's data can give. Nothing
  // secret is sent: a listener of another user learns nothing it could use.
  static bool provesKey(const QString& host, quint16 port, const QByteArray& key, int waitMs);
  // The address this computer reaches a backend at that listens on `bind`: that address
  // itself, or the loopback address of its family for one that listens on all of them.
  static QString hostForBind(const QString& bind);
  // The port was held by something that is not this user's backend, and none was used.
  bool notOwn() const { return state_ == State::unavailable; }
  QString url() const { return url_; }
  // The port the backend listens on now (the app's address may name the first one).
  quint16 port() const { return port_.load(); }
  State state() const { return state_; }
  // The backend process this launcher runs now (0: none).
  qint64 processId() const { return childPid_.load(); }
  // Told each change of state(), on the launcher's thread.
  void onStateChanged(std::function<void(State)> listener) { listener_ = std::move(listener); }

 private:
  void pointAppAt();
  void launch();
  void childEnded(QProcess* child);
  void startAgain();
  // True (and the state gone) once the backend's program is no longer there to start;
  // from then on it is looked for again.
  bool programGone();
  // The program back (installed again): the backend is started again.
  void lookForProgram();
  void tryProof();
  void setState(State s);
  // The port to dial for an address of the app's (0: none now), and whether a made
  // connection reaches the proven backend.
  quint16 route(const QString& host, quint16 port);
  bool reachesOwn(const QTcpSocket& socket);
  bool listenerIsOurs() const;

  Options options_;
  QString program_;
  QString data_;
  QString bind_;
  QString host_;
  QByteArray key_;
  bool portGiven_ = false;
  quint16 appPort_ = 0;  // the port in the address the app was given
  std::atomic<quint16> port_{0};
  QObject context_;  // the timers' and the child's signals' receiver
  QProcess* child_ = nullptr;
  std::atomic<qint64> childPid_{0};
  qint64 detachedPid_ = 0;
  std::atomic<bool> adopted_{false};  // a backend of this user's that was running already
  std::atomic<bool> proven_{false};
  bool stopping_ = false;
  int quickEnds_ = 0;  // ends in a row soon after a start: each waits longer
  qint64 startedAtMs_ = 0;
  QTimer proofTimer_;
  QTimer againTimer_;
  QTimer lookTimer_;
  std::atomic<bool> gone_{false};
  State state_ = State::none;
  std::function<void(State)> listener_;
  QString url_;
};

}  // namespace qirvane
