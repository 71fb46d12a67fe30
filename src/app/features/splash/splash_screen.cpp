#include "features/splash/splash_screen.h"

#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QElapsedTimer>
#include <QVBoxLayout>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <exception>

#include "core/account/account_store.h"
#include "core/account/app_mode.h"
#include "core/account/app_reboot.h"
#include "core/account/resume_session.h"
#include "core/khata/khata_draft.h"
#include "core/util/clock.h"
#include "core/auth/account_switcher.h"
#include "core/auth/auth_service.h"
#include "core/backend/backend_client.h"
#include "core/db/app_db.h"
#include "core/db/queries/deletion_queries.h"
#include "core/engage/push_service.h"
#include "core/engage/referral_providers.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/app_config_provider.h"
#include "core/stock/cost_engine.h"
#include "core/sync/realtime_service.h"
#include "core/sync/sync_providers.h"
#include "core/text/auto_text.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/account/mode_switch.h"
#include "features/common/account/sign_out.h"
#include "features/common/kit/turning_spinner.h"
#include "features/business/create_business_screen.h"
#include "features/employees/employee_auto_salary_pass.h"
#include "features/expenses/expense_recurring_pass.h"
#include "features/common/khata/khata_quick_view.h"
#include "features/common/account/lock_service.h"
#include "features/reminders/reminder_alerts.h"
#include "features/splash/splash_decision.h"
#include "features/splash/user_facts.h"
#include "features/tools/zakat_support.h"
#include "features/common/account/media_job_provider.h"
#include "features/portal/customer_mode.h"

namespace qirvane {

namespace {
// Start-up housekeeping beside the decision: the daily purge of old trash, as a long
// job of the account's database (a reboot cancels it). Its failure is ignored; the
// day stays recorded. A day that cannot be recorded (a refused write) skips the purge
// quietly: the next start tries again.
QCoro::Task<> purgeTrashOncePerDay(QPointer<ProviderContainer> container) {
  if (!container) co_return;
  try {
    DeletionQueries deletions(container->read(dbProvider));
    if (!deletions.claimTrashPurgeDay()) co_return;
    auto purge = deletions.purgeOldTrashAsJob();
    co_await purge;
  } catch (const std::exception&) {
  }
}

// The full cost rebuild a schema upgrade left owing ("cost_refold_owed"), as a long job
// of the account's database, after the first frame. Its failure is ignored.
QCoro::Task<> refoldOwedCosts(QPointer<ProviderContainer> container) {
  if (!container) co_return;
  try {
    auto refold = runOwedCostRefoldJob(container->read(dbProvider));
    co_await refold;
  } catch (const std::exception&) {
  }
}

// Books the repeating expenses that fell due; each notice goes to the push layer,
// which shows nothing on this desktop.
QCoro::Task<> postDueRepeatingExpenses(QPointer<ProviderContainer> container) {
  if (!container) co_return;
  RealtimeService* realtime = container->read(realtimeServiceProvider).service.get();
  QPointer<RealtimeService> rt = realtime;
  auto posting = postRepeatingExpenses(container, [rt](const ExpenseNotice& n) {
    if (!rt || !rt->showArrivedNotification) return;
    Payload data;
    data.set("route", n.route);
    rt->showArrivedNotification(n.title, n.body, QStringLiteral("expense_recurring"), data, std::nullopt, QString());
  });
  co_await posting;
}

// Writes the salaries that fell due; each notice goes to the push layer, which shows
// nothing on this desktop.
QCoro::Task<> postDueSalaries(QPointer<ProviderContainer> container) {
  if (!container) co_return;
  QPointer<RealtimeService> rt = container->read(realtimeServiceProvider).service.get();
  auto posting = postAutoSalaries(container, [rt](const SalaryNotice& n) {
    if (!rt || !rt->showArrivedNotification) return;
    Payload data;
    data.set("route", n.route);
    rt->showArrivedNotification(n.title, n.body, QStringLiteral("employee_salary"), data, std::nullopt, QString());
  });
  co_await posting;
}

bool holdsSomething(const SplashFacts& f) {
  return !f.owned.isEmpty() || !f.customer.isEmpty() || f.guarantees || !f.employee.isEmpty();
}

QCoro::Task<> syncQuietly(QPointer<SyncEngine> engine) {
  if (!engine) co_return;
  try {
    auto run = engine->syncNow();
    co_await run;
  } catch (const std::exception&) {
  }
}

}  // namespace

// The decision, run once per visit. It checks the screen after every wait and stops
// quietly once it is gone.
struct SplashDecider {
  // Sets the no-internet or the server-unreachable flag; never fails.
  static QCoro::Task<> probeNetwork(QPointer<SplashScreen> screen) {
    auto probing = AccountSwitcher::noNetwork();
    const bool none = co_await probing;
    if (!screen) co_return;
    if (none) {
      screen->state_.noInternet = true;
      screen->scheduleRender();
      co_return;
    }
    BackendClient* client = backendClient();
    bool failed = !client;
    if (client) {
      try {
        TableQuery q;
        q.table = QStringLiteral("app_config");
        q.columns = QStringLiteral("key");
        q.limit = 1;
        auto reading = client->select(q, CallOptions::limit(std::chrono::milliseconds(2500)));
        co_await reading;
      } catch (const std::exception&) {
        failed = true;
      }
    }
    if (screen && failed) {
      screen->state_.serverUnreachable = true;
      screen->scheduleRender();
    }
  }

  // Waits (45 s at most, or until continue) for the first pull to bring something of
  // the user's; answers the latest facts.
  static QCoro::Task<SplashFacts> waitForFirstDownload(QPointer<SplashScreen> screen, SplashFacts facts, QString user) {
    if (!screen || !screen->container_) co_return facts;
    ProviderContainer& c = *screen->container_;
    const AppStrings& s = c.read(stringsProvider);
    screen->tick(0.45, s[Txt::downloadingData]);
    spawn(probeNetwork(screen), screen, QStringLiteral("splash network probe"));
    QPointer<SyncEngine> engine = c.read(syncEngineProvider).engine.get();
    if (!engine) co_return facts;
    spawn(syncQuietly(engine), screen, QStringLiteral("first download"));
    screen->state_.waiting = true;
    screen->scheduleRender();
    const LoginKind login = facts.login;
    bool reread = false;
    QElapsedTimer clock;
    clock.start();
    qint64 waited = 0;
    while (clock.elapsed() < kFirstDownloadMs && !screen->state_.continued) {
      if (!engine) break;
      if (const auto p = engine->progress().value(); p && p->total > 0)
        screen->tick(std::clamp(0.45 + 0.5 * double(p->done) / double(p->total), 0.45, 0.95));
      if (engine->coreReady().value()) {
        facts = readUserFacts(c.read(dbProvider), user, login);
        reread = true;
        // An owner's businesses come with the first pull group: once it has arrived
        // there is nothing more to wait for, found or not (a new owner goes on to
        // create a business at once). Staff and customer rows may come later.
        if (holdsSomething(facts) || login == LoginKind::owner) break;
      }
      if (waited >= kSlowAfterMs && !screen->state_.noInternet && !screen->state_.serverUnreachable && !screen->state_.slow) {
        screen->state_.slow = true;
        screen->scheduleRender();
      }
      auto pause = QCoro::sleepFor(std::chrono::milliseconds(100));
      co_await pause;
      if (!screen || !screen->container_) co_return facts;
      waited += 100;
    }
    screen->state_.waiting = false;
    screen->scheduleRender();
    if (!reread) facts = readUserFacts(screen->container_->read(dbProvider), user, login);
    co_return facts;
  }

  // A decision that fails (a refused write, a database that cannot be read) is shown as
  // the error snack and leaves the screen offering Retry and Sign out, never a bar that
  // waits for ever.
  static QCoro::Task<> runOrOfferRetry(QPointer<SplashScreen> screen) {
    std::exception_ptr error;
    try {
      co_await run(screen);
    } catch (...) {
      error = std::current_exception();
    }
    if (!error) co_return;
    if (screen) {
      screen->state_.stuck = true;
      screen->scheduleRender();
    }
    std::rethrow_exception(error);
  }

  static constexpr qint64 kFirstDownloadMs = 45000;
  static constexpr qint64 kSlowAfterMs = 8000;

  static QCoro::Task<> run(QPointer<SplashScreen> screen) {
    if (!screen || !screen->container_) co_return;
    ProviderContainer& c = *screen->container_;
    AppDb& db = c.read(dbProvider);
    const AppStrings& s = c.read(stringsProvider);
    screen->tick(0.06, s[Txt::gettingReady]);
    c.read(homeTabProvider).set(0);
    c.read(customerShellIndexProvider).set(0);
    spawn(purgeTrashOncePerDay(screen->container_), screen, QStringLiteral("trash purge"));
    spawn(refoldOwedCosts(screen->container_), screen, QStringLiteral("owed cost refold"));
    spawn(postDueRepeatingExpenses(screen->container_), screen, QStringLiteral("repeating expenses"));
    spawn(postDueSalaries(screen->container_), screen, QStringLiteral("automatic salaries"));
    if (!db.getSetting(QStringLiteral("country"))) {
      db.setSetting(QStringLiteral("country"), QStringLiteral("PK"));
      db.setSetting(QStringLiteral("currency"), QStringLiteral("PKR"));
    }
    const auto user = currentUserId();
    if (!user) {
      screen->goTo(QStringLiteral("/login"));
      co_return;
    }
    {
      // A verified second factor this session has not passed yet.
      auto needs = sessionNeedsMfa();
      const bool mfa = co_await needs;
      if (!screen) co_return;
      if (mfa) {
        screen->goTo(QStringLiteral("/mfa-verify"));
        co_return;
      }
    }
    screen->tick(0.18, s[Txt::checkingAccount]);

    auto loading = AccountStore::load();
    AccountStore* roster = co_await loading;
    if (!screen) co_return;
    // The user's own database is another file: reboot once into it.
    if (const auto file = roster->fileOf(*user); file && *file != db.dbName() && rebootAskedFor() != *user) {
      rebootAskedFor() = *user;
      requestAppReboot();
      co_return;
    }
    const auto last = db.getSetting(QStringLiteral("last_user_id"));
    if (last && !last->isEmpty() && *last != *user) {
      if (rebootAskedFor() != *user) {
        rebootAskedFor() = *user;
        requestAppReboot();
        co_return;
      }
      const auto owner = roster->ownerOf(db.dbName());
      if (owner && *owner != *user) {
        // Another account's database: nothing is deleted.
        screen->state_.stuck = true;
        screen->scheduleRender();
        co_return;
      }
      // The former user's photos go with their data: the businesses are read first.
      const QStringList formerBusinesses = mediaBusinessesOf(db);
      auto wipe = db.wipeSyncedData();
      co_await wipe;
      if (!screen) co_return;
      clearFormerUserMedia(c, last, formerBusinesses);
      c.read(activeBusinessIdProvider).clear();
      c.read(activeCustomerBusinessIdProvider).clear();
      c.read(appModeProvider).clear();
    }
    db.setSetting(QStringLiteral("last_user_id"), *user);
    rebootAskedFor().reset();
    roster->claimFile(*user, db.dbName());
    // The user's own language, as chosen on any of their devices, from here on.
    c.read(languageProvider).load();
    {
      AccountSwitcher switcher(db, backendClient());
      auto remembering = switcher.rememberCurrent();
      co_await remembering;
      if (!screen) co_return;
    }
    if (c.read(lockServiceProvider).shouldLockOnColdStart()) c.read(lockedProvider).lock();
    screen->tick(0.32);

    QString email;
    if (const auto session = backendClient() ? backendClient()->currentSession() : std::nullopt) {
      email = session->user.email;
    } else if (roster->offlineUid() == *user) {
      email = roster->offlineEmail().value_or(QString());
    }
    SplashFacts facts = readUserFacts(db, *user, loginKindOf(email));
    screen->tick(0.45);
    if (needsFirstDownload(facts)) {
      auto waiting = waitForFirstDownload(screen, facts, *user);
      facts = co_await waiting;
      if (!screen) co_return;
    }
    screen->tick(1.0);
    {
      const SharedAppConfig config = c.read(appConfigRepoProvider);
      auto refreshing = config->refresh();
      co_await refreshing;
      if (!screen) co_return;
    }
    std::optional<QString> wanted = c.read(activeBusinessIdProvider).value();
    if (!wanted) wanted = db.getSetting(QStringLiteral("active_business_id"));
    if (!wanted) wanted = db.getSetting(ActiveBusinessNotifier::lastKeyFor(*user));
    const SplashLanding landing = decideLanding(facts, db.getSetting(QStringLiteral("app_mode")), wanted);
    switch (landing.landing) {
      case Landing::customerBlocked:
        screen->goTo(QStringLiteral("/access-blocked"));
        co_return;
      case Landing::createBusiness:
        screen->goTo(QStringLiteral("/create-business"));
        co_return;
      case Landing::home:
        break;
    }
    if (landing.mode) c.read(appModeProvider).set(*landing.mode);
    if (landing.businessId) c.read(activeBusinessIdProvider).setBusiness(*landing.businessId);
    registerDeviceSoon(c);
    // An invite code saved at sign-in is bound now that a user is in (nothing while the
    // programme is off).
    spawn(c.read(referralServiceProvider).runAtStartup(), &c, QStringLiteral("referral"));
    // Reminders that fall due while the program runs are shown on the desktop.
    startReminderAlerts(c);
    // The Ramadan zakat reminders are kept for each business the owner opens.
    startZakatReminders(c);
    goHomeOrResume(screen, landing.mode.value_or(appmode::kShopkeeper));
  }

  // The device's row, login and presence at the backend; not awaited, failures only logged.
  static void registerDeviceSoon(ProviderContainer& c) {
    const QString device = c.read(deviceIdProvider).value().valueOr(QString());
    if (!device.isEmpty()) spawn(PushService::registerDevice(device), nullptr, QStringLiteral("device registration"));
  }

  // Lands on the home route and, when resuming is on and this is not a reboot, pushes
  // the last place of this user and mode over it one turn later.
  static void goHomeOrResume(QPointer<SplashScreen> screen, const QString& mode) {
    if (!screen || !screen->container_) return;
    ProviderContainer& c = *screen->container_;
    std::optional<QString> target;
    try {
      AppDb& db = c.read(dbProvider);
      const bool enabled = resumeRecorderArmed(c.read(userPrefsProvider).get(QStringLiteral("resume_last_screen")));
      c.read(resumeEnabledProvider).set(enabled);
      const bool rebooted = takeJustRebooted();
      const auto sessionUser = AccountSwitcher::sessionUserId(backendClient());
      // A new khata is returned to only while its user's draft is fresh (known on every
      // landing, resumed or not).
      newKhataDraftFresh() = khata::KhataDraftStore::hasFresh(db, sessionUser, now());
      if (enabled && !rebooted) {
        const auto place = ResumeSession::read(db);
        if (place && place->usableFor(mode, sessionUser) && AppRouter::instance().resolve(place->route)) {
          target = place->route;
          QuickViewResume::loadPending(db, mode, sessionUser);
          c.read(homeTabProvider).set(place->tab >= 0 && place->tab <= 4 ? place->tab : 0);
        }
      }
    } catch (const std::exception&) {
      target.reset();
    }
    if (!target) QuickViewResume::pending().reset();
    screen->goTo(QStringLiteral("/"));
    // A notice tapped during start-up opens once the home is there.
    PushService::flushPendingTapSoon();
    if (target) {
      // The home itself is already there; any other place is pushed over it.
      const bool push = *target != QStringLiteral("/");
      if (push) screen->resumedTo_ = *target;
      const QString route = *target;
      QPointer<ProviderContainer> container(&c);
      QTimer::singleShot(0, &AppRouter::instance(), [route, push, container] {
        if (push) AppRouter::instance().pushLocation(route);
        // The quick view that was open over that place comes back over it.
        const auto sheet = QuickViewResume::pending();
        QuickViewResume::pending().reset();
        NavStack* view = AppRouter::instance().view();
        QWidget* top = view ? view->top() : nullptr;
        if (sheet && container && top)
          spawn(reopenKhataQuickView(top, *container, sheet->khataId, sheet->fromHome), top, QStringLiteral("quick view"));
      });
    }
  }
};

SplashScreen::SplashScreen(ProviderContainer& container, QWidget* parent) : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("SplashScreen"));
  setAutoFillBackground(true);
  name_ = new AutoText(this);
  bar_ = new QProgressBar(this);
  bar_->setObjectName(QStringLiteral("splashProgress"));
  bar_->setRange(0, 1000);
  bar_->setFixedWidth(260);
  bar_->setFixedHeight(6);
  // The filled part in the brand ink on a plain track, so the bar reads at a glance in
  // either theme.
  setFlatBarInk(bar_, [] { return sky().primary; });
  line_ = new AutoText(this);
  line_->setObjectName(QStringLiteral("splashStatus"));
  stuckBox_ = new QWidget(this);
  stuckText_ = new AutoText(stuckBox_);
  retry_ = new QPushButton(stuckBox_);
  retry_->setObjectName(QStringLiteral("splashStuckRetry"));
  retry_->setDefault(true);
  signOut_ = new QPushButton(stuckBox_);
  signOut_->setObjectName(QStringLiteral("splashStuckSignOut"));
  create_ = new QPushButton(stuckBox_);
  create_->setObjectName(QStringLiteral("splashStuckCreate"));
  create_->setProperty("qirvaneButton", QStringLiteral("text"));
  auto* sl = new QVBoxLayout(stuckBox_);
  sl->setSpacing(10);
  sl->addWidget(stuckText_);
  sl->addWidget(retry_, 0, Qt::AlignHCenter);
  sl->addWidget(signOut_, 0, Qt::AlignHCenter);
  sl->addWidget(create_, 0, Qt::AlignHCenter);
  stuckBox_->setMaximumWidth(420);
  waitBox_ = new QWidget(this);
  waitText_ = new AutoText(waitBox_);
  continue_ = new QPushButton(waitBox_);
  continue_->setObjectName(QStringLiteral("splashContinue"));
  auto* wl = new QVBoxLayout(waitBox_);
  wl->setSpacing(10);
  wl->addWidget(waitText_);
  wl->addWidget(continue_, 0, Qt::AlignHCenter);
  waitBox_->setFixedWidth(420);
  continue_->setMinimumWidth(180);
  connect(continue_, &QPushButton::clicked, this, &SplashScreen::continueNow);
  connect(retry_, &QPushButton::clicked, this, &SplashScreen::retryDecide);
  connect(signOut_, &QPushButton::clicked, this, [this] {
    if (container_) signOutCurrentAccount(this, *container_);
  });
  connect(create_, &QPushButton::clicked, this, [this] { goTo(QStringLiteral("/create-business")); });

  auto* l = new QVBoxLayout(this);
  l->addStretch(1);
  l->addWidget(name_, 0, Qt::AlignHCenter);
  l->addSpacing(16);
  l->addWidget(bar_, 0, Qt::AlignHCenter);
  l->addWidget(line_, 0, Qt::AlignHCenter);
  l->addSpacing(16);
  l->addWidget(waitBox_, 0, Qt::AlignHCenter);
  l->addWidget(stuckBox_, 0, Qt::AlignHCenter);
  l->addStretch(1);
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  scheduleRender();
}

void SplashScreen::showEvent(QShowEvent* e) {
  Screen::showEvent(e);
  if (started_) return;
  started_ = true;
  QTimer::singleShot(0, this, &SplashScreen::decide);  // after the first frame
}

void SplashScreen::decide() {
  spawn(SplashDecider::runOrOfferRetry(QPointer<SplashScreen>(this)), this, QStringLiteral("splash decision"));
}

void SplashScreen::retryDecide() {
  state_ = State{};
  scheduleRender();
  decide();
}

void SplashScreen::continueNow() { state_.continued = true; }

void SplashScreen::tick(double progress, std::optional<QString> status) {
  state_.progress = progress;
  if (status) state_.status = status;
  scheduleRender();
}

void SplashScreen::goTo(const QString& location) {
  landedOn_ = location;
  AppRouter::instance().go(location);
}

void SplashScreen::render() {
  if (!container_) return;
  const AppStrings& s = container_->read(stringsProvider);
  const SkyTokens& t = sky();
  QPalette p = palette();
  p.setColor(QPalette::Window, t.canvas);
  setPalette(p);
  AutoTextContent name;
  name.text = s[Txt::appName];
  QFont f = font();
  f.setPixelSize(34);
  f.setWeight(QFont::ExtraBold);
  name.style.font = f;
  name.style.color = t.primary;
  name_->setContent(name);
  bar_->setValue(int(state_.progress * 1000));
  AutoTextContent line;
  line.text = state_.status.value_or(s[Txt::gettingReady]) + QStringLiteral(" · ") +
              QString::number(qRound(state_.progress * 100)) + QLatin1Char('%');
  line.style.color = t.muted;
  line_->setContent(line);
  stuckBox_->setVisible(state_.stuck);
  bar_->setVisible(!state_.stuck);
  line_->setVisible(!state_.stuck);
  AutoTextContent stuck;
  stuck.text = s[Txt::splashStuck];
  stuck.align = Qt::AlignHCenter;
  stuck.style.color = t.ink;
  stuckText_->setContent(stuck);
  const bool problem = state_.waiting && (state_.noInternet || state_.serverUnreachable || state_.slow);
  if (problem) {
    AutoTextContent wait;
    wait.text = state_.noInternet ? s[Txt::noInternetDownload]
                : state_.serverUnreachable ? s[Txt::internetSlow]
                                           : s[Txt::downloadingAlmost];
    wait.align = Qt::AlignHCenter;
    wait.style.color = t.ink;
    waitText_->setContent(wait);
    continue_->setText(state_.slow && !state_.noInternet && !state_.serverUnreachable ? s[Txt::continueAnyway]
                                                                                       : s[Txt::continueOffline]);
    continue_->adjustSize();
    continue_->updateGeometry();
  }
  waitBox_->setVisible(problem && !state_.stuck);
  retry_->setText(s[Txt::retry]);
  signOut_->setText(s[Txt::signOut]);
  create_->setText(s[Txt::splashCreateBusiness]);
}

}  // namespace qirvane

namespace qirvane {

void registerAccountScreens(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("SplashScreen"), [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
    return new SplashScreen(c, parent);
  });
  registerBusinessScreens(container);
  installAccountActions();
}

}  // namespace qirvane
