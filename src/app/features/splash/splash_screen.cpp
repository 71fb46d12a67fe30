#include "features/splash/splash_screen.h"

#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "core/account/account_store.h"
#include "core/account/app_mode.h"
#include "core/account/app_reboot.h"
#include "core/auth/account_switcher.h"
#include "core/backend/backend_client.h"
#include "core/db/app_db.h"
#include "core/db/queries/deletion_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/text/auto_text.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/account/mode_switch.h"
#include "features/account/sign_out.h"
#include "features/business/create_business_screen.h"
#include "features/lock/lock_service.h"
#include "features/splash/splash_decision.h"
#include "features/splash/user_facts.h"

namespace qirvane {

namespace {
// Start-up housekeeping beside the decision: the daily purge of old trash, as a long
// job of the account's database (a reboot cancels it). Its failure is ignored; the
// day stays recorded.
QCoro::Task<> purgeTrashOncePerDay(QPointer<ProviderContainer> container) {
  if (!container) co_return;
  DeletionQueries deletions(container->read(dbProvider));
  if (!deletions.claimTrashPurgeDay()) co_return;
  try {
    auto purge = deletions.purgeOldTrashAsJob();
    co_await purge;
  } catch (const std::exception&) {
  }
}
}  // namespace

// The decision, run once per visit. It checks the screen after every wait and stops
// quietly once it is gone.
struct SplashDecider {
  static QCoro::Task<> run(QPointer<SplashScreen> screen) {
    if (!screen || !screen->container_) co_return;
    ProviderContainer& c = *screen->container_;
    AppDb& db = c.read(dbProvider);
    const AppStrings& s = c.read(stringsProvider);
    screen->tick(0.06, s[Txt::gettingReady]);
    c.read(homeTabProvider).set(0);
    spawn(purgeTrashOncePerDay(screen->container_), screen, QStringLiteral("trash purge"));
    if (!db.getSetting(QStringLiteral("country"))) {
      db.setSetting(QStringLiteral("country"), QStringLiteral("PK"));
      db.setSetting(QStringLiteral("currency"), QStringLiteral("PKR"));
    }
    const auto user = currentUserId();
    if (!user) {
      screen->goTo(QStringLiteral("/login"));
      co_return;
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
      auto wipe = db.wipeSyncedData();
      co_await wipe;
      if (!screen) co_return;
      c.read(activeBusinessIdProvider).clear();
      c.read(appModeProvider).clear();
    }
    db.setSetting(QStringLiteral("last_user_id"), *user);
    rebootAskedFor().reset();
    roster->claimFile(*user, db.dbName());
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
    const SplashFacts facts = readUserFacts(db, *user, loginKindOf(email));
    screen->tick(1.0);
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
    takeJustRebooted();
    screen->goTo(QStringLiteral("/"));
  }
};

SplashScreen::SplashScreen(ProviderContainer& container, QWidget* parent) : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("SplashScreen"));
  setAutoFillBackground(true);
  name_ = new AutoText(this);
  bar_ = new QProgressBar(this);
  bar_->setObjectName(QStringLiteral("splashProgress"));
  bar_->setRange(0, 1000);
  bar_->setTextVisible(false);
  bar_->setFixedWidth(260);
  bar_->setFixedHeight(6);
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

void SplashScreen::decide() { spawn(SplashDecider::run(QPointer<SplashScreen>(this)), this, QStringLiteral("splash decision")); }

void SplashScreen::retryDecide() {
  state_ = State{};
  scheduleRender();
  decide();
}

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
