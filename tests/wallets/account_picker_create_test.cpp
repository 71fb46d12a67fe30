// "New bank account" in the account picker: the picker steps aside for the account
// form, which can then be typed into and saved, and the new account comes back chosen;
// a form left without saving brings the picker back as it was.
#include "wallet_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/responsive/app_sheet.h"
#include "core/util/async.h"
#include "features/common/kit/list_sheet_keys.h"
#include "features/common/money/account_picker_sheet.h"
#include "features/common/money/wallet_controls.h"
#include "features/wallets/wallet_form_screen.h"

namespace qirvane {
namespace {

using test::WalletFixture;

struct AccountPickerOutcome {
  bool done = false;
  std::optional<db::Wallet> chosen;
};

QCoro::Task<> pickAccountInto(QWidget* context, ProviderContainer* container, AccountPickerInputs in,
                       std::shared_ptr<AccountPickerOutcome> out) {
  auto picking = showAccountPicker(context, container, std::move(in));
  out->chosen = co_await picking;
  out->done = true;
}

class AccountPickerCreateTest : public WalletFixture {
 protected:
  void SetUp() override {
    WalletFixture::SetUp();
    registerWalletFormScreen(*container);
    setProviderContainer(&window, container.get());
    window.resize(1280, 800);
    stack = new NavStack(&window);
    stack->setGeometry(0, 0, 1280, 800);
    AppRouter::instance().setView(stack);
    window.show();
    AppRouter::instance().go(QStringLiteral("/login"));
    settle();
  }
  void TearDown() override {
    AppRouter::instance().setView(nullptr);
    delete stack;  // its pages go before the container they were built with
    stack = nullptr;
    WalletFixture::TearDown();
  }
  AccountPickerSheet* picker() const { return window.findChild<AccountPickerSheet*>(); }
  WalletFormScreen* form() const { return window.findChild<WalletFormScreen*>(); }
  std::shared_ptr<AccountPickerOutcome> openPicker(QWidget* context = nullptr) {
    if (!context) context = stack->top();
    AccountPickerInputs in;
    in.title = QStringLiteral("Account");
    in.wallets = repo().listWallets(QStringLiteral("biz"));
    in.allowCreate = true;
    auto out = std::make_shared<AccountPickerOutcome>();
    spawn(pickAccountInto(context, container.get(), in, out), context, QStringLiteral("account picker"));
    settle();
    return out;
  }
  // Presses "New bank account"; the form must be the one thing taking input.
  void pressCreate() {
    ASSERT_TRUE(picker() && picker()->isVisible());
    auto* row = picker()->findChild<QPushButton*>(QStringLiteral("accountPickerCreate"));
    ASSERT_TRUE(row && row->isVisible());
    row->click();
    settle();
    ASSERT_TRUE(form());
    EXPECT_FALSE(picker()->isVisible()) << "the picker stays over the form";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the form cannot be typed into";
  }

  QWidget window;
  NavStack* stack = nullptr;
};

// The sheet has a current row the keys move and pick (the keys typed into whatever holds
// them), and once it closes the keys go back to what opened it: the control itself, or,
// where the pick rebuilt that control, the one that took its place.
TEST_F(AccountPickerCreateTest, TheKeysPickAnAccountAndGoBackToWhatOpenedIt) {
  bank(QStringLiteral("w-alpha"), QStringLiteral("Alpha Bank"));
  bank(QStringLiteral("w-beta"), QStringLiteral("Beta Bank"));
  bank(QStringLiteral("w-gamma"), QStringLiteral("Gamma Bank"));
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  const struct {
    const char* name;
    QList<Qt::Key> keys;
    const char* typed;
    int row;  // of the accounts shown when the sheet opened; -1: by the typed search
    bool rebuilt;
  } cases[] = {{"enter", {Qt::Key_Return}, "", 0, false},
               {"down, enter", {Qt::Key_Down, Qt::Key_Enter}, "", 1, false},
               {"down, down, up, enter", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Return}, "", 1, false},
               {"search, enter", {Qt::Key_Return}, "beta", -1, false},
               {"enter, the opener rebuilt", {Qt::Key_Return}, "", 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The part of the page that opens the sheet (the split card) and its button.
    auto* part = new QWidget(stack->top());
    part->setGeometry(0, 0, 200, 60);
    part->show();
    auto* opener = new QPushButton(QStringLiteral("Split"), part);
    opener->setObjectName(QStringLiteral("splitOpener"));
    opener->show();
    opener->setFocus();
    auto out = openPicker(part);
    ASSERT_TRUE(picker());
    const QList<db::Wallet> shown = picker()->shown();
    ASSERT_GE(shown.size(), 3);
    // A current row is drawn from the start.
    ASSERT_TRUE(picker()->keys());
    EXPECT_EQ(picker()->keys()->current(), 0);
    const auto ring = [&] {
      QWidget* r = picker()->findChild<QWidget*>(QStringLiteral("listSheetCurrent"));
      return r && r->isVisible() ? r : nullptr;
    };
    EXPECT_TRUE(ring()) << "no current row shown";
    QPointer<QPushButton> rebuilt;
    if (c.rebuilt) {
      delete opener;
      rebuilt = new QPushButton(QStringLiteral("Split"), part);
      rebuilt->setObjectName(QStringLiteral("splitOpener"));
      rebuilt->show();
    }
    for (const QChar ch : QString::fromLatin1(c.typed)) {
      QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
      settle();
    }
    for (const Qt::Key key : c.keys) {
      ASSERT_TRUE(QApplication::focusWidget());
      QTest::keyClick(QApplication::focusWidget(), key);
      settle();
    }
    ASSERT_TRUE(out->done) << "the keys picked nothing";
    ASSERT_TRUE(out->chosen.has_value());
    EXPECT_EQ(out->chosen->name(), c.row < 0 ? QStringLiteral("Beta Bank") : shown[c.row].name());
    QWidget* back = c.rebuilt ? static_cast<QWidget*>(rebuilt.data()) : static_cast<QWidget*>(opener);
    EXPECT_EQ(QApplication::focusWidget(), back) << "the keys went to "
                                                 << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    delete part;
    // The closed sheet goes before the next opens.
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(picker(), nullptr);
  }
}

TEST_F(AccountPickerCreateTest, NewBankAccountIsMadeInTheFormAndComesBackChosen) {
  auto out = openPicker();
  pressCreate();
  if (HasFatalFailure()) return;
  QLineEdit* provider = form()->box(QStringLiteral("provider"))->edit();
  QTest::keyClicks(provider, QStringLiteral("HBL"));
  form()->save();
  settle();
  ASSERT_TRUE(out->done);
  ASSERT_TRUE(out->chosen.has_value());
  EXPECT_EQ(out->chosen->name(), QStringLiteral("HBL"));
  EXPECT_EQ(repo().getWallet(out->chosen->id())->providerName(), QString("HBL"));
  EXPECT_EQ(picker(), nullptr);
}

TEST_F(AccountPickerCreateTest, AFormLeftWithoutSavingBringsThePickerBack) {
  auto out = openPicker();
  pressCreate();
  if (HasFatalFailure()) return;
  AppRouter::instance().back();
  settle();
  EXPECT_FALSE(out->done);
  ASSERT_TRUE(picker());
  EXPECT_TRUE(picker()->isVisible());
  // Back over the window it was opened in, above the page beneath.
  EXPECT_EQ(picker()->window(), &window);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  picker()->dismiss();
  settle();
  EXPECT_TRUE(out->done);
  EXPECT_FALSE(out->chosen.has_value());
}

// A picker opened from a form inside another sheet: that sheet steps aside too, so
// nothing lies over the account form, and both come back, the picker on top, when the
// form is left.
TEST_F(AccountPickerCreateTest, ASheetThePickerWasOpenedFromStepsAsideToo) {
  QPointer<QWidget> inner;
  auto outer = openAppSheet(stack->top(), [&inner] {
    auto* w = new QWidget;
    w->setMinimumSize(320, 320);
    inner = w;
    return w;
  });
  settle();
  ASSERT_TRUE(inner && inner->isVisible());
  auto out = openPicker(inner);
  pressCreate();
  if (HasFatalFailure()) return;
  EXPECT_FALSE(inner->isVisible());
  const QPoint middle = form()->mapTo(&window, form()->rect().center());
  QWidget* hit = window.childAt(middle);
  EXPECT_TRUE(hit == form() || form()->isAncestorOf(hit)) << "the form is covered by " << (hit ? hit->objectName().toStdString() : "nothing");
  AppRouter::instance().back();
  settle();
  ASSERT_TRUE(inner && picker());
  EXPECT_TRUE(inner->isVisible());
  EXPECT_TRUE(picker()->isVisible());
  picker()->dismiss();
  settle();
  EXPECT_TRUE(out->done);
  if (NavStack* nav = NavStack::of(inner)) nav->pop();
  settle();
}

}  // namespace
}  // namespace qirvane
