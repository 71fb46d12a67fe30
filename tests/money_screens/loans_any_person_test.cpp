// The sheet that picks anybody: a party as the people lists' tile (its eye and a long
// press open the customer's quick view over the open sheet), a loan person as his own
// row (avatar, bold name, "Loan person" with the phone, and the eye to his details),
// both in one order by name; and how it looks.
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

#include "core/text/auto_text.h"
#include "core/util/async.h"
#include "features/common/people/any_person_picker.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/list_tiles.h"
#include "money_screens/loan_shop.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::LoanShop;

struct PickerShop : LoanShop {
  PickerShop(QSize size = QSize(1000, 760)) : LoanShop(std::nullopt, size) {
    run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('c1', 'biz', 'customer', 'beta', 0, 0)");
    alpha = person(QStringLiteral("Alpha"), QStringLiteral(" 0300 1234567 "));
  }
  AnyPersonPicker* openPicker() {
    started = test::start(showAnyPersonPicker(base, *container, QStringLiteral("biz")));
    AnyPersonPicker* picker = nullptr;
    EXPECT_TRUE(test::waitFor([&] {
      picker = window->findChild<AnyPersonPicker*>();
      return picker && picker->rowWidgets().size() == 2;
    }));
    settle();
    return picker;
  }
  static bool quickViewShown(QWidget* in) {
    for (QWidget* w : in->findChildren<QWidget*>(QStringLiteral("customerQuickView")))
      if (w->isVisible()) return true;
    return false;
  }
  QString alpha;
  std::shared_ptr<test::Started<std::optional<AnyPersonPick>>> started;
};

TEST(AnyPersonPicker, PartyTilesAndLoanRowsWithTheirEyes) {
  PickerShop shop;
  AnyPersonPicker* picker = shop.openPicker();
  ASSERT_TRUE(picker);
  const QList<QWidget*> rows = picker->rowWidgets();
  // Alpha before beta: case does not decide the order.
  EXPECT_EQ(rows[0]->objectName(), "anyPersonLoan_" + shop.alpha);
  EXPECT_EQ(rows[0]->findChild<AutoText*>("anyPersonLoanName")->text(), "Alpha");
  EXPECT_EQ(rows[0]->findChild<AutoText*>("anyPersonLoanName")->content().style.font->weight(), QFont::Bold);
  EXPECT_EQ(rows[0]->findChild<AutoText*>("anyPersonLoanSub")->text(), "Loan person \u00B7 0300 1234567");
  EXPECT_TRUE(rows[0]->findChild<AvatarCircle*>());
  auto* tile = qobject_cast<PartyTile*>(rows[1]);
  ASSERT_TRUE(tile) << "a party is the people lists' tile";
  EXPECT_EQ(tile->view().name, "beta");
  EXPECT_TRUE(tile->view().peek);

  // A long press on the party: his quick view over the sheet, which stays open.
  QTest::mousePress(tile, Qt::LeftButton, {}, tile->rect().center());
  ASSERT_TRUE(test::waitFor([&] { return PickerShop::quickViewShown(shop.window.get()); }));
  QTest::mouseRelease(tile, Qt::LeftButton, {}, tile->rect().center());
  shop.settle();
  EXPECT_FALSE(shop.started->done);
  EXPECT_TRUE(picker->isVisible());

  // The loan person's eye: his details above the sheet; the sheet gives no answer.
  auto* eye = rows[0]->findChild<QToolButton*>("anyPersonLoanDetails");
  ASSERT_TRUE(eye);
  EXPECT_EQ(eye->toolTip(), "Details");
  eye->click();
  shop.settle();
  EXPECT_EQ(AppRouter::instance().currentLocation(), "/loan/" + shop.alpha + "/details");
  EXPECT_FALSE(shop.started->done);
}

// A loan person's long name and long second line each stay on one line and end in an
// ellipsis on a phone-wide sheet; the row keeps to the sheet's width.
TEST(AnyPersonPicker, ALongLoanPersonRowStaysOnOneLineEach) {
  PickerShop shop(QSize(390, 760));
  shop.run("UPDATE loan_people SET name = 'Muhammad Abdul Rehman Qureshi and Sons General Store Wholesale', "
           "phone = '0300 1234567 / 0321 7654321 / 042 35761234'");
  AnyPersonPicker* picker = shop.openPicker();
  ASSERT_TRUE(picker);
  QWidget* row = picker->findChild<QWidget*>("anyPersonLoan_" + shop.alpha);
  ASSERT_TRUE(row);
  for (const char* part : {"anyPersonLoanName", "anyPersonLoanSub"}) {
    SCOPED_TRACE(part);
    auto* text = row->findChild<AutoText*>(part);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->content().maxLines, 1);
    EXPECT_EQ(text->content().overflow, TextOverflow::ellipsis);
    EXPECT_EQ(text->item().lineCount(), 1);
    EXPECT_TRUE(text->item().isElided());
  }
  EXPECT_LE(row->width(), 390);
  test::savePng(shop.window.get(), QStringLiteral("any_person_picker_long_390"));
}

TEST(AnyPersonPicker, ATapOnARowPicksIt) {
  for (const int row : {0, 1}) {
    PickerShop shop;
    AnyPersonPicker* picker = shop.openPicker();
    ASSERT_TRUE(picker);
    QWidget* w = picker->rowWidgets()[row];
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(60, w->height() / 2));
    ASSERT_TRUE(test::waitFor([&] { return shop.started->done; }));
    ASSERT_TRUE(shop.started->value && *shop.started->value);
    const AnyPersonPick pick = **shop.started->value;
    EXPECT_EQ(pick.id, row == 0 ? shop.alpha : QStringLiteral("c1"));
    EXPECT_EQ(pick.kindWord, row == 0 ? "Loan person" : "Customer");
    EXPECT_EQ(pick.phone, row == 0 ? std::optional<QString>("0300 1234567") : std::nullopt);
  }
}

// "Create new" stands only with the right to add a party, also when the right is
// given or taken away while the sheet is open.
TEST(AnyPersonPicker, TheCreateRowFollowsTheRight) {
  PickerShop shop;
  AnyPersonPickerOptions o;
  o.createKind = QStringLiteral("guarantor");
  auto started = test::start(showAnyPersonPicker(shop.base, *shop.container, QStringLiteral("biz"), o));
  AnyPersonPicker* picker = nullptr;
  ASSERT_TRUE(test::waitFor([&] { return (picker = shop.window->findChild<AnyPersonPicker*>()) != nullptr; }));
  shop.settle();
  auto* create = picker->findChild<QPushButton*>("anyPersonCreate");
  ASSERT_TRUE(create);
  for (const bool granted : {false, true}) {
    shop.granted = granted ? std::nullopt : std::optional<QSet<QString>>(QSet<QString>{QStringLiteral("view_loans")});
    shop.container->invalidate(hasPermProvider(QStringLiteral("add_customer")));
    shop.settle();
    EXPECT_EQ(create->isVisibleTo(picker), granted);
  }
}

TEST(AnyPersonPicker, Pictures) {
  test::forEachLoanLook([](LoanShop& base, const QString& tail) {
    base.run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('c1', 'biz', 'customer', "
             "'Bilal Ahmed', 0, 0)");
    base.run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('s1', 'biz', 'supplier', "
             "'Karachi Mills', 0, 0)");
    base.person(QStringLiteral("Asad Mehmood"), QStringLiteral("0300 1234567"));
    auto started = test::start(showAnyPersonPicker(base.base, *base.container, QStringLiteral("biz")));
    AnyPersonPicker* picker = nullptr;
    ASSERT_TRUE(test::waitFor([&] {
      picker = base.window->findChild<AnyPersonPicker*>();
      return picker && picker->rowWidgets().size() == 3;
    }));
    base.settle();
    EXPECT_FALSE(test::savePng(base.window.get(), QStringLiteral("any_person_picker_") + tail).isEmpty());
    if (NavStack* nav = NavStack::of(picker)) nav->pop();
    base.settle();
  });
}

}  // namespace
}  // namespace qirvane
