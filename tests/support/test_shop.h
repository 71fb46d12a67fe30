#pragma once
// The frame every screen suite's shop stands on: a business "biz" owned by "owner" in
// a database file of its own, a container over it with the rights a test grants (all
// of them unless told), the suite's screens registered, a page stack they are pushed
// on, a fixed clock and helpers that read rows and answer the confirm dialog. Each
// suite's shop adds its own rows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QPushButton>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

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
#include "core/text/auto_text.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/clock.h"
#include "features/common/kit/snack_bar.h"
#include "support/background_reads.h"
#include "support/fresh_db.h"
#include "support/memory_language.h"
#include "support/test_env.h"

namespace qirvane::test {

struct TestShop {
  struct Setup {
    QString file;  // the database file's stem and the database's name
    QDateTime now;
    QString businessName = QStringLiteral("Shop");
    bool withBusiness = true;  // the business is the active one
    std::vector<Override> extra;
    std::function<void(TestShop&)> seed;  // rows written before the container exists
    std::function<void(ProviderContainer&)> registerScreens;
  };

  TestShop(std::optional<QSet<QString>> rights, QSize size, Setup setup)
      : clock(setup.now.toMSecsSinceEpoch()), granted(std::move(rights)) {
    qputenv("TZ", "Asia/Karachi");
    tzset();
    // Each shop of a test gets a file of its own.
    static int made = 0;
    db = openNewDb(testDir() + QStringLiteral("/%1%2.sqlite").arg(setup.file).arg(++made), setup.file);
    setLastKnownUserId(QStringLiteral("owner"));
    run("INSERT INTO businesses (id, owner_id, name, currency, created_at, updated_at) VALUES ('biz', 'owner', ?, 'PKR', 0, 0)",
        setup.businessName);
    run("INSERT INTO business_members (id, business_id, user_id, role, created_at, updated_at) VALUES ('bm', 'biz', 'owner', "
        "'owner', 0, 0)");
    if (setup.seed) setup.seed(*this);
    std::vector<Override> overrides{
        dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
        hasPermProvider.overrideWith(
            [this](Ref&, const QString& key) { return std::make_shared<bool>(!granted || granted->contains(key)); }),
        languageProvider.overrideWithValue(std::shared_ptr<LanguageNotifier>(&language.notifier(), [](LanguageNotifier*) {}))};
    for (Override& o : setup.extra) overrides.push_back(std::move(o));
    container = std::make_unique<ProviderContainer>(overrides);
    if (setup.withBusiness) container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz"));
    if (setup.registerScreens) setup.registerScreens(*container);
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
  ~TestShop() {
    AppRouter::instance().setView(nullptr);
    window.reset();
    settle();
    container.reset();
    if (db) db->close();
    forgetLastKnownUserId();
  }
  TestShop(const TestShop&) = delete;
  TestShop& operator=(const TestShop&) = delete;

  template <typename... A>
  void run(const char* sql, const A&... args) {
    db->connection().run(QString::fromUtf8(sql), args...);
  }
  template <typename... A>
  qint64 count(const char* sql, const A&... args) {
    return query::scalar<qint64>(db->connection(), QString::fromUtf8(sql), args...);
  }
  template <typename... A>
  QString text(const char* sql, const A&... args) {
    return query::scalar<QString>(db->connection(), QString::fromUtf8(sql), args...);
  }
  qint64 outbox(const char* table) { return count("SELECT COUNT(*) FROM outbox WHERE table_name = ?", QString::fromLatin1(table)); }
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
  static QDialog* openConfirm() {
    for (QWidget* w : QApplication::allWidgets()) {
      auto* d = qobject_cast<QDialog*>(w);
      if (d && d->objectName() == QStringLiteral("confirmDialog") && d->isVisible()) return d;
    }
    return nullptr;
  }
  // A text of the open confirm dialog ("confirmTitle", "confirmMessage"); empty when none is open.
  static QString dialogText(const QString& part) {
    QDialog* d = openConfirm();
    auto* text = d ? d->findChild<AutoText*>(part) : nullptr;
    return text ? text->text() : QString();
  }
  // Answers the open confirm dialog; false when none is open.
  bool answer(bool yes) {
    QDialog* d = openConfirm();
    if (!d) return false;
    d->findChild<QPushButton*>(yes ? QStringLiteral("confirmYes") : QStringLiteral("confirmNo"))->click();
    settle();
    return true;
  }

  ScopedVirtualTime clock;
  test::MemoryLanguage language{AppLanguage::en};
  std::optional<QSet<QString>> granted;
  std::unique_ptr<AppDb> db;
  std::unique_ptr<ProviderContainer> container;
  std::unique_ptr<QWidget> window;
  NavStack* stack = nullptr;
  QWidget* base = nullptr;
};

// Every look a screen's pictures are taken in: light and dark, the three languages,
// wide and narrow. Each gets a fresh shop in that language and the name's tail
// ("390_dark_ur"); the light theme and no current language are left after.
template <typename Shop>
void forEachShopLook(const std::function<void(Shop&, const QString& tail)>& shoot) {
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight(), nullptr);
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        Shop shop(std::nullopt, size);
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
