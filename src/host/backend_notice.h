#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

#include "core/backend/backend_client.h"
#include "features/common/kit/snack_bar.h"
#include "local_backend_launcher.h"

namespace qirvane {

// Says on the window, for as long as it lasts, that the local backend is not there:
// down (ended, being started again) or unavailable (its port is another's), or that the
// backend answering at the client's address refuses its key (another shop's). It stays
// until the backend is back: another message may take its place for a while, and it
// returns when that one goes, above whatever the window shows.
class LocalBackendNotice : public QObject {
 public:
  LocalBackendNotice(LocalBackendLauncher& launcher, QWidget* window, BackendClient* client = nullptr);
  // The text for a state (empty: nothing to say); a refused key at `address` when the
  // local backend has nothing to say.
  static QString textFor(LocalBackendLauncher::State state, bool keyRefused = false, const QString& address = {});

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void show();
  void reassert();

  QWidget* window_;
  LocalBackendLauncher::State state_;
  QPointer<BackendClient> client_;
  QString address_;
  QString text_;
  QPointer<SnackBar> shown_;
  bool queued_ = false;
};

// A start of a user whose Qirvane is open elsewhere (another screen or login of theirs,
// which a second start cannot reach): a window that says so, closed by its button.
void tellAlreadyOpen();

}  // namespace qirvane
