/*
 * Gives loan tests a small business they can fill with one call per record. A test makes a person,
 * hangs lines on the returned id, then opens a screen on the result. People and loan lines go
 * through the repository read from the container, while wallets are inserted with plain SQL. All
 * three writers use business "biz", so their rows belong together.
 */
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
#include "features/common/kit/snack_bar.h"
#include "features/loans/loan_screens.h"
#include "support/background_reads.h"
#include "support/test_shop.h"
#include "support/memory_language.h"
#include "support/test_env.h"

namespace qirvane::test {

// Noon in the machine's local zone, whereas the shop's own clock is set in UTC. Midday keeps the
// calendar date the same in UTC for offsets under twelve hours.
inline QDateTime loanDay(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(12, 0)); }

struct LoanShop : TestShop {
  explicit LoanShop(std::optional<QSet<QString>> rights = std::nullopt, QSize size = QSize(1000, 760))
      : TestShop(std::move(rights), size,
                 {QStringLiteral("loans"), QDateTime(QDate(2024, 3, 20), QTime(12, 0), QTimeZone::utc()), QStringLiteral("Shop"),
                  true, {},
                  [](TestShop& s) {
                    // Both cursors get the real current time, not the shop's fixed day in March
                    // 2024.
                    s.db->setCursor(QStringLiteral("wallets"), QDateTime::currentDateTime());
                    s.db->setCursor(QStringLiteral("expense_categories"), QDateTime::currentDateTime());
                  },
                  registerLoanScreens}) {}

  LoanRepo& repo() { return container->read(loanRepoProvider); }
  QString person(const QString& name, const std::optional<QString>& phone = std::nullopt) {
    return repo().createPerson(QStringLiteral("owner"), QStringLiteral("biz"), name, phone);
  }
  // Reads the person afresh on each call; the id must exist, because the result is dereferenced
  // unchecked.
  db::LoanPerson row(const QString& id) { return *repo().getPerson(id); }
  // Amounts are in paisa: 50000 is 500 rupees. The person is read again for each line, so the
  // repository sees the balance earlier lines left. The new id is dereferenced unchecked, so pass
  // only lines the repository accepts.
  QString line(const QString& personId, const QString& kind, qint64 amount, const QDateTime& day,
               const LoanTxnArgs& args = {}) {
    return *repo().addTxn(QStringLiteral("owner"), amount, QStringLiteral("biz"), kind, row(personId), day, args);
  }
  void wallet(const QString& id, const QString& name, bool archived = false) {
    run("INSERT INTO wallets (id, business_id, kind, name, is_archived, created_at, updated_at) VALUES (?, 'biz', 'bank', ?, ?, 0, 0)",
        id, name, archived ? 1 : 0);
  }
};

inline void forEachLoanLook(const std::function<void(LoanShop&, const QString& tail)>& shoot) { forEachShopLook<LoanShop>(shoot); }

}  // namespace qirvane::test
