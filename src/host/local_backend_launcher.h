#pragma once

#include <QString>

#include <memory>

class QProcess;

namespace qirvane {

// Where no hosted backend is set (QIRVANE_BACKEND_URL and QIRVANE_BACKEND_KEY, or
// [backend] url/key in the app's preferences.ini), an installed Qirvane starts the local
// backend that is installed beside it, for the user who runs it: the same data file,
// port and listening address as scripts/run.sh (QIRVANE_BACKEND_DATA, _PORT, _BIND), and
// points the app at it through the environment.
//
// The app is pointed only at a backend that proves it holds this user's key (see
// local_backend_proof.h), asked before anything secret is sent. One of this user's that
// already answers on the port is used as it is. When the port is held by anything else
// (another account's backend), this user's own starts on a port the system has free, or,
// with QIRVANE_BACKEND_PORT set, none is used and notOwn() says so.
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
  };

  explicit LocalBackendLauncher(Options options);
  ~LocalBackendLauncher();
  LocalBackendLauncher(const LocalBackendLauncher&) = delete;
  LocalBackendLauncher& operator=(const LocalBackendLauncher&) = delete;

  // False when nothing was needed or nothing could be started (the reason is logged):
  // the app then starts without a backend, as it would without the launcher.
  bool startIfNeeded();
  // Stops the backend this launcher started on the loopback address (at most a few
  // seconds); leaves one serving other computers.
  void stop();

  bool started() const { return child_ != nullptr || detachedPid_ != 0; }
  // True when the backend at host:port answers the proof of `key` for a fresh nonce
  // within waitMs, which only a backend that read this user's data can give. Nothing
  // secret is sent: a listener of another user learns nothing it could use.
  static bool provesKey(const QString& host, quint16 port, const QByteArray& key, int waitMs);
  // The port was held by something that is not this user's backend, and none was used.
  bool notOwn() const { return notOwn_; }
  QString url() const { return url_; }

 private:
  void pointAppAt(const QByteArray& key);

  Options options_;
  std::unique_ptr<QProcess> child_;
  qint64 detachedPid_ = 0;
  bool notOwn_ = false;
  QString url_;
};

}  // namespace qirvane
