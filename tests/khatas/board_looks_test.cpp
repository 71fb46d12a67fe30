// The balances card's recovery split and ticks, and the khata groups list: its empty
// state, its rows, its name prompt and its rights followed while it is open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "board_fixture.h"
#include "core/account/app_mode.h"
#include "core/db/query.h"
#include "core/format/money_format.h"
#include "core/repos/khata_group_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/util/async.h"
#include "controls/controls_test_util.h"
#include "features/khatas/balances_card.h"
#include "features/khatas/khata_groups_screens.h"
#include "support/memory_language.h"
#include "support/painted_texts.h"
#include "support/test_env.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::BoardFixture;

using test::PaintedTexts;

// Money received in a window: on-time and advance recovery stand in two outlined boxes
// under "Recovered", labels small and amounts at 15.5; both ticks read at 11.5.
TEST(BoardLooks, TheRecoverySplitIsTwoBoxesAndTheTicksReadSmall) {
  test::MemoryLanguage language(AppLanguage::en);
  KhataBoardSummary sum;
  sum.khataCount = 2;
  sum.soldPaisa = 100'000;
  sum.paidPaisa = 40'000;
  sum.owedPaisa = 60'000;
  sum.recoveredPaisa = 40'000;
  sum.recoveredNormalPaisa = 30'000;
  sum.recoveredAdvancePaisa = 10'000;
  BalancesCardInput in;
  in.summary = sum;
  in.recoveredLabel = QStringLiteral("Recovered · This month");
  in.wasDuePaisa = 50'000;
  in.callsOn = true;
  QWidget window;
  window.resize(440, 900);
  auto* card = new BalancesCard(&window);
  card->setInput(in);
  card->setGeometry(0, 0, 440, card->heightForWidth(440));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  card->repaint();
  test::savePng(card, QStringLiteral("balances_card_recovery_split"));

  PaintedTexts device(card->size());
  device.record(card);
  struct Drawn {
    QString text;
    qreal px;
  };
  for (const Drawn& d : {Drawn{QStringLiteral("On-time recovery"), 11.5}, Drawn{QStringLiteral("Advance recovery"), 11.5},
                         Drawn{formatPaisa(30'000, QStringLiteral("PKR")), 15.5},
                         Drawn{formatPaisa(10'000, QStringLiteral("PKR")), 15.5},
                         Drawn{QStringLiteral("Hide late khatas"), 11.5},
                         Drawn{QStringLiteral("Leave out old late money"), 11.5}}) {
    SCOPED_TRACE(d.text.toStdString());
    ASSERT_TRUE(device.painted(d.text)) << device.texts().join(u'|').toStdString();
    EXPECT_NEAR(PaintedTexts::pxOf(device.fontOf(d.text)), d.px, 0.2);
  }

  // Two equal boxes side by side, 10 apart, each lighter than the card around it.
  const QList<QRectF> boxes = card->recoverySplitRects();
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_DOUBLE_EQ(boxes[0].width(), boxes[1].width());
  EXPECT_NEAR(boxes[1].left() - boxes[0].right(), 10, 0.5);
  const QImage image = card->grab().toImage();
  const qreal dpr = image.devicePixelRatio();
  const auto lightness = [&](QPointF at) { return image.pixelColor((at * dpr).toPoint()).lightness(); };
  const QRectF& left = boxes[0];
  const QPointF inside(left.right() - 5, left.bottom() - 5);
  const QPointF outside(left.right() + 5, left.bottom() - 5);
  EXPECT_GT(lightness(inside), lightness(outside));
}

struct GroupsShop {
  explicit GroupsShop(const char* staffRights) : f(3, QStringLiteral("groups_looks")) {
    f.db->connection().run(QStringLiteral("INSERT INTO business_members (id, business_id, user_id, role, permissions_json, "
                                          "is_active, created_at, updated_at) VALUES ('bm-s', 'biz', 'staff-1', 'employee', ?, "
                                          "1, 0, 0)"),
                           QString::fromLatin1(staffRights));
    f.container.reset();
    f.makeContainer();
    setLastKnownUserId(QStringLiteral("staff-1"));
    f.container->read(appModeProvider).set(appmode::kEmployee);
    BoardFixture::settle();
  }
  void setRights(const char* rights) {
    f.db->connection().run(
        QStringLiteral("UPDATE business_members SET permissions_json = ?, updated_at = updated_at + 1 WHERE id = 'bm-s'"),
        QString::fromLatin1(rights));
  }
  BoardFixture f;
};

QWidget* shownChild(QWidget* in, const char* name) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (QWidget* w : in->findChildren<QWidget*>(QString::fromLatin1(name)))
    if (w->isVisible()) return w;
  return nullptr;
}

QWidget* shownAnywhere(const char* name) {
  for (QWidget* w : QApplication::allWidgets())
    if (w->objectName() == QLatin1String(name) && w->isVisible()) return w;
  return nullptr;
}

// A member's rights changed while the list is open: "New group" (in the bar and in the
// empty state) and the count lines come and go at once.
TEST(BoardLooks, TheGroupsListFollowsTheMembersRightsWhileOpen) {
  const char* all = R"({"view_customers":"all","manage_khata_groups":"true","view_khata_count":"true"})";
  const char* none = R"({"view_customers":"all"})";
  GroupsShop shop(all);
  KhataGroupsScreen list(*shop.f.container);
  list.resize(420, 600);
  list.show();
  BoardFixture::settle();
  ASSERT_EQ(list.rowCount(), 0);
  for (const bool may : {true, false, true}) {
    SCOPED_TRACE(may ? "may manage" : "may not");
    shop.setRights(may ? all : none);
    EXPECT_TRUE(test::waitFor([&] {
      BoardFixture::settle();
      return bool(shownChild(&list, "groupsNew")) == may && bool(shownChild(&list, "groupsEmptyNew")) == may;
    }, 3000));
  }
  // With a group, the count line follows "view_khata_count".
  KhataGroupRepo& repo = shop.f.container->read(khataGroupRepoProvider);
  const QString gid = repo.create(QStringLiteral("biz"), QStringLiteral("owner-1"), QStringLiteral("Market street"));
  repo.addKhatas(QStringLiteral("biz"), gid, QStringLiteral("owner-1"), {QStringLiteral("k0001"), QStringLiteral("k0002")});
  ASSERT_TRUE(test::waitFor([&] {
    BoardFixture::settle();
    return list.rowCount() == 1;
  }, 3000));
  const auto drawn = [&] {
    list.renderNow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PaintedTexts device(list.size());
    list.QWidget::render(&device);
    return device.texts();
  };
  // The group's own page follows the same rights: its menu, "Add khatas", "Remind" and
  // the totals card.
  KhataGroupDetailScreen detail(*shop.f.container, gid);
  detail.resize(420, 700);
  detail.show();
  BoardFixture::settle();
  const char* remindOnly = R"({"view_customers":"all","send_reminders":"true"})";
  for (const bool counts : {true, false}) {
    SCOPED_TRACE(counts ? "counts" : "no counts");
    shop.setRights(counts ? all : none);
    EXPECT_TRUE(test::waitFor([&] {
      BoardFixture::settle();
      return drawn().contains(QStringLiteral("2 khatas")) == counts;
    }, 3000));
    EXPECT_TRUE(drawn().contains(QStringLiteral("Market street")));
    // The row ends in a drawn chevron, not a text sign.
    EXPECT_FALSE(drawn().contains(QStringLiteral("\u203A")));
    EXPECT_TRUE(test::waitFor([&] {
      BoardFixture::settle();
      return bool(shownChild(&detail, "groupMenu")) == counts && bool(shownChild(&detail, "groupAddKhatas")) == counts;
    }, 3000));
  }
  shop.setRights(remindOnly);
  EXPECT_TRUE(test::waitFor([&] {
    BoardFixture::settle();
    return shownChild(&detail, "groupRemind") && !shownChild(&detail, "groupAddKhatas");
  }, 3000));
}

// No groups: the books icon, the text and "New group" stand in the middle of the page.
// "New group" asks for the name under its label "Full name" with "Cancel" in English in
// every language, and saves the name without its surrounding blanks.
TEST(BoardLooks, TheEmptyGroupsListIsCentredAndItsPromptKeepsCancelInEnglish) {
  BoardFixture f(2, QStringLiteral("groups_empty"));
  for (const bool dark : {false, true}) {
    test::ThemeScope theme(dark);
    for (const int width : {1100, 390}) {
      KhataGroupsScreen list(*f.container);
      list.resize(width, 700);
      list.show();
      BoardFixture::settle();
      list.renderNow();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QWidget* text = shownChild(&list, "groupsEmpty");
      QWidget* icon = shownChild(&list, "groupsEmptyIcon");
      QWidget* button = shownChild(&list, "groupsEmptyNew");
      ASSERT_TRUE(text && icon && button);
      const int top = icon->mapTo(&list, QPoint(0, 0)).y();
      const int bottom = button->mapTo(&list, QPoint(0, button->height())).y();
      const int barBottom = shownChild(&list, "groupsBack")->mapTo(&list, QPoint(0, 44)).y();
      // The block's room above it (under the bar) and below it differ by a few pixels at most.
      EXPECT_NEAR(top - barBottom, list.height() - bottom, 24) << width;
      test::savePng(&list, QStringLiteral("khatas_groups_empty_%1_%2").arg(dark ? u"dark" : u"light").arg(width));
    }
  }

  test::MemoryLanguage language(AppLanguage::ur);
  KhataGroupsScreen list(*f.container);
  list.resize(420, 700);
  list.show();
  BoardFixture::settle();
  spawn(list.createGroup(), &list, QStringLiteral("test"));
  ASSERT_TRUE(test::waitFor([&] { return shownAnywhere("nameField") != nullptr; }, 3000));
  auto* cancel = qobject_cast<QPushButton*>(shownAnywhere("nameCancel"));
  auto* label = qobject_cast<QLabel*>(shownAnywhere("nameFieldLabel"));
  auto* field = qobject_cast<QLineEdit*>(shownAnywhere("nameField"));
  ASSERT_TRUE(cancel && label && field);
  EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
  EXPECT_EQ(label->text(), currentStrings()[Txt::pFullName]);
  EXPECT_TRUE(field->placeholderText().isEmpty());
  test::savePng(shownAnywhere("namePrompt"), QStringLiteral("khatas_groups_name_prompt_ur"));
  field->setText(QStringLiteral("  Tea stall  "));
  qobject_cast<QPushButton*>(shownAnywhere("nameSave"))->click();
  EXPECT_TRUE(test::waitFor([&] {
    BoardFixture::settle();
    return query::scalar<qint64>(f.db->connection(),
                                 QStringLiteral("SELECT COUNT(*) FROM khata_groups WHERE name = 'Tea stall'")) == 1;
  }, 3000));
}

}  // namespace
}  // namespace qirvane
