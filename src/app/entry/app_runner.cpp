#include "entry/app_runner.h"

#include "core/sync/sync_providers.h"
#include "core/sync/realtime_service.h"
#include "core/sync/sync_scheduler.h"

#include <QDir>
#include <QApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QPointer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <exception>
#include <utility>

#include "core/account/account_startup.h"
#include "core/account/account_store.h"
#include "core/account/app_mode.h"
#include "core/account/app_reboot.h"
#include "core/account/resume_session.h"
#include "core/auth/account_switcher.h"
#include "core/auth/session_guard.h"
#include "core/backend/backend_client.h"
#include "core/boot/app_boot.h"
#include "core/db/app_db.h"
#include "core/engage/push_service.h"
#include "core/l10n/language_notifier.h"
#include "core/media/upload_service.h"
#include "core/nav/app_router.h"
#include "core/nav/route_guard.h"
#include "core/prefs/account_notifiers.h"
#include "core/repos/app_config_repo.h"
#include "core/providers/shared_providers.h"
#include "core/theme/platform_scheme.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/log.h"
#include "features/lock/lock_overlay.h"
#include "features/portal/customer_mode.h"
#include "entry/access_end_notice.h"
#include "entry/app_root.h"
#include "entry/index_build_notice.h"
#include "features/splash/update_required_screen.h"
#include "features/common/kit/user_write.h"

namespace qirvane {

namespace {
// "system" takes the desktop's own choice of dark or light. A shown window fades from
// the old look to the new one.
void applyTheme(ThemeMode mode, QWidget* window = nullptr) {
  const bool dark = mode == ThemeMode::dark || (mode == ThemeMode::system && PlatformScheme::instance().prefersDark());
  ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight(), window);
}

// A click that no control inside the page takes for itself (its press and its release
// both pass up to the root) takes the keyboard focus from whatever control holds it, so
// the page's own keys work again. A control that acts on the release alone (a
// suggestion row, a keypad key) keeps the field's focus.
class RootPressDropsFocus : public QObject {
 public:
  explicit RootPressDropsFocus(QWidget* root) : QObject(root), root_(root) { root->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != root_) return false;
    if (e->type() == QEvent::MouseButtonPress) {
      pressed_ = true;
    } else if (e->type() == QEvent::MouseButtonRelease) {
      QWidget* focused = QApplication::focusWidget();
      if (std::exchange(pressed_, false) && focused && root_->isAncestorOf(focused)) focused->clearFocus();
    }
    return false;
  }

 private:
  QWidget* root_;
  bool pressed_ = false;
};

QCoro::Task<> refreshRemoteConfig() {
  AppConfigRepo config(backendClient());
  auto refreshing = config.refresh();
  co_await refreshing;
}

// The frame shown while a reboot runs: the brand colour and nothing of the old account.
QWidget* rebootFrame() {
  auto* frame = new QWidget;
  frame->setObjectName(QStringLiteral("rebootFrame"));
  QPalette p = frame->palette();
  p.setColor(QPalette::Window, QColor(0xFF0369A1));
  frame->setPalette(p);
  frame->setAutoFillBackground(true);
  return frame;
}
}  // namespace

AppRunner::AppRunner(std::function<void(QWidget*)> setContent, QObject* parent)
    : QObject(parent), setContent_(std::move(setContent)) {
  // English (UK) is the one locale: the toolkit's own controls (dates, numbers, the
  // first day of the week) follow it whatever the machine's.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
  setAppRebootHook([this](std::optional<QString> purge) {
    askPurge(purge);
    if (busy_) {
      again_ = true;  // one more round once this one is up
      return;
    }
    // Requests of the same moment (a switch and the sign-in it announces) make one reboot.
    if (scheduled_) return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
      scheduled_ = false;
      spawn(reboot(std::nullopt), this, QStringLiteral("reboot"));
    });
  });
}

AppRunner::~AppRunner() {
  setAppRebootHook({});
  // The window that holds the content may be part-way through its own destruction
  // (the runner is its child): it is not called back, the content is deleted directly.
  setContent_ = nullptr;
  takeDown();
  boot_.reset();  // the same order, waited for in place
}

namespace {
bool& backgroundSyncFlag() {
  static bool on = true;
  return on;
}
}  // namespace

void AppRunner::setBackgroundSync(bool on) { backgroundSyncFlag() = on; }
bool AppRunner::backgroundSync() { return backgroundSyncFlag(); }

void AppRunner::dropFrame() {
  if (!frame_) return;
  QPointer<QWidget> frame = std::exchange(frame_, nullptr);
  delete frame.data();
}

void AppRunner::takeDown() {
  activation_.reset();
  if (realtime_) realtime_->unsubscribe();
  realtime_ = nullptr;
  scheduler_.reset();
  authListener_.reset();
  if (guard_) guard_->stop();
  guard_.reset();
  setDesktopVerdictSource({});
  if (root_) {
    AppRouter::instance().setView(nullptr);
    QPointer<QWidget> old = root_;
    root_ = nullptr;
    if (setContent_) setContent_(nullptr);
    delete old.data();  // every screen goes before its boot
  }
}

QCoro::Task<> AppRunner::start() {
  if (busy_) co_return;
  busy_ = true;
  QPointer<AppRunner> self(this);
  try {
    auto planning = planStart(backendClient());
    StartPlan plan = co_await planning;
    if (!self) co_return;
    bootUser_ = plan.offline ? std::nullopt : plan.userId;
    bootOffline_ = plan.offline;
    QDir().mkpath(AppDb::databaseFolder());
    auto creating = AppBoot::createAt(AppDb::fileFor(plan.dbName), plan.dbName, overrides_);
    std::unique_ptr<AppBoot> boot = co_await creating;
    if (!self) co_return;
    boot_ = std::move(boot);
    auto settling = settleOpenedDatabase(boot_->db(), plan);
    co_await settling;
    if (!self) co_return;
    guard_ = std::make_unique<SessionGuard>(boot_->db(), backendClient());
    guard_->start();
    ++boots_;
    showRoot();
  } catch (const std::exception& e) {
    logLine("[boot] ", QStringLiteral("start failed: ") + QString::fromUtf8(e.what()));
    if (self) showError(QString::fromUtf8(e.what()));
  }
  if (!self) co_return;
  busy_ = false;
  emit started();
  if (again_) {
    again_ = false;
    requestAppReboot();
  }
}

void AppRunner::showRoot() {
  ProviderContainer& c = boot_->container();
  // The stored theme before the first frame.
  applyTheme(c.read(themeModeProvider).value());
  // The active customer business is read before the first screen, for every mode.
  loadActiveCustomerBusiness(c);
  c.listen(themeModeProvider, this, [this](ThemeModeNotifier& n) { applyTheme(n.value(), root_ ? root_->window() : nullptr); });
  // The desktop gate: a session or the roster's offline account counts as signed in.
  setDesktopVerdictSource([this] {
    if (!boot_) return DesktopRouteVerdict::toSplash;
    const bool session = backendClient() && backendClient()->currentSession().has_value();
    AccountStore* roster = AccountStore::loaded();
    const bool offline = roster && roster->offlineUid().has_value();
    return desktopRouteVerdict(boot_->container().read(appModeProvider).value(), session || offline);
  });
  QWidget* root = createRootWidget(nullptr, &c);
  root->setObjectName(QStringLiteral("appContent"));
  new RootPressDropsFocus(root);
  new LockOverlay(root, c);
  installUpdateGate(root, c);
  root_ = root;
  if (setContent_) setContent_(root);
  dropFrame();
  followAuth();
  // Changes go out and come in by themselves: on start, on every write (debounced),
  // when the network returns and on a retry timer.
  if (backgroundSync()) {
    if (SyncEngine* engine = c.read(syncEngineProvider).engine.get()) {
      // Parked photos go out with every run and on the retry timer; the queue's size
      // keeps the retry armed while photos wait.
      SyncScheduler::Services services;
      QPointer<UploadService> uploads(&c.read(uploadServiceProvider));
      services.drainMedia = [uploads] {
        if (uploads) uploads->drain();
      };
      services.pendingMedia = [uploads] { return uploads ? uploads->pendingCount() : 0; };
      // The device's presence at start, every 120 s and on resume.
      services.touchPresence = [] { spawn(PushService::touchPresence(), nullptr, QStringLiteral("presence")); };
      // An account opened offline gets its session back from its saved token on a kick
      // (start, a returning network, the retry), and then syncs.
      services.offlineAccountMode = [] { return OfflineSwitch::activeUid().has_value(); };
      services.tryRestore = [] { return OfflineSwitch::tryRestore(backendClient()); };
      scheduler_ = std::make_unique<SyncScheduler>(*engine, services);
      // The notice that holds the input while a first pull builds its indexes.
      installIndexBuildNotice(root, c);
      connect(uploads.data(), &UploadService::changed, scheduler_.get(), &SyncScheduler::mediaQueueChanged);
      scheduler_->start();
      // Any answer from the backend ends a wait for the network at once.
      if (BackendClient* client = backendClient())
        connect(client, &BackendClient::reached, scheduler_.get(), &SyncScheduler::backendReached);
      auto wasOffline = std::make_shared<bool>(false);
      c.listen(connectivityProvider, this, [this, wasOffline](AsyncCell<bool>& cell) {
        if (!cell.value().hasValue()) return;
        const bool online = cell.value().valueOr(true);
        if (scheduler_) scheduler_->connectivityChanged(online);
        // A channel closed while the network was away joins again.
        if (online && std::exchange(*wasOffline, false)) subscribeRealtime(true);
        if (!online) *wasOffline = true;
      });
    }
    followRealtime();
  }
  // Leaving the window saves the place even when it did not change; coming back reads
  // the remote configuration again (a switch or a required update set meanwhile) and
  // pulls what changed.
  activation_ = std::make_unique<QObject>();
  onApplicationState(activation_.get(), [this](Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive) {
      recordPlace(true);
      return;
    }
    spawn(refreshRemoteConfig(), activation_.get(), QStringLiteral("config refresh"));
    if (scheduler_) scheduler_->appResumed();
  });
  // The place recorder: every move of the router and of the home tab, while resuming
  // is on and a session user is known.
  connect(&AppRouter::instance(), &AppRouter::locationChanged, root, [this] { recordPlace(); });
  c.listen(homeTabProvider, root, [this](HomeTabNotifier&) { recordPlace(); });
  c.listen(customerShellIndexProvider, root, [this](CustomerShellIndexNotifier&) { recordPlace(); });
}


void AppRunner::followRealtime() {
  if (!boot_ || !root_) return;
  ProviderContainer& c = boot_->container();
  realtime_ = c.read(realtimeServiceProvider).service.get();
  if (!realtime_) return;
  subscribeRealtime();
  c.listen(activeBusinessIdProvider, root_, [this](ActiveBusinessNotifier&) { subscribeRealtime(); });
  c.listen(activeCustomerBusinessIdProvider, root_, [this](ActiveCustomerBusinessNotifier&) { subscribeRealtime(); });
}

void AppRunner::subscribeRealtime(bool fresh) {
  if (!boot_ || !realtime_) return;
  std::optional<QString> business = boot_->container().read(activeBusinessIdProvider).value();
  // Without a shop of one's own the channel follows the active customer business.
  if (!business || business->isEmpty()) business = boot_->container().read(activeCustomerBusinessIdProvider).value();
  if (!business || business->isEmpty()) {
    realtime_->unsubscribe();
    return;
  }
  if (fresh) realtime_->unsubscribe();
  realtime_->subscribe(*business);
}

void AppRunner::recordPlace(bool force) {
  if (!boot_ || !root_) return;
  ProviderContainer& c = boot_->container();
  if (!c.read(resumeEnabledProvider).value()) return;
  const auto user = AccountSwitcher::sessionUserId(backendClient());
  if (!user) return;
  const QString location = withoutOneShotParams(AppRouter::instance().currentLocation());
  const QString mode = c.read(appModeProvider).value().value_or(appmode::kShopkeeper);
  // A customer's place is the portal's tab, anyone else's the home tab.
  const int tab = mode == appmode::kCustomer ? c.read(customerShellIndexProvider).value() : c.read(homeTabProvider).value();
  const QString key = *user + u'|' + mode + u'|' + location + u'|' + QString::number(tab);
  if (!force && key == lastPlace_) return;
  // The place is kept for the next start only: a refused write (a full disk) is logged
  // and tried again on the next move, and never stops the move itself.
  try {
    ResumeSession::save(boot_->db(), mode, location, tab, *user);
    lastPlace_ = key;
  } catch (const std::exception& e) {
    logLine("[resume] ", QStringLiteral("place not saved: ") + QString::fromUtf8(e.what()));
  }
}

void AppRunner::followAuth() {
  BackendClient* client = backendClient();
  if (!client) return;
  authListener_ = std::make_unique<QObject>();
  // The account this boot opened, not the session now: a sign-in that finished while
  // the boot was opening the signed-out file has already happened, and the boot must
  // still make way for the account's own.
  const std::optional<QString> startUser = bootUser_;
  auto replayed = std::make_shared<bool>(false);
  client->listenAuthState(authListener_.get(), [this, startUser, replayed](const AuthState& state) {
    if (!*replayed) {
      *replayed = true;  // the state this boot started from
      return;
    }
    if (state.event == AuthEvent::signedOut) {
      if (realtime_) realtime_->unsubscribe();
      // An offline switch signs out on its way; the switch reboots by itself.
      if (std::exchange(AccountSwitcher::switchingOffline(), false)) return;
      // Signed out here or from elsewhere: the next start has no session. A sign-out
      // that ended the member's place in a shop is noted by the sync engine in this
      // same turn, after this event: he is told first, and a removed login's file goes.
      QTimer::singleShot(0, this, [this] { spawn(leaveSignedOut(), this, QStringLiteral("sign-out")); });
    } else if (state.event == AuthEvent::signedIn && state.session &&
               OfflineSwitch::consumeExpectedRestore(state.session->user.id)) {
      // The offline account came back online: the screens stay, the channel joins
      // again with the restored session.
      subscribeRealtime(true);
      return;
    } else if (state.event == AuthEvent::signedIn && state.session && state.session->user.id != startUser) {
      // Another account: every service is rebuilt over its own database.
      requestAppReboot();
    }
  });
  const auto session = client->currentSession();
  if (!bootOffline_ && session && !session->user.id.isEmpty() && session->user.id != startUser) {
    // Signed in as another account while this boot opened: its state was replayed
    // above and is not an event of its own.
    requestAppReboot();
  }
}

QCoro::Task<> AppRunner::leaveSignedOut() {
  QPointer<AppRunner> self(this);
  const std::optional<AccessEnd> end = takeAccessEnd();
  if (end) {
    auto telling = showAccessEndNotice(root_, *end);
    co_await telling;
    if (!self) co_return;
  }
  requestAppReboot(end && end->removed ? std::optional<QString>(end->userId) : std::nullopt);
}

void AppRunner::showError(const QString& detail) {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("startError"));
  auto* l = new QVBoxLayout(page);
  l->addStretch(1);
  auto* text = new QLabel(currentStrings()[Txt::startFailed], page);
  text->setAlignment(Qt::AlignCenter);
  text->setToolTip(detail);
  l->addWidget(text);
  auto* retry = new QPushButton(currentStrings()[Txt::retry], page);
  retry->setObjectName(QStringLiteral("startRetry"));
  retry->setDefault(true);
  l->addWidget(retry, 0, Qt::AlignHCenter);
  l->addStretch(1);
  connect(retry, &QPushButton::clicked, this, [] { requestAppReboot(); });
  root_ = page;
  if (setContent_) setContent_(page);
  dropFrame();
}

void AppRunner::askPurge(const std::optional<QString>& userId) {
  if (userId && !userId->isEmpty() && !pendingPurges_.contains(*userId)) pendingPurges_.append(*userId);
}

QCoro::Task<> AppRunner::reboot(std::optional<QString> purgeUid) {
  askPurge(purgeUid);
  if (busy_) {
    again_ = true;
    co_return;
  }
  busy_ = true;
  QPointer<AppRunner> self(this);
  takeDown();
  if (setContent_ && !frame_) {
    frame_ = rebootFrame();
    setContent_(frame_);
  }
  forgetLastKnownUserId();
  try {
    std::unique_ptr<AppBoot> old = std::move(boot_);
    auto disposing = AppBoot::disposeRest(std::move(old));
    co_await disposing;
    if (!self) co_return;
    // The old database is closed: a signed-out account's files can go.
    if (!pendingPurges_.isEmpty()) {
      const QStringList purges = std::exchange(pendingPurges_, QStringList());
      auto loading = AccountStore::load();
      AccountStore* roster = co_await loading;
      for (const QString& user : purges) roster->purgeAccountFile(user);
      if (!self) co_return;
    }
  } catch (const std::exception& e) {
    // The window never stays blank: the error shows with its retry.
    logLine("[boot] ", QStringLiteral("reboot failed: ") + QString::fromUtf8(e.what()));
    if (!self) co_return;
    busy_ = false;
    showError(QString::fromUtf8(e.what()));
    emit started();
    co_return;
  }
  setJustRebooted(true);
  busy_ = false;
  auto starting = start();
  co_await starting;
}

}  // namespace qirvane
