#pragma once
// A shop with loan people and lines written through the loan repository, a container
// over its database with the rights a test grants (all of them unless told), the loan
// screens registered and a page stack.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QTest>
#include <QTimeZone>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <optional>

#include "controls/controls_test_util.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/loan_repo.h"
#include "core/repos/money_providers.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/clock.h"
#include "features/common/snack_bar.h"
#include "features/loans/loan_screens.h"
#include "support/background_reads.h"
#include "support/memory_language.h"
#include "support/test_env.h"

namespace qirvane::test {

inline QDateTime loanDay(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(12, 0)); }

struct LoanShop {
  explicit LoanShop(std::optional<QSet<QString>> rights = std::nullopt, QSize size = QSize(1000, 760))
      : granted(std::move(rights)) {
    qputenv("TZ", "Asia/Karachi");
    tzset();
    static int made = 0;
    db = AppDb::openFile(testDir() + QStringLiteral("/loans%1.sqlite").arg(++made), QStringLiteral("loans"));
    setLastKnownUserId(QStringLiteral("owner"));
    run("INSERT INTO businesses (id, owner_id, name, currency, created_at, updated_at) VALUES ('biz', 'owner', 'Shop', 'PKR', 0, 0)");
    run("INSERT INTO business_members (id, business_id, user_id, role, created_at, updated_at) VALUES ('bm', 'biz', 'owner', "
        "'owner', 0, 0)");
    db->setCursor(QStringLiteral("wallets"), QDateTime::currentDateTime());
    db->setCursor(QStringLiteral("expense_categories"), QDateTime::currentDateTime());
    std::vector<Override> overrides{
        dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
        hasPermProvider.overrideWith(
            [this](Ref&, const QString& key) { return std::make_shared<bool>(!granted || granted->contains(key)); }),
        languageProvider.overrideWithValue(std::shared_ptr<LanguageNotifier>(&language.notifier(), [](LanguageNotifier*) {}))};
    container = std::make_unique<ProviderContainer>(overrides);
    container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz"));
    registerLoanScreens(*container);
    window = std::make_unique<QWidget>();
    setProviderContainer(window.get(), container.get());
    auto* l = new QVBoxLayout(window.get());
    l->setContentsMargins(0, 0, 0, 0);
    stack = new NavStack(window.get());
    l->addWidget(stack);
    base = new QWidget(stack);
    stack->pushPage(base, QStringLiteral("base"));
    AppRouter::instance().setView(stack);
    window->resize(size);
    window->show();
    settle();
  }
  ~LoanShop() {
    AppRouter::instance().setView(nullptr);
    window.reset();
    settle();
    container.reset();
    if (db) db->close();
    forgetLastKnownUserId();
  }
  LoanShop(const LoanShop&) = delete;
  LoanShop& operator=(const LoanShop&) = delete;

  template <typename... A>
  void run(const char* sql, const A&... args) {
    db->connection().run(QString::fromUtf8(sql), args...);
  }
  template <typename... A>
  qint64 count(const char* sql, const A&... args) {
    return query::scalar<qint64>(db->connection(), QString::fromUtf8(sql), args...);
  }
  LoanRepo& repo() { return container->read(loanRepoProvider); }
  QString person(const QString& name, const std::optional<QString>& phone = std::nullopt) {
    return repo().createPerson(QStringLiteral("owner"), QStringLiteral("biz"), name, phone);
  }
  db::LoanPerson row(const QString& id) { return *repo().getPerson(id); }
  QString line(const QString& personId, const QString& kind, qint64 amount, const QDateTime& day,
               const LoanTxnArgs& args = {}) {
    return *repo().addTxn(QStringLiteral("owner"), amount, QStringLiteral("biz"), kind, row(personId), day, args);
  }
  void wallet(const QString& id, const QString& name, bool archived = false) {
    run("INSERT INTO wallets (id, business_id, kind, name, is_archived, created_at, updated_at) VALUES (?, 'biz', 'bank', ?, ?, 0, 0)",
        id, name, archived ? 1 : 0);
  }
  QString snack() {
    auto* host = SnackBarHost::of(window.get());
    return host && host->current() ? host->current()->message() : QString();
  }
  QWidget* open(const QString& location) {
    AppRouter::instance().pushLocation(location);
    settle();
    return stack->top();
  }
  void settle() {
    for (int round = 0; round < 4; ++round) {
      test::settle(4);
      settleBackgroundReads();
    }
  }

  ScopedVirtualTime clock{QDateTime(QDate(2024, 3, 20), QTime(12, 0), QTimeZone::utc()).toMSecsSinceEpoch()};
  test::MemoryLanguage language{AppLanguage::en};
  std::optional<QSet<QString>> granted;
  std::unique_ptr<AppDb> db;
  std::unique_ptr<ProviderContainer> container;
  std::unique_ptr<QWidget> window;
  NavStack* stack = nullptr;
  QWidget* base = nullptr;
};

inline void forEachLoanLook(const std::function<void(LoanShop&, const QString& tail)>& shoot) {
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight(), nullptr);
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        LoanShop shop(std::nullopt, size);
        shop.language.notifier().setValue(lang);
        setCurrentLanguage(&shop.language.notifier());
        shoot(shop, QStringLiteral("%1_%2_%3").arg(size.width()).arg(dark ? u"dark" : u"light").arg(appLanguageName(lang)));
        setCurrentLanguage(nullptr);
      }
    }
  }
  ThemeController::instance().setTheme(buildQirvaneThemeLight(), nullptr);
}

}  // namespace qirvane::test
