#pragma once
// A shop with a few products and their stock movements, a container over its
// database with the rights a test grants (all of them unless told), the stock screens
// registered and a page stack they are pushed on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <optional>

#include "controls/controls_test_util.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/text/auto_text.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/stock_ops.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/clock.h"
#include "features/common/snack_bar.h"
#include "features/stock/stock_screens.h"
#include "support/background_reads.h"
#include "support/memory_language.h"
#include "support/test_env.h"

namespace qirvane::test {

struct StockShop {
  // No rights given: every right. Otherwise exactly these.
  explicit StockShop(std::optional<QSet<QString>> rights = std::nullopt, QSize size = QSize(1000, 760))
      : granted(std::move(rights)) {
    qputenv("TZ", "Asia/Karachi");
    tzset();
    // Each shop of a test gets a file of its own.
    static int made = 0;
    db = AppDb::openFile(testDir() + QStringLiteral("/stock%1.sqlite").arg(++made), QStringLiteral("stock"));
    setLastKnownUserId(QStringLiteral("owner"));
    run("INSERT INTO businesses (id, owner_id, name, currency, created_at, updated_at) VALUES ('biz', 'owner', 'Shop', "
        "'PKR', 0, 0)");
    run("INSERT INTO business_members (id, business_id, user_id, role, created_at, updated_at) "
        "VALUES ('bm', 'biz', 'owner', 'owner', 0, 0)");
    product("p1", "Basmati rice", "kg");
    product("p2", "Eggs", "piece", "dozen", 12);
    product("p3", "Cooking oil", "bottle");
    std::vector<Override> overrides{
        dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
        hasPermProvider.overrideWith([this](Ref&, const QString& key) {
          return std::make_shared<bool>(!granted || granted->contains(key));
        }),
        languageProvider.overrideWithValue(
            std::shared_ptr<LanguageNotifier>(&language.notifier(), [](LanguageNotifier*) {}))};
    container = std::make_unique<ProviderContainer>(overrides);
    container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz"));
    registerStockScreens(*container);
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
  ~StockShop() {
    AppRouter::instance().setView(nullptr);
    window.reset();
    settle();
    container.reset();
    if (db) db->close();
    forgetLastKnownUserId();
  }
  StockShop(const StockShop&) = delete;
  StockShop& operator=(const StockShop&) = delete;

  template <typename... A>
  void run(const char* sql, const A&... args) {
    db->connection().run(QString::fromUtf8(sql), args...);
  }
  template <typename... A>
  qint64 count(const char* sql, const A&... args) {
    return query::scalar<qint64>(db->connection(), QString::fromUtf8(sql), args...);
  }
  void product(const char* id, const QString& name, const char* unit, std::optional<const char*> pack = {},
               std::optional<double> packSize = {}) {
    run("INSERT INTO products (id, business_id, name, unit, pack_unit, pack_size, price_paisa, created_at, updated_at) "
        "VALUES (?, 'biz', ?, ?, ?, ?, 0, 0, 0)",
        QString::fromLatin1(id), name, QString::fromLatin1(unit),
        pack ? QVariant(QString::fromLatin1(*pack)) : QVariant(), packSize ? QVariant(*packSize) : QVariant());
  }
  // One movement written the way the stock ledger writes it.
  QString move(const QString& productId, double qty, const QString& reason, std::optional<qint64> unitCost = {},
               std::optional<QString> note = {}, std::optional<QString> photo = {}, std::optional<QDateTime> at = {}) {
    MovementArgs a;
    a.actorUserId = QStringLiteral("owner");
    a.businessId = QStringLiteral("biz");
    a.productId = productId;
    a.reason = reason;
    a.qty = qty;
    a.unitCostPaisa = unitCost;
    if (unitCost) a.costValuePaisa = qint64(std::llround(qty * double(*unitCost)));
    a.note = note;
    a.photoUrl = photo;
    a.createdAt = at;
    const auto id = db->asOneAction([&] { return StockOps(*db).addMovementInTx(a); });
    return id.value_or(QString());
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
  QString snackText() {
    auto* host = SnackBarHost::of(window.get());
    return host && host->current() ? host->current()->message() : QString();
  }
  // A text of the open confirm dialog ("confirmTitle", "confirmMessage"); empty when none is open.
  static QDialog* openConfirm() {
    for (QWidget* w : QApplication::allWidgets()) {
      auto* d = qobject_cast<QDialog*>(w);
      if (d && d->objectName() == QStringLiteral("confirmDialog") && d->isVisible()) return d;
    }
    return nullptr;
  }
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
  qint64 outbox(const char* table) { return count("SELECT COUNT(*) FROM outbox WHERE table_name = ?", QString::fromLatin1(table)); }

  ScopedVirtualTime clock{QDateTime(QDate(2024, 3, 5), QTime(12, 0), QTimeZone::utc()).toMSecsSinceEpoch()};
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
inline void forEachLook(const std::function<void(StockShop&, const QString& tail)>& shoot) {
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight(), nullptr);
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        StockShop shop(std::nullopt, size);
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
