#pragma once
// A shop for the announcement screens: a business with customers (some with a portal
// login), a container over its database with the rights a test grants (all unless
// told), the screens registered, a page stack and helpers that answer the dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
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
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/text/auto_text.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/clock.h"
#include "features/comms/comms_screens.h"
#include "features/common/party_picker.h"
#include "features/common/snack_bar.h"
#include "support/background_reads.h"
#include "support/memory_language.h"
#include "support/test_env.h"

namespace qirvane::test {

struct CommsShop {
  // `extra` adds overrides to the container's (ads switched on, say).
  explicit CommsShop(std::optional<QSet<QString>> rights = std::nullopt, QSize size = QSize(1000, 760),
                     bool withBusiness = true, std::vector<Override> extra = {})
      : granted(std::move(rights)) {
    qputenv("TZ", "Asia/Karachi");
    tzset();
    static int made = 0;
    db = AppDb::openFile(testDir() + QStringLiteral("/comms%1.sqlite").arg(++made), QStringLiteral("comms"));
    setLastKnownUserId(QStringLiteral("owner"));
    run("INSERT INTO businesses (id, owner_id, name, currency, created_at, updated_at) VALUES ('biz', 'owner', 'Noor Store', 'PKR', 0, 0)");
    run("INSERT INTO business_members (id, business_id, user_id, role, created_at, updated_at) VALUES ('bm', 'biz', 'owner', "
        "'owner', 0, 0)");
    std::vector<Override> overrides{
        dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
        hasPermProvider.overrideWith(
            [this](Ref&, const QString& key) { return std::make_shared<bool>(!granted || granted->contains(key)); }),
        languageProvider.overrideWithValue(std::shared_ptr<LanguageNotifier>(&language.notifier(), [](LanguageNotifier*) {}))};
    for (Override& o : extra) overrides.push_back(std::move(o));
    container = std::make_unique<ProviderContainer>(overrides);
    if (withBusiness) container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz"));
    registerShopCommsScreens(*container);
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
  ~CommsShop() {
    AppRouter::instance().setView(nullptr);
    window.reset();
    settle();
    container.reset();
    if (db) db->close();
    forgetLastKnownUserId();
  }
  CommsShop(const CommsShop&) = delete;
  CommsShop& operator=(const CommsShop&) = delete;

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
  // A customer; with a login when `login` is given.
  void customer(const QString& id, const QString& name, std::optional<QString> login = std::nullopt, qint64 balance = 0) {
    run("INSERT INTO parties (id, business_id, kind, name, linked_user_id, balance_paisa, created_at, updated_at) "
        "VALUES (?, 'biz', 'customer', ?, ?, ?, 0, 0)",
        id, name, login, balance);
  }
  void tag(const QString& id, const QString& name, int position = 0) {
    run("INSERT INTO tags (id, business_id, name, position, created_at, updated_at) VALUES (?, 'biz', ?, ?, 0, 0)", id, name, position);
  }
  void member(const QString& tagId, const QString& partyId) {
    run("INSERT INTO party_tags (id, business_id, tag_id, party_id, created_at, updated_at) VALUES (?, 'biz', ?, ?, 0, 0)",
        tagId + QLatin1Char('-') + partyId, tagId, partyId);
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
  static QDialog* openConfirm() {
    for (QWidget* w : QApplication::allWidgets()) {
      auto* d = qobject_cast<QDialog*>(w);
      if (d && d->objectName() == QStringLiteral("confirmDialog") && d->isVisible()) return d;
    }
    return nullptr;
  }
  static QString dialogText(const QString& part) {
    QDialog* d = openConfirm();
    auto* t = d ? d->findChild<AutoText*>(part) : nullptr;
    return t ? t->text() : QString();
  }
  bool answer(bool yes) {
    QDialog* d = openConfirm();
    if (!d) return false;
    d->findChild<QPushButton*>(yes ? QStringLiteral("confirmYes") : QStringLiteral("confirmNo"))->click();
    settle();
    return true;
  }
  // The open name prompt: types the text and saves it.
  bool typeName(const QString& name) {
    for (QWidget* w : QApplication::allWidgets()) {
      if (w->objectName() != QStringLiteral("namePrompt") || !w->isVisible()) continue;
      w->findChild<QLineEdit*>(QStringLiteral("nameField"))->setText(name);
      w->findChild<QPushButton*>(QStringLiteral("nameSave"))->click();
      settle();
      return true;
    }
    return false;
  }
  RichPartyPicker* picker() {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* p = qobject_cast<RichPartyPicker*>(w); p && p->isVisible()) return p;
    return nullptr;
  }
  // Picks exactly these customers in the open picker and saves.
  bool pickOnly(const QStringList& ids) {
    RichPartyPicker* p = picker();
    if (!p) return false;
    for (const QString& id : QStringList(p->picked()))
      if (!ids.contains(id)) p->toggle(id);
    for (const QString& id : ids)
      if (!p->picked().contains(id)) p->toggle(id);
    p->save();
    settle();
    return true;
  }
  // Grants these rights from now on (all of them for none).
  void regrant(std::optional<QSet<QString>> rights) {
    granted = std::move(rights);
    for (const char* key : {"send_broadcasts", "manage_tags", "chat_customers", "view_balances", "manage_sections",
                            "manage_offers", "manage_showcase"})
      container->invalidate(hasPermProvider(QString::fromLatin1(key)));
    settle();
  }
  qint64 outbox(const char* table) { return count("SELECT COUNT(*) FROM outbox WHERE table_name = ?", QString::fromLatin1(table)); }

  ScopedVirtualTime clock{QDateTime(QDate(2024, 3, 20), QTime(7, 0), QTimeZone::utc()).toMSecsSinceEpoch()};
  test::MemoryLanguage language{AppLanguage::en};
  std::optional<QSet<QString>> granted;
  std::unique_ptr<AppDb> db;
  std::unique_ptr<ProviderContainer> container;
  std::unique_ptr<QWidget> window;
  NavStack* stack = nullptr;
  QWidget* base = nullptr;
};

// Every look a screen's pictures are taken in: light and dark, the three languages,
// wide and narrow; each in a fresh shop, the name's tail saying which.
inline void forEachCommsLook(const std::function<void(CommsShop&, const QString& tail)>& shoot) {
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight(), nullptr);
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        CommsShop shop(std::nullopt, size);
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
