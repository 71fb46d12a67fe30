// The quick view's due pill, the installment a new due date moves, and the due-date
// write that keeps what was edited after the view opened.
#include <gtest/gtest.h>

#include <QDate>

#include "board_fixture.h"
#include "core/db/query.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/repos/installment_repo.h"
#include "core/repos/khata_repo.h"
#include "core/repos/ledger_seams.h"
#include "db/tables/installments.h"
#include "db/tables/khatas.h"
#include "features/khatas/khata_quick_view.h"

namespace qirvane {
namespace {

using test::BoardFixture;

db::Installment part(const char* id, qint64 seq, QDate due, qint64 amount, qint64 paid) {
  return db::Installment(QString::fromUtf8(id), {}, {}, {}, {}, {}, {}, QStringLiteral("biz"), QStringLiteral("plan"), seq,
                         localMidnight(due), amount, paid, QStringLiteral("due"));
}

TEST(KhataQuickView, WhichInstallmentANewDueDateMoves) {
  const QList<db::Installment> parts{part("paid", 1, QDate(2025, 1, 1), 100, 100), part("b", 3, QDate(2025, 3, 1), 100, 0),
                                     part("a", 2, QDate(2025, 2, 1), 100, 40), part("c", 4, QDate(2025, 3, 1), 100, 0)};
  EXPECT_EQ(installmentToMove(parts, localMidnight(QDate(2025, 3, 1))), QStringLiteral("b"));  // same day: first in sequence
  EXPECT_EQ(installmentToMove(parts, localMidnight(QDate(2025, 2, 20))), QStringLiteral("a"));  // no match: earliest
  EXPECT_EQ(installmentToMove(parts, std::nullopt), QStringLiteral("a"));
  EXPECT_EQ(installmentToMove({parts[0]}, std::nullopt), std::nullopt);
}

TEST(KhataQuickView, DuePill) {
  BoardFixture f(1);
  RedesignHomeQueries q(*f.db);
  f.db->connection().run(QStringLiteral("UPDATE khatas SET due_date = ? WHERE id = 'k0001'"),
                         toUnixSeconds(localMidnight(QDate(2025, 5, 11))));
  const auto item = q.khataBoardItemById(QStringLiteral("k0001"), std::nullopt, QStringLiteral("biz"));
  ASSERT_TRUE(item);
  struct Case {
    QDate today;
    const char* text;
    bool late;
  };
  const Case cases[] = {{QDate(2025, 5, 14), "3d late", true}, {QDate(2025, 5, 11), "Due today", false},
                        {QDate(2025, 5, 6), "Due in 5d", false}};
  for (const Case& c : cases) {
    const auto due = quickViewDue(*item, QDateTime(c.today, QTime(18, 0)));
    ASSERT_TRUE(due);
    EXPECT_EQ(due->text, QString::fromUtf8(c.text));
    EXPECT_EQ(due->late, c.late);
  }
  f.db->connection().run(QStringLiteral("UPDATE khatas SET balance_paisa = 0 WHERE id = 'k0001'"));
  EXPECT_FALSE(quickViewDue(*q.khataBoardItemById(QStringLiteral("k0001"), std::nullopt, QStringLiteral("biz")),
                            QDateTime(QDate(2025, 5, 14), QTime(9, 0))));
}

TEST(KhataQuickView, NewDueDateKeepsDetailsEditedAfterTheViewOpened) {
  BoardFixture f(1);
  const auto item = RedesignHomeQueries(*f.db).khataBoardItemById(QStringLiteral("k0001"), std::nullopt, QStringLiteral("biz"));
  ASSERT_TRUE(item);
  // Another device renames the khata and changes its description meanwhile.
  f.db->connection().run(QStringLiteral("UPDATE khatas SET name = 'Fridge', description = 'blue one', khata_no = 44 "
                                        "WHERE id = 'k0001'"));
  OwnerPermissions owner;
  KhataRepo khatas(*f.db);
  InstallmentRepo plans(*f.db);
  const QDateTime day = localMidnight(QDate(2025, 6, 1));
  ASSERT_TRUE(writeNewDueDate(*f.db, khatas, plans, owner, *item, day, QStringLiteral("owner-1")));
  const auto row = query::queryOne<db::KhatasTable>(f.db->connection(), QStringLiteral("SELECT * FROM khatas WHERE id = 'k0001'"));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->dueDate(), day);
  EXPECT_EQ(row->name(), QStringLiteral("Fridge"));
  EXPECT_EQ(row->description(), QStringLiteral("blue one"));
  EXPECT_EQ(row->khataNo(), 44);
  EXPECT_GE(query::scalar<qint64>(f.db->connection(), QStringLiteral("SELECT COUNT(*) FROM outbox WHERE table_name = 'khatas'")), 1);
  // A trashed khata is left alone.
  f.db->connection().run(QStringLiteral("UPDATE khatas SET deleted_at = 1 WHERE id = 'k0001'"));
  EXPECT_FALSE(writeNewDueDate(*f.db, khatas, plans, owner, *item, day.addDays(1), QStringLiteral("owner-1")));
}

TEST(KhataQuickView, Pictures) {
  BoardFixture f(2);
  f.db->connection().run(QStringLiteral("UPDATE khatas SET due_date = ? WHERE id = 'k0001'"),
                         toUnixSeconds(localMidnight(QDate::currentDate().addDays(-3))));
  f.db->connection().run(QStringLiteral("UPDATE parties SET whatsapp = '03001234567' WHERE id = 'p0001'"));
  const auto item = RedesignHomeQueries(*f.db).khataBoardItemById(QStringLiteral("k0001"), std::nullopt, QStringLiteral("biz"));
  ASSERT_TRUE(item);
  QWidget outer;
  std::unique_ptr<QWidget> view(makeKhataQuickView(&outer, *f.container, *item, true));
  view->resize(390, 560);
  view->show();
  BoardFixture::settle();
  EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("qvHideFromHome")));
  EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("qvWhatsApp"))->isEnabled());
  EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("qvCall"))->isEnabled());  // no phone number
  test::savePng(view.get(), QStringLiteral("khatas_quick_view_390"));
}

}  // namespace
}  // namespace qirvane
