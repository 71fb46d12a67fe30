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
#include "features/common/kit/snack_bar.h"
#include "features/products/product_form_screen.h"
#include "features/stock/stock_screens.h"
#include "support/background_reads.h"
#include "support/test_shop.h"
#include "support/memory_language.h"
#include "support/test_env.h"

namespace qirvane::test {

struct StockShop : TestShop {
  // No rights given: every right. Otherwise exactly these.
  explicit StockShop(std::optional<QSet<QString>> rights = std::nullopt, QSize size = QSize(1000, 760))
      : TestShop(std::move(rights), size,
                 {QStringLiteral("stock"), QDateTime(QDate(2024, 3, 5), QTime(12, 0), QTimeZone::utc()), QStringLiteral("Shop"),
                  true, {},
                  [](TestShop& s) {
                    addProduct(s, "p1", QStringLiteral("Basmati rice"), "kg");
                    addProduct(s, "p2", QStringLiteral("Eggs"), "piece", "dozen", 12);
                    addProduct(s, "p3", QStringLiteral("Cooking oil"), "bottle");
                  },
                  [](ProviderContainer& c) {
                    registerStockScreens(c);
                    // The item picker opens the product and folder forms through the products' door.
                    registerProductFormScreens(c);
                  }}) {}

  void product(const char* id, const QString& name, const char* unit, std::optional<const char*> pack = {},
               std::optional<double> packSize = {}) {
    addProduct(*this, id, name, unit, pack, packSize);
  }
  static void addProduct(TestShop& s, const char* id, const QString& name, const char* unit,
                         std::optional<const char*> pack = {}, std::optional<double> packSize = {}) {
    s.run("INSERT INTO products (id, business_id, name, unit, pack_unit, pack_size, price_paisa, created_at, updated_at) "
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
  QString snackText() { return snack(); }
};

// Every look a screen's pictures are taken in, each in a fresh shop.
inline void forEachLook(const std::function<void(StockShop&, const QString& tail)>& shoot) { forEachShopLook<StockShop>(shoot); }

}  // namespace qirvane::test
