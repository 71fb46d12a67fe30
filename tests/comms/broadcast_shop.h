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
#include "features/common/people/party_picker.h"
#include "features/common/kit/snack_bar.h"
#include "support/background_reads.h"
#include "support/test_shop.h"
#include "support/memory_language.h"
#include "support/test_env.h"

namespace qirvane::test {

struct CommsShop : TestShop {
  // `extra` adds overrides to the container's (ads switched on, say).
  explicit CommsShop(std::optional<QSet<QString>> rights = std::nullopt, QSize size = QSize(1000, 760),
                     bool withBusiness = true, std::vector<Override> extra = {})
      : TestShop(std::move(rights), size,
                 {QStringLiteral("comms"), QDateTime(QDate(2024, 3, 20), QTime(7, 0), QTimeZone::utc()),
                  QStringLiteral("Noor Store"), withBusiness, std::move(extra), {}, registerShopCommsScreens}) {}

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
};

// Every look a screen's pictures are taken in, each in a fresh shop.
inline void forEachCommsLook(const std::function<void(CommsShop&, const QString& tail)>& shoot) { forEachShopLook<CommsShop>(shoot); }

}  // namespace qirvane::test
