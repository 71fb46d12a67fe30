#pragma once

#include <QString>

#include <memory>

class QProcess;

namespace qirvane {

// Where no hosted backend is set (QIRVANE_BACKEND_URL and QIRVANE_BACKEND_KEY, or
// [backend] url/key in the app's preferences.ini), an installed Qirvane starts the local
// backend that is installed beside it, for the user who runs it: the same data file,
// port and listening address as scripts/run.sh (QIRVANE_BACKEND_DATA, _PORT, _BIND), and
// points the app at it through the environment. A backend that already answers on that
// port (another window's, or one serving the shop) is used as it is.
//
// When Qirvane quits it stops the backend it started on the loopback address. One it
// started for other computers (bound beyond loopback) keeps running, and the launcher
// says so on standard error with its process id.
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
  QString url() const { return url_; }

 private:
  Options options_;
  std::unique_ptr<QProcess> child_;
  qint64 detachedPid_ = 0;
  QString url_;
};

}  // namespace qirvane
