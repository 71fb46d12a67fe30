#pragma once
// The running app over one account at a time. Start-up finds the account (the
// backend session's user, else the roster's offline account), opens its boot (its
// own database and provider container), settles the database for it and builds the
// window's content over it. A reboot (account switch, sign-out, a sign-in or a
// logout from elsewhere) takes the content down, disposes the old boot in order,
// purges a signed-out account's files when asked, and starts again. Every start
// opens "/splash", which decides where the account lands.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/providers/provider_container.h"
#include "core/sync/realtime_service.h"

class QWidget;

namespace qirvane {

class SyncScheduler;

class AppBoot;
class SessionGuard;

class AppRunner : public QObject {
  Q_OBJECT
 public:
  // Whether boots start background sync (on in the program; the test harness turns it
  // off so tests drive sync themselves, and a test of the whole program turns it on).
  static void setBackgroundSync(bool on);
  static bool backgroundSync();

  // setContent puts the app's content into the window (and takes it out with null).
  explicit AppRunner(std::function<void(QWidget*)> setContent, QObject* parent = nullptr);
  ~AppRunner() override;

  QCoro::Task<> start();
  QCoro::Task<> reboot(std::optional<QString> purgeUid);
  // After a sign-out: the notice of an ended membership, if one was met, then the reboot.
  QCoro::Task<> leaveSignedOut();

  AppBoot* boot() const { return boot_.get(); }
  QWidget* root() const { return root_; }
  // Extra overrides for every boot's container (tests).
  void setOverrides(std::vector<Override> overrides) { overrides_ = std::move(overrides); }
  int boots() const { return boots_; }
  // The running boot's background sync (none while it is off or down).
  SyncScheduler* scheduler() const { return scheduler_.get(); }
  RealtimeService* realtime() const { return realtime_.data(); }

 signals:
  // A start finished: the content is up (or the error page with its retry).
  void started();

 private:
  // Adds a signed-out account to the ones whose files the next reboot deletes.
  void askPurge(const std::optional<QString>& userId);
  void showRoot();
  void showError(const QString& detail);
  void takeDown();
  void followAuth();
  // Saves the current place unless it is the one saved last (`force`: even then).
  void recordPlace(bool force = false);
  void dropFrame();
  void followRealtime();
  // Subscribes the realtime channel to the active business (again when `fresh`, as
  // after a restored session), or leaves it when there is none.
  void subscribeRealtime(bool fresh = false);

  std::function<void(QWidget*)> setContent_;
  std::vector<Override> overrides_;
  std::unique_ptr<AppBoot> boot_;
  std::unique_ptr<SessionGuard> guard_;
  // Background sync of the running boot: started with its content, stopped before it.
  std::unique_ptr<SyncScheduler> scheduler_;
  std::unique_ptr<QObject> authListener_;
  QPointer<RealtimeService> realtime_;
  std::unique_ptr<QObject> activation_;
  QPointer<QWidget> root_;
  // The brand-coloured frame shown while a reboot runs.
  QPointer<QWidget> frame_;
  QString lastPlace_;
  // Signed-out accounts whose files go once the old database is closed: every one asked
  // for, also when several sign-outs meet in one reboot.
  QStringList pendingPurges_;
  // The signed-in user the running boot opened its database for (none when it opened
  // the signed-out or the offline account's file).
  std::optional<QString> bootUser_;
  bool bootOffline_ = false;
  bool busy_ = false;
  bool again_ = false;
  bool scheduled_ = false;
  int boots_ = 0;
};

}  // namespace qirvane
