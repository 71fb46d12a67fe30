/*
 * Builds an in-test supplier shop by writing rows straight into its tables and then recomputing
 * the stored balances, so a screen or query under test reads figures that agree with those rows.
 * Each writer ends in the same recompute, and a test calls them in any mix once the supplier
 * itself exists. Amounts are whole paisa, 100 to the rupee, and go in unsigned: the kind of a bill
 * or the direction of a payment tells which way it counts. The free functions at the end act on an
 * open shop: they choose a sheet row, find a card, or repeat a picture test for each look.
 */
#pragma once
// A shop with suppliers, their bills, payments and corrections written as the
// repository stores them, a container over its database with the rights a test grants
// (all of them unless told), the supplier screens registered and a page stack.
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

#include "controls/controls_test_util.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/supplier_queries.h"
#include "core/db/tables/money_supplier_rules.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/theme/qirvane_theme.h"
#include "core/text/auto_text.h"
#include "core/util/clock.h"
#include "features/common/kit/action_sheet.h"
#include "features/suppliers/supplier_detail_screen.h"
#include "features/suppliers/supplier_screens.h"
#include "support/background_reads.h"
#include "support/test_shop.h"
#include "support/memory_language.h"
#include "support/test_env.h"

namespace qirvane::test {

// Noon keeps the moment well inside its day. The time is in the machine's local zone, while the
// shop's own clock starts at noon UTC.
inline qint64 shopSecs(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(12, 0)).toSecsSinceEpoch(); }

struct SupplierShop : TestShop {
  // Without a value for the rights the shop grants all of them; a set grants just what it names.
  // The clock starts at a fixed 20 March 2024, so texts such as "3 days ago" come out the same on
  // each run.
  explicit SupplierShop(std::optional<QSet<QString>> rights = std::nullopt, QSize size = QSize(1000, 760))
      : TestShop(std::move(rights), size,
                 {QStringLiteral("suppliers"), QDateTime(QDate(2024, 3, 20), QTime(12, 0), QTimeZone::utc()),
                  QStringLiteral("Shop"), true, {}, {}, registerSupplierScreens}) {}

  // A supplier with an account row (opening balance, start date) and a phone.
  void supplier(const QString& id, const QString& name, qint64 opening = 0, std::optional<qint64> openingAsOf = {},
                const QString& shop = {}, const QString& phone = {}) {
    // A null QVariant binds as SQL NULL, so an empty shop name is stored as no shop name and not
    // as an empty text.
    run("INSERT INTO parties (id, business_id, kind, name, shop_name, created_at, updated_at) VALUES (?, 'biz', 'supplier', ?, ?, 0, 0)", id,
        name, shop.isEmpty() ? QVariant() : QVariant(shop));
    // The balance goes in as 0 and gets its real figure from the rebuild below. The start date
    // stays NULL unless given, even when there is an opening amount.
    run("INSERT INTO supplier_accounts (id, business_id, party_id, opening_owed_paisa, opening_as_of, owed_paisa, created_at, updated_at) "
        "VALUES (?, 'biz', ?, ?, ?, 0, 0, 0)",
        supplierAccountIdFor(QStringLiteral("biz"), id), id, opening, openingAsOf ? QVariant(*openingAsOf) : QVariant());
    // The phone's id comes from the supplier's, "s1" giving "s1-ph", so a supplier gets one phone
    // here.
    if (!phone.isEmpty())
      run("INSERT INTO party_phones (id, business_id, party_id, phone, created_at, updated_at) VALUES (?, 'biz', ?, ?, 0, 0)", id + QStringLiteral("-ph"), id,
          phone);
    // This must follow the inserts: until it runs, owed_paisa still holds 0 whatever the opening
    // is.
    rebuild();
  }
  // No supplier means a bazaar bill, stored with a NULL supplier. A return is also a positive
  // amount, told apart by its kind alone.
  void bill(const QString& id, const std::optional<QString>& supplierId, qint64 day, qint64 amount, const QString& kind = QStringLiteral("purchase"),
            int items = 0, const QString& billNo = {}) {
    run("INSERT INTO supplier_purchases (id, business_id, supplier_party_id, kind, purchase_date, amount_paisa, bill_no, created_at, "
        "updated_at) VALUES (?, 'biz', ?, ?, ?, ?, ?, 0, 0)",
        id, supplierId ? QVariant(*supplierId) : QVariant(), kind, day, amount, billNo.isEmpty() ? QVariant() : QVariant(billNo));
    // Item ids count up from the bill's: two items on "b1" are "b1-i0" and "b1-i1". They carry no
    // price and leave the balance to the bill's amount.
    for (int i = 0; i < items; ++i)
      run("INSERT INTO purchase_items (id, business_id, purchase_id, supplier_party_id, purchase_date, item_name, item_key, created_at, "
          "updated_at) VALUES (?, 'biz', ?, ?, ?, 'Rice', 'rice', 0, 0)",
          id + QStringLiteral("-i%1").arg(i), id, supplierId ? QVariant(*supplierId) : QVariant(), day);
    rebuild();
  }
  // "out" is money paid to the supplier and "in" is money from him. A reason of "bonus" or
  // "bonus_cut" marks the entry as a bonus movement.
  void payment(const QString& id, const std::optional<QString>& supplierId, qint64 day, qint64 amount, const QString& direction = QStringLiteral("out"),
               const std::optional<QString>& reason = {}, const std::optional<QString>& purchaseId = {}) {
    run("INSERT INTO supplier_payments (id, business_id, supplier_party_id, direction, payment_date, amount_paisa, reason, purchase_id, "
        "created_at, updated_at) VALUES (?, 'biz', ?, ?, ?, ?, ?, ?, 0, 0)",
        id, supplierId ? QVariant(*supplierId) : QVariant(), direction, day, amount, reason ? QVariant(*reason) : QVariant(),
        purchaseId ? QVariant(*purchaseId) : QVariant());
    rebuild();
  }
  // Only the difference reaches the balance: from 0 to 20000 adds 20000 to the opening, whatever
  // the supplier really owed. Call it after supplier(), as the update below needs the account row
  // and changes nothing without it.
  void correction(const QString& id, const QString& supplierId, qint64 day, qint64 was, qint64 target) {
    run("INSERT INTO supplier_corrections (id, business_id, supplier_party_id, was_paisa, target_paisa, delta_paisa, corrected_on, "
        "created_at, updated_at) VALUES (?, 'biz', ?, ?, ?, ?, ?, 0, 0)",
        id, supplierId, was, target, target - was, day);
    // A correction shifts the stored opening by its delta, as the repository does.
    run("UPDATE supplier_accounts SET opening_owed_paisa = opening_owed_paisa + ? WHERE party_id = ?", target - was, supplierId);
    rebuild();
  }
  // Recomputes the supplier balances from the rows; a test that changes such rows through plain
  // SQL has to call it itself.
  void rebuild() { SupplierQueries(*db).recomputeSupplierBalances(); }
  // Rows changed behind the watched reads' back (another device).
  void announce(const QString& table) {
    db->announce({table});
    settle();
  }
};

// Chooses the row of the open action sheet with this key (a failure when none shows).
inline void chooseRow(SupplierShop& shop, const QString& key) {
  // Hidden rows are passed over, since findChildren also returns rows of sheets that are not
  // showing.
  for (ActionSheetRow* r : shop.window->findChildren<ActionSheetRow*>())
    if (r->isVisible() && r->action().key == key) {
      // Choosing may close the sheet and delete its rows, so the function returns without touching
      // the list of pointers again.
      r->choose();
      shop.settle();
      return;
    }
  ADD_FAILURE() << "no sheet row " << key.toStdString();
}
// The place of the card with this key on the supplier's page (-1 when it does not show).
inline int supTimelineRowOf(const SupplierDetailScreen* s, const QString& key) {
  const auto rows = s->shownRows();
  // The place counts from 0 in the order shown, and the first match wins.
  for (int i = 0; i < rows.size(); ++i)
    if (rows[i].card.key == key) return i;
  return -1;
}

// Calls back with a shop and a tail for the picture's name, which keeps the pictures of the looks
// apart.
inline void forEachSupplierLook(const std::function<void(SupplierShop&, const QString& tail)>& shoot) {
  forEachShopLook<SupplierShop>(shoot);
}

}  // namespace qirvane::test
