// The expense form open while another device's change of the expense lands (a pull
// writes the row and its legs): Save writes only what the user changed here, so what the
// other device changed and the user never touched stands; a field both changed is not
// saved, nothing is written or queued, and the form shows the expense as it now stands.
#include "wallets/wallet_fixture.h"

#include <QPlainTextEdit>

#include "core/l10n/strings.h"
#include "core/repos/expense_category_repo.h"
#include "core/repos/expense_repo.h"
#include "core/text/auto_field.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/money/expense_category_vocab.h"
#include "features/common/money/wallet_controls.h"
#include "features/expenses/expense_form_screen.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

class ExpenseFormMeanwhileTest : public test::WalletFixture {
 protected:
  void SetUp() override {
    WalletFixture::SetUp();
    db->setCursor("expense_categories", QDateTime::fromSecsSinceEpoch(1'700'000'000));
    container->read(expenseCategoryRepoProvider).ensureSeeded("biz", "u1");
    bank("wa", "Alfalah", 100'000'000);
  }
  // Each case edits an expense of its own: Rs 300 of tea from Alfalah, "Staff tea".
  void make() {
    id_ = container->read(expenseRepoProvider)
              .add("u1", 30000, "biz", expCatIdFor("biz", "tea"), QDateTime::currentDateTime(), std::nullopt,
                   QList<WalletLeg>{{"wa", 30000}}, QStringLiteral("Staff tea"), std::nullopt, std::nullopt)
              .value_or(QString());
    ASSERT_FALSE(id_.isEmpty());
  }
  // The expense made due (unpaid): no account, no legs, nobody who paid it.
  void makeDue() {
    db->connection().run(QStringLiteral("UPDATE expenses SET status = 'due', due_date = 1800000000, wallet_id = NULL, "
                                        "paid_at = NULL, paid_by = NULL WHERE id = ?"),
                         id_);
    db->connection().run(QStringLiteral("DELETE FROM wallet_transactions WHERE source_id = ?"), id_);
    db->announce({QStringLiteral("expenses"), QStringLiteral("wallet_transactions")});
  }
  // A due expense opens with no split to wait for.
  std::unique_ptr<ExpenseFormScreen> open(bool due = false) {
    ExpenseFormArgs args;
    args.id = id_;
    auto s = std::make_unique<ExpenseFormScreen>(*container, args);
    s->resize(390, 844);
    s->show();
    settle();
    s->renderNow();
    EXPECT_TRUE(test::waitFor([&] { return s->formShown() && (due || !s->split().legs.isEmpty()); }));
    return s;
  }
  // Another device's change, written here as a pull writes it.
  void pulled(const QString& what) {
    auto& c = db->connection();
    if (what == QLatin1String("note")) {
      c.run(QStringLiteral("UPDATE expenses SET note = 'Guests tea', updated_at = 1749650000 WHERE id = ?"), id_);
    } else if (what == QLatin1String("amount")) {
      c.run(QStringLiteral("UPDATE expenses SET amount_paisa = 50000, updated_at = 1749650000 WHERE id = ?"), id_);
      c.run(QStringLiteral("UPDATE wallet_transactions SET amount_paisa = CASE WHEN amount_paisa < 0 THEN -50000 ELSE 50000 END, "
                           "updated_at = 1749650000 WHERE source_id = ?"),
            id_);
    } else if (what == QLatin1String("category")) {
      c.run(QStringLiteral("UPDATE expenses SET category_id = ?, updated_at = 1749650000 WHERE id = ?"), expCatIdFor("biz", "rent"), id_);
    } else if (what == QLatin1String("paid")) {
      // "u2" pays the due expense from Alfalah, as the expense stood.
      const auto row = container->read(expenseRepoProvider).get(id_);
      ASSERT_TRUE(row);
      ExpenseEdit e;
      e.amountPaisa = row->amountPaisa();
      e.categoryId = row->categoryId();
      e.expenseDate = row->expenseDate();
      e.legs = QList<WalletLeg>{{"wa", row->amountPaisa()}};
      e.note = row->note();
      e.paidBy = QStringLiteral("u2");
      ASSERT_TRUE(container->read(expenseRepoProvider).edit(id_, "u2", e));
    }
    db->announce({QStringLiteral("expenses"), QStringLiteral("wallet_transactions")});
  }
  static void type(ExpenseFormScreen& f, const QString& what) {
    if (what == QLatin1String("note")) f.noteField()->setPlainText(QStringLiteral("Tea for the shop"));
    else if (what == QLatin1String("amount")) f.amountField()->setText(QStringLiteral("400"));
  }
  // What the field holds now.
  QString held(const QString& what) {
    if (what == QLatin1String("note")) return text("SELECT IFNULL(note, '') FROM expenses WHERE id = '" + id_ + "'");
    if (what == QLatin1String("amount"))
      return QString::number(count("SELECT amount_paisa FROM expenses WHERE id = '" + id_ + "'")) + QLatin1Char('/') +
             QString::number(count("SELECT SUM(abs(amount_paisa)) FROM wallet_transactions WHERE deleted_at IS NULL AND source_id = '" + id_ + "'"));
    if (what == QLatin1String("paid"))
      return text("SELECT status || ' ' || IFNULL(wallet_id, '-') || ' ' || IFNULL(paid_by, '-') FROM expenses WHERE id = '" +
                  id_ + "'") +
             QLatin1Char(' ') +
             text("SELECT IFNULL(group_concat(wallet_id || ':' || abs(amount_paisa)), '-') FROM wallet_transactions "
                  "WHERE deleted_at IS NULL AND source_id = '" + id_ + "'");
    return text("SELECT category_id FROM expenses WHERE id = '" + id_ + "'");
  }
  QString snack(QWidget* w) {
    auto* host = SnackBarHost::of(w);
    return host && host->current() ? host->current()->message() : QString();
  }
  qint64 queued() { return count("SELECT COUNT(*) FROM outbox"); }
  QString id_;
};

TEST_F(ExpenseFormMeanwhileTest, WhatChangedElsewhereAndWhatChangedHereBothStand) {
  struct Apart {
    const char* what;
    QString pull, change;
    QString pulledHolds, typedHolds;
    bool loadedDue = false;  // the form opens the expense while it is still unpaid
  };
  const Apart cases[] = {
      {"the note there, the amount here", "note", "amount", "Guests tea", "40000/40000"},
      {"the amount there, the note here", "amount", "note", "50000/50000", "Tea for the shop"},
      {"the category there, the amount here", "category", "amount", expCatIdFor("biz", "rent"), "40000/40000"},
      // Paid elsewhere after the form opened it as due: it stays paid as it was paid.
      {"paid there, the note here", "paid", "note", "paid wa u2 wa:30000", "Tea for the shop", true},
  };
  for (const Apart& c : cases) {
    SCOPED_TRACE(c.what);
    make();
    if (c.loadedDue) makeDue();
    auto f = open(c.loadedDue);
    type(*f, c.change);
    pulled(c.pull);
    f->save();
    ASSERT_TRUE(f->saved()) << snack(f.get()).toStdString();
    EXPECT_EQ(held(c.pull), c.pulledHolds) << "the other device's change stands";
    EXPECT_EQ(held(c.change), c.typedHolds) << "and so does the user's";
  }
}

TEST_F(ExpenseFormMeanwhileTest, AFieldChangedHereAndElsewhereIsRefusedAndReadAfresh) {
  struct Both {
    QString what;
    QString standing;  // what the other device wrote, kept
  };
  const Both cases[] = {{"amount", "50000/50000"}, {"note", "Guests tea"}};
  for (const Both& c : cases) {
    SCOPED_TRACE(c.what.toStdString());
    make();
    auto f = open();
    type(*f, c.what);
    if (c.what != QLatin1String("note")) f->noteField()->setPlainText(QStringLiteral("Tea for the shop"));
    else f->amountField()->setText(QStringLiteral("400"));
    pulled(c.what);
    const qint64 before = queued();
    f->save();
    EXPECT_FALSE(f->saved());
    EXPECT_FALSE(f->saving());
    EXPECT_EQ(held(c.what), c.standing) << "the other device's value stands";
    EXPECT_EQ(queued(), before) << "nothing written or queued";
    EXPECT_EQ(snack(f.get()).toStdString(), keyedText(currentStrings(), "changedMeanwhileNotSaved", "").toStdString());
    // The form shows the expense as it stands, and saved again from there the user's
    // change goes onto it.
    EXPECT_EQ(f->noteField()->toPlainText(), c.what == QLatin1String("note") ? QStringLiteral("Guests tea") : QStringLiteral("Staff tea"));
    EXPECT_EQ(f->amountField()->text(), c.what == QLatin1String("amount") ? QStringLiteral("500.00") : QStringLiteral("300.00"));
    f->noteField()->setPlainText(QStringLiteral("Tea again"));
    f->save();
    ASSERT_TRUE(f->saved()) << snack(f.get()).toStdString();
    EXPECT_EQ(held(QStringLiteral("note")), QStringLiteral("Tea again"));
    EXPECT_EQ(held(c.what == QLatin1String("note") ? QStringLiteral("amount") : c.what),
              c.what == QLatin1String("note") ? QStringLiteral("30000/30000") : c.standing);
  }
}

}  // namespace
}  // namespace qirvane
