// One account's screen: the day grouping with the starting balance, running
// balances, the direction tabs and the stored filter, paging, a deep-linked entry,
// the deletion tiers of the account and of one entry, and the starting-balance menu.
#include "wallet_fixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFileInfo>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>

#include "core/l10n/strings.h"
#include "core/nav/nav_stack.h"
#include "features/common/account/control_seams.h"
#include "features/common/account/email_code_confirm.h"
#include "support/dialogs.h"
#include "core/prefs/user_prefs.h"
#include "core/util/animation_speed.h"
#include "core/util/clock.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/highlight_pulse.h"
#include "features/common/khata/khata_filter_chips.h"
#include <QTest>
#include "features/common/filters/khata_filter_date_sheet.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/money/wallet_cards.h"
#include "features/wallets/wallet_detail_screen.h"
#include "features/wallets/wallet_details.h"
#include "features/wallets/wallet_details_card.h"
#include "features/wallets/wallet_opening_sheet.h"
#include "features/common/money/wallet_screen_logic.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::WalletFixture;
using Kind = WalletListItem::Kind;

db::WalletTransaction tx(const QString& id, QDate day, const QString& dir = "in", qint64 amount = 100) {
  const QDateTime t(day, QTime(12, 0));
  return db::WalletTransaction(id, t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, "biz", "a", dir,
                               amount, t, "manual", std::nullopt, std::nullopt, std::nullopt);
}

// "H10" a header for the 10th, "R12" a row of the 12th, "O" the starting balance.
QStringList shape(const QList<WalletListItem>& items) {
  QStringList out;
  for (const auto& i : items) {
    if (i.kind == Kind::header) out << "H" + QString::number(i.day.day());
    else if (i.kind == Kind::opening) out << "O";
    else out << "R" + QString::number(i.day.day());
  }
  return out;
}

TEST(WalletDetailRulesTest, GroupingPlacesTheStartingBalanceAtItsDay) {
  const auto d = [](int day) { return QDate(2025, 3, day); };
  struct Case {
    const char* what;
    QList<int> days;
    std::optional<int> opening;
    bool byDay;
    QStringList expected;
  };
  const std::vector<Case> cases{
      {"between rows", {12, 10, 8}, 10, true, {"H12", "R12", "H10", "R10", "O", "H8", "R8"}},
      {"before every row", {5, 3}, 10, true, {"H10", "O", "H5", "R5", "H3", "R3"}},
      {"after every row", {12, 8}, 1, true, {"H12", "R12", "H8", "R8", "H1", "O"}},
      {"only its own day", {4, 4}, 4, true, {"H4", "R4", "R4", "O"}},
      {"no rows", {}, 4, true, {"H4", "O"}},
      {"by amount: no headers", {12, 8}, std::nullopt, false, {"R12", "R8"}},
  };
  for (const auto& c : cases) {
    QList<db::WalletTransaction> rows;
    for (int i = 0; i < c.days.size(); ++i) rows << tx(QString::number(i), d(c.days[i]));
    const auto items = walletGroupRows(rows, c.byDay, c.opening ? std::optional<QDate>(d(*c.opening)) : std::nullopt);
    EXPECT_EQ(shape(items), c.expected) << c.what;
  }
}

TEST(WalletDetailRulesTest, RunningBalancesDayLabelsAndAccountNumbers) {
  const auto bal = walletRunningBalances({tx("a", QDate(2025, 3, 3), "in", 500), tx("b", QDate(2025, 3, 2), "out", 200),
                                          tx("c", QDate(2025, 3, 1), "in", 100)},
                                         1000);
  EXPECT_EQ(bal.value("a"), 1000);
  EXPECT_EQ(bal.value("b"), 500);
  EXPECT_EQ(bal.value("c"), 700);
  const Strings& s = stringsFor(AppLanguage::en);
  const QDateTime now(QDate(2025, 3, 10), QTime(0, 30));
  EXPECT_EQ(walletDayLabel(s, QDate(2025, 3, 10), now), "Today");
  EXPECT_EQ(walletDayLabel(s, QDate(2025, 3, 9), now), "Yesterday");
  EXPECT_EQ(walletDayLabel(s, QDate(2025, 3, 8), now), "08/03/2025");
  EXPECT_EQ(prettyAccountNo(" 0012-3456-7890 "), "0012 3456 7890");
  EXPECT_EQ(prettyAccountNo("1234567890"), "1234 5678 90");
  EXPECT_EQ(prettyAccountNo("PK36 SCBL 0000"), "PK36 SCBL 0000");
  EXPECT_EQ(prettyAccountNo("12 34"), "12 34");
}

// The shown widget of that name anywhere in the program (sheets lie over the window).
QWidget* shownWidget(const QString& name) {
  for (QWidget* w : QApplication::allWidgets())
    if (w->objectName() == name && w->isVisible()) return w;
  return nullptr;
}

class WalletDetailTest : public WalletFixture {
 protected:
  void SetUp() override {
    WalletFixture::SetUp();
    NewWallet w;
    w.actorUserId = "u1";
    w.businessId = "biz";
    w.kind = "bank";
    w.name = "HBL";
    w.id = "a";
    w.openingPaisa = 100000;
    w.openingAsOf = QDateTime(QDate(2025, 3, 10), QTime(0, 0));
    repo().createWallet(w);
  }
  QString add(const QString& dir, qint64 paisa, QDate day, const QString& note = {}) {
    return repo().addManual("u1", paisa, "biz", dir, note.isEmpty() ? std::nullopt : std::optional<QString>(note),
                            QDateTime(day, QTime(10, 0)), "a");
  }
  void show(WalletDetailScreen& s) {
    for (int i = 0; i < 4; ++i) {
      settle();
      s.renderNow();
    }
  }
  QString snack(QWidget* w) {
    auto* host = SnackBarHost::of(w);
    return host && host->current() ? host->current()->message() : QString();
  }
  // The starting balance sheet, opened from the screen's menu; none when it did not show.
  static WalletOpeningSheet* openingSheet(WalletDetailScreen& screen) {
    screen.openOpeningMenu();
    settle();
    auto* row = screen.window()->findChild<QWidget*>("walOpenEditRow");
    if (!row) return nullptr;
    QTest::mouseClick(row, Qt::LeftButton);
    WalletOpeningSheet* shown = nullptr;
    test::waitFor([&] {
      for (auto* sheet : screen.window()->findChildren<WalletOpeningSheet*>("walletOpeningSheet"))
        if (sheet->isVisible()) shown = sheet;
      return shown != nullptr;
    }, 2000);
    return shown;
  }
  static void saveAmount(WalletOpeningSheet* sheet, const QString& amount) {
    auto* field = sheet->findChild<QLineEdit*>("walOpenAmount");
    field->clear();
    QTest::keyClicks(field, amount);
    QTest::mouseClick(sheet->findChild<QPushButton*>("walOpenSave"), Qt::LeftButton);
    settle(20);
  }
};

TEST_F(WalletDetailTest, OpeningRowRunningBalancesAndNarrowing) {
  const QString a = add("in", 5000, QDate(2025, 3, 12), "sale");
  add("in", 2000, QDate(2025, 3, 8));
  add("out", 1000, QDate(2025, 3, 9));
  WalletDetailScreen screen(*container, "a");
  show(screen);
  EXPECT_EQ(screen.list()->findChildren<WalletOpeningRow*>().size(), 1);
  WalletResultRow* first = screen.rowFor(a);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->balanceLine(), QString("Rs 1,060"));  // 1,000 + 50 + 20 − 10
  screen.searchField()->setText("sale");
  show(screen);
  EXPECT_TRUE(screen.list()->findChildren<WalletOpeningRow*>().isEmpty());
  ASSERT_TRUE(screen.rowFor(a));
  EXPECT_FALSE(screen.rowFor(a)->balanceLine());
  screen.searchField()->clear();
  WalletTxFilter oldest;
  oldest.sort = "oldest";
  screen.setFilter(oldest);
  show(screen);
  EXPECT_TRUE(screen.list()->findChildren<WalletOpeningRow*>().isEmpty());
  EXPECT_EQ(screen.filter().direction, QString("in"));  // the tab stays
}

// A dates chip names the period it was made for; any other range shows its dates.
TEST_F(WalletDetailTest, TheDatesChipNamesItsPeriod) {
  add("in", 5000, QDate(2025, 3, 12));
  WalletDetailScreen screen(*container, "a");
  screen.resize(800, 900);
  screen.show();
  show(screen);
  const struct {
    const char* key;
    QString label;
  } cases[] = {{"today", "Today"}, {"week", "This week"}, {"month", "This month"}, {"lastMonth", "Last month"},
               {"custom", QString::fromUtf8("1 Mar \u2013 12 Mar")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    WalletTxFilter f;
    f.from = QDateTime(QDate(2025, 3, 1), QTime(0, 0));
    f.to = QDateTime(QDate(2025, 3, 12), QTime(23, 59));
    f.periodKey = QString::fromLatin1(c.key);
    screen.setFilter(f);
    show(screen);
    EXPECT_EQ(screen.chipLabels(), QStringList{c.label});
    auto* row = screen.findChild<ActiveFilterChips*>("walletDetailChips");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->chipCount(), 1);
    EXPECT_FALSE(row->hasClearAll());
  }
  // A second criterion brings the shared row's "Clear", which keeps the direction.
  WalletTxFilter two;
  two.from = QDateTime(QDate(2025, 3, 1), QTime(0, 0));
  two.sort = "oldest";
  screen.pickDirection("out");
  two.direction = "out";
  screen.setFilter(two);
  show(screen);
  auto* row = screen.findChild<ActiveFilterChips*>("walletDetailChips");
  ASSERT_TRUE(row && row->hasClearAll());
  QWidget* clearAll = row->findChild<QWidget*>("activeChipClearAll");
  ASSERT_TRUE(clearAll);
  QTest::mouseClick(clearAll, Qt::LeftButton);
  show(screen);
  EXPECT_TRUE(screen.chipLabels().isEmpty());
  EXPECT_FALSE(screen.narrowing().active());
  EXPECT_EQ(screen.filter().direction, QString("out"));
  EXPECT_FALSE(row->isVisibleTo(&screen));
}

// The Money out / Money in bar keeps to the body's 1360 on a wide window, centred; a
// narrower window it fills.
TEST_F(WalletDetailTest, TheBottomBarKeepsToTheBodyWidth) {
  WalletDetailScreen screen(*container, "a");
  screen.show();
  for (const int width : {800, 1800}) {
    SCOPED_TRACE(width);
    screen.resize(width, 900);
    show(screen);
    QWidget* bar = screen.bottomBar();
    ASSERT_TRUE(bar && bar->isVisible());
    EXPECT_EQ(bar->width(), std::min(width, 1360));
    EXPECT_EQ(bar->x(), (width - bar->width()) / 2);
  }
}

TEST_F(WalletDetailTest, TabsEmptyTextsAndStoredFilter) {
  add("out", 1000, QDate(2025, 3, 12));
  db->connection().exec("UPDATE wallets SET opening_paisa = 0");
  {
    WalletDetailScreen screen(*container, "a");
    show(screen);
    // Opening row still shows (the whole history is loaded), so check with a search.
    screen.searchField()->setText("zzz");
    show(screen);
    EXPECT_EQ(screen.emptyText()->text(), "Nothing matched");
    screen.searchField()->clear();
    screen.pickDirection("out");
    show(screen);
    EXPECT_EQ(screen.filter().direction, QString("out"));
  }
  // The choice was stored: the next account screen opens on "Spent".
  WalletDetailScreen next(*container, "a");
  show(next);
  EXPECT_EQ(next.filter().direction, QString("out"));
}

TEST_F(WalletDetailTest, DeepLinkChoosesItsDirectionOverTheStoredOne) {
  const QString spent = add("out", 700, QDate(2025, 3, 12));
  WalletTxFilter stored;
  stored.direction = "in";
  stored.sort = "oldest";
  saveWalletFilter(container->read(userPrefsProvider), "cb_filter_tx", stored);
  WalletDetailScreen screen(*container, "a", spent);
  show(screen);
  EXPECT_EQ(screen.filter().direction, QString("out"));
  EXPECT_EQ(screen.filter().sort, QString("oldest"));
  ASSERT_TRUE(screen.rowFor(spent));
  // The row gets a one-off pulse laid over it; a rebuild of the list (a filter change
  // and back) keeps that same pulse over the new row instead of starting another.
  HighlightPulse* pulse = screen.focusPulse();
  ASSERT_TRUE(pulse);
  EXPECT_TRUE(pulse->isActive());
  EXPECT_FALSE(pulse->isHidden());
  EXPECT_EQ(pulse->geometry(), screen.rowFor(spent)->geometry());
  screen.searchField()->setText("zzz");
  show(screen);
  EXPECT_TRUE(pulse->isHidden());
  screen.searchField()->clear();
  show(screen);
  ASSERT_TRUE(screen.rowFor(spent));
  EXPECT_EQ(screen.focusPulse(), pulse);
  EXPECT_FALSE(pulse->isHidden());
  EXPECT_EQ(pulse->geometry(), screen.rowFor(spent)->geometry());
}

// An account's page left open past midnight calls its rows of the day before
// "Yesterday", with no change of rows to set it off.
TEST_F(WalletDetailTest, DayHeadersMoveOnAtMidnight) {
  ScopedVirtualTime time(QDateTime(QDate(2025, 3, 12), QTime(23, 55)).toMSecsSinceEpoch());
  add("in", 5000, QDate(2025, 3, 12));
  add("in", 2000, QDate(2025, 3, 11));
  WalletDetailScreen screen(*container, "a");
  show(screen);
  const auto headers = [&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList texts;
    for (auto* l : screen.findChild<QWidget*>(QStringLiteral("walletDetailList"))
                       ->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
      texts << l->text();
    return texts;
  };
  EXPECT_EQ(headers(), (QStringList{"Today", "Yesterday", "10/03/2025"}));
  time.advance(10 * 60 * 1000);
  settle();
  EXPECT_EQ(headers(), (QStringList{"Yesterday", "11/03/2025", "10/03/2025"}));
}

// The received / spent switch scrolls up with the page until it meets the top, then
// stays there drawn over the rows passing under it, and goes back to its place.
TEST_F(WalletDetailTest, TheDirectionSwitchStaysAtTheTopOverTheRows) {
  for (int i = 0; i < 40; ++i) add("in", 100 + i, QDate(2025, 3, 1).addDays(i % 20));
  WalletDetailScreen screen(*container, "a");
  screen.resize(420, 700);
  screen.show();
  show(screen);
  auto* pinned = screen.findChild<QWidget*>(QStringLiteral("walletDirectionSwitch"));
  auto* slot = screen.findChild<QWidget*>(QStringLiteral("walletSwitchSlot"));
  ASSERT_TRUE(pinned && slot);
  QWidget* viewport = pinned->parentWidget();
  auto* scroll = qobject_cast<QScrollArea*>(viewport->parentWidget());
  ASSERT_TRUE(scroll && scroll->viewport() == viewport);
  const auto onTop = [&] {
    QWidget* hit = viewport->childAt(pinned->geometry().center());
    return hit && (hit == pinned || pinned->isAncestorOf(hit));
  };
  const int home = slot->mapTo(viewport, QPoint(0, 0)).y();
  ASSERT_TRUE(pinned->isVisible());
  EXPECT_GT(home, 0);
  EXPECT_EQ(pinned->y(), home);
  EXPECT_EQ(pinned->height(), slot->height());
  EXPECT_TRUE(onTop());
  for (const int down : {home + 40, scroll->verticalScrollBar()->maximum() / 2, scroll->verticalScrollBar()->maximum()}) {
    SCOPED_TRACE(down);
    scroll->verticalScrollBar()->setValue(down);
    EXPECT_EQ(pinned->y(), 0);
    EXPECT_TRUE(onTop());
    EXPECT_TRUE(pinned->autoFillBackground());  // the rows never show through it
  }
  scroll->verticalScrollBar()->setValue(0);
  EXPECT_EQ(pinned->y(), home);
}

TEST_F(WalletDetailTest, ARareDirectionGrowsThePageByItself) {
  // 60 spent rows and 10 received ones, all newer than the received.
  for (int i = 0; i < 10; ++i) add("in", 100, QDate(2025, 1, 1).addDays(i));
  for (int i = 0; i < 60; ++i) add("out", 100, QDate(2025, 2, 1).addDays(i % 28));
  WalletDetailScreen screen(*container, "a");
  show(screen);
  EXPECT_EQ(screen.limit(), 100);  // 50 held only spent rows; 100 holds everything
  EXPECT_FALSE(screen.loadMoreButton()->isVisibleTo(&screen));
}

TEST_F(WalletDetailTest, DeletingTheAccountByTiersAndSayingWhyARefusal) {
  WalletDetailScreen screen(*container, "a");
  screen.show();
  show(screen);
  // No rows: the plain question with the one-line name; entries arriving meanwhile refuse it.
  screen.trash();
  settle();
  EXPECT_EQ(dialogText("confirmMessage"), "HBL");
  add("in", 500, QDate(2025, 3, 12));
  ASSERT_TRUE(answer(true));
  EXPECT_FALSE(repo().getWallet("a")->deletedAt());
  EXPECT_EQ(snack(&screen), stringsFor(AppLanguage::en).extraTexts().value("walDelRefusedEntries"));
  // One to five rows: the long warning with the count, then everything goes together.
  screen.trash();
  settle();
  EXPECT_TRUE(dialogText("confirmMessage").contains("ALL its entries (1)"));
  ASSERT_TRUE(answer(true));
  EXPECT_TRUE(repo().getWallet("a")->deletedAt());
}

// Six rows or more ask for the mailed code; a row that arrives while the code is typed
// (a pull of another device's entry) was never in the count the user agreed to, so the
// account and its rows stay, and the screen says why.
TEST_F(WalletDetailTest, ARowArrivingWhileTheCodeIsTypedKeepsTheAccount) {
  auto& codes = container->read(emailCodeSeamProvider);
  codes.sendOtp = [](QString) -> QCoro::Task<> { co_return; };
  codes.verifyOtp = [](QString, QString) -> QCoro::Task<> { co_return; };
  for (int i = 0; i < 6; ++i) add("in", 100 + i, QDate(2025, 3, 12));
  WalletDetailScreen screen(*container, "a");
  screen.show();
  show(screen);
  const qint64 counted = repo().countLiveTransactions("a");
  screen.trash();
  ASSERT_TRUE(test::waitFor([] { return test::shownDialog("emailCodeDialog") != nullptr; }));
  const QString arrived = add("out", 700, QDate(2025, 3, 13));
  auto* code = qobject_cast<EmailCodeDialog*>(test::shownDialog("emailCodeDialog"));
  ASSERT_TRUE(code);
  code->codeField()->insert("123456");
  code->confirm();
  ASSERT_TRUE(test::waitFor([&] { return !snack(&screen).isEmpty(); }));
  EXPECT_EQ(snack(&screen), stringsFor(AppLanguage::en).extraTexts().value("walDelRefusedEntries"));
  EXPECT_FALSE(repo().getWallet("a")->deletedAt());
  EXPECT_EQ(repo().countLiveTransactions("a"), counted + 1) << "every row stays, the one that arrived too";
  EXPECT_FALSE(repo().getTransaction(arrived)->deletedAt());
}

TEST_F(WalletDetailTest, DrawerWithCashIsNeverDeletedHere) {
  const QString drawer = repo().ensureDrawerWallet("biz", "u1", std::nullopt, std::nullopt, 5000);
  WalletDetailScreen screen(*container, drawer);
  screen.show();
  show(screen);
  screen.trash();
  settle();
  EXPECT_EQ(dialogText("confirmTitle"), "Move the cash out first");
  ASSERT_TRUE(answer(false));
  EXPECT_FALSE(repo().getWallet(drawer)->deletedAt());
  // The drawer's own transfer button reads the text table's word.
  for (const auto& [lang, word] : {std::pair{AppLanguage::en, "Transfer"}, {AppLanguage::ur, "Muntaqili"}}) {
    Language scope(*container, lang);
    show(screen);
    auto* transfer = screen.findChild<QPushButton*>(QStringLiteral("drawerTransferBtn"));
    ASSERT_TRUE(transfer && transfer->isVisibleTo(&screen));
    EXPECT_EQ(transfer->text(), QString::fromLatin1(word));
  }
}

TEST_F(WalletDetailTest, MenuRowsAndEntryDeletion) {
  const QString manual = add("in", 500, QDate(2025, 3, 12));
  WalletDetailScreen screen(*container, "a");
  screen.show();
  show(screen);
  EXPECT_EQ(screen.menuLabels(), (QStringList{"Statement", "Transfer", "Edit account", "Delete"}));
  ASSERT_TRUE(screen.rowFor(manual));
  ASSERT_TRUE(screen.rowFor(manual)->holdable());
  screen.rowFor(manual)->hold();
  settle();
  ASSERT_TRUE(answer(true));
  EXPECT_TRUE(repo().getTransaction(manual)->deletedAt());
  asStaff({{"view_wallets", "true"}, {"view_wallet_other_accounts", "true"}, {"manage_wallets", "true"},
           {"wallet_manual_txn", "true"}, {"view_wallet_entries", "true"}});
  show(screen);
  EXPECT_EQ(screen.menuLabels(), (QStringList{"Transfer", "Edit account"}));  // staff never delete accounts
}

// "Change the amount" opens the starting-balance sheet on the shared sheet host: it
// shows the amount without its sign, "Save" stores the typed amount with the old sign
// (an empty field stores 0) and keeps the day; closing it any other way stores nothing.
TEST_F(WalletDetailTest, TheStartingBalanceSheetKeepsTheSignAndOnlySaveWrites) {
  NewWallet n = account("n", "Meezan");
  n.openingPaisa = -150000;
  n.openingAsOf = QDateTime(QDate(2025, 3, 4), QTime(0, 0));
  repo().createWallet(n);
  struct Case {
    const char* what;
    const char* wallet;
    const char* shown;   // the amount the sheet opens with
    const char* typed;   // nullptr: closed without "Save"
    qint64 stored;
    QDate day;
  } cases[] = {
      {"a negative start keeps its sign", "n", "1500", "2000", -200000, QDate(2025, 3, 4)},
      {"an empty field stores nothing owed", "a", "1000", "", 0, QDate(2025, 3, 10)},
      {"closed without saving", "n", "2000", nullptr, -200000, QDate(2025, 3, 4)},
  };
  for (const Case& c : cases) {
    const qint64 before = repo().getWallet(c.wallet)->openingPaisa();
    if (c.typed == nullptr) {
      ASSERT_EQ(before, c.stored) << c.what;  // closing keeps what the last case stored
    }
    WalletDetailScreen screen(*container, c.wallet);
    screen.show();
    show(screen);
    screen.openOpeningMenu();
    settle();
    auto* row = screen.window()->findChild<QWidget*>("walOpenEditRow");
    ASSERT_TRUE(row) << c.what;
    QTest::mouseClick(row, Qt::LeftButton);
    WalletOpeningSheet* sheet = nullptr;
    ASSERT_TRUE(test::waitFor([&] {
      sheet = screen.window()->findChild<WalletOpeningSheet*>("walletOpeningSheet");
      return sheet && sheet->isVisible();
    }, 2000)) << c.what;
    auto* amount = sheet->findChild<QLineEdit*>("walOpenAmount");
    ASSERT_TRUE(amount) << c.what;
    EXPECT_EQ(amount->text(), c.shown) << c.what;
    // "Opening balance" over the field, the currency written in it before the figure.
    auto* box = sheet->findChild<WalletTextBox*>("walOpenAmountBox");
    ASSERT_TRUE(box) << c.what;
    EXPECT_EQ(box->prefix(), "PKR ") << c.what;
    auto* prefix = amount->findChild<QLabel*>("walletTextBoxPrefix");
    ASSERT_TRUE(prefix && prefix->isVisible()) << c.what;
    EXPECT_GE(amount->textMargins().left(), prefix->width() + 8) << c.what << ": the figure starts after the currency";
    test::savePng(sheet, QStringLiteral("wallet_opening_sheet"));
    if (c.typed) {
      amount->clear();
      QTest::keyClicks(amount, c.typed);
      QTest::mouseClick(sheet->findChild<QPushButton*>("walOpenSave"), Qt::LeftButton);
    } else {
      amount->clear();
      QTest::keyClicks(amount, "99");
      ASSERT_TRUE(NavStack::of(sheet));
      NavStack::of(sheet)->pop();
    }
    settle(20);
    const auto w = repo().getWallet(c.wallet);
    EXPECT_EQ(w->openingPaisa(), c.stored) << c.what;
    ASSERT_TRUE(w->openingAsOf()) << c.what;
    EXPECT_EQ(w->openingAsOf()->date(), c.day) << c.what;
    EXPECT_EQ(snack(&screen), c.typed ? QString("Starting balance saved") : QString()) << c.what;
  }
}

TEST_F(WalletDetailTest, RemovingTheStartingBalance) {
  WalletDetailScreen screen(*container, "a");
  screen.show();
  show(screen);
  screen.openOpeningMenu();
  settle();
  auto* row = screen.window()->findChild<QWidget*>("walOpenDeleteRow");
  ASSERT_TRUE(row);
  QTest::mouseClick(row, Qt::LeftButton);
  settle(20);
  ASSERT_TRUE(answer(true));
  const auto w = repo().getWallet("a");
  EXPECT_EQ(w->openingPaisa(), 0);
  EXPECT_FALSE(w->openingAsOf());
  EXPECT_EQ(snack(&screen), "Starting balance removed");
}

// An account trashed on another device while its starting balance is being removed
// keeps its figure: the write is refused and said, never reported as done.
TEST_F(WalletDetailTest, RemovingTheStartingBalanceOfAnAccountTrashedMeanwhileIsRefused) {
  const qint64 before = repo().getWallet("a")->openingPaisa();
  WalletDetailScreen screen(*container, "a");
  screen.show();
  show(screen);
  screen.openOpeningMenu();
  settle();
  auto* row = screen.window()->findChild<QWidget*>("walOpenDeleteRow");
  ASSERT_TRUE(row);
  QTest::mouseClick(row, Qt::LeftButton);
  settle(20);
  ASSERT_TRUE(repo().trashWallet("a", "u1"));
  ASSERT_TRUE(answer(true));
  settle(20);
  EXPECT_EQ(snack(&screen), "This account was deleted");
  const auto w = repo().getWallet("a");
  EXPECT_EQ(w->openingPaisa(), before);
  EXPECT_TRUE(w->deletedAt());
}

// The starting balance sheet writes only its own change, against the account it showed:
// what another device changed after it showed stands where the sheet left the figure as
// it was, a figure left as it was writes nothing, and a figure changed here and there is
// refused and said, and the sheet opens again on the account as it stands.
TEST_F(WalletDetailTest, TheStartingBalanceSheetWritesOnlyItsChangeOverOneMadeMeanwhile) {
  struct Case {
    const char* what;
    const char* pulled;  // the other device's change, after the sheet showed (none: nullptr)
    const char* typed;
    qint64 opening;  // the starting balance after the save
    const char* name;
    bool refused;
    bool writes;
  } cases[] = {
      {"the figure left as it was", nullptr, "1000", 100000, "HBL", false, false},
      {"the figure changed there, left as it was here", "opening_paisa = 250000", "1000", 250000, "HBL", false, false},
      {"the name changed there, the figure here", "name = 'HBL Gulberg'", "1200", 120000, "HBL Gulberg", false, true},
      {"the figure changed there and here", "opening_paisa = 250000", "1200", 250000, "HBL", true, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewWallet made = account(QStringLiteral("m%1").arg(++n), "HBL");
    made.openingPaisa = 100000;
    made.openingAsOf = QDateTime(QDate(2025, 3, 10), QTime(0, 0));
    const QString id = repo().createWallet(made);
    WalletDetailScreen screen(*container, id);
    screen.show();
    show(screen);
    WalletOpeningSheet* sheet = openingSheet(screen);
    ASSERT_TRUE(sheet);
    if (c.pulled) {
      db->connection().run(QStringLiteral("UPDATE wallets SET %1, updated_at = 1749650000 WHERE id = ?").arg(c.pulled), id);
      db->announce({QStringLiteral("wallets")});
      settle();
    }
    const qint64 queued = count("SELECT COUNT(*) FROM outbox");
    saveAmount(sheet, c.typed);
    const auto w = repo().getWallet(id);
    EXPECT_EQ(w->openingPaisa(), c.opening);
    EXPECT_EQ(w->name(), c.name);
    ASSERT_TRUE(w->openingAsOf());
    EXPECT_EQ(w->openingAsOf()->date(), QDate(2025, 3, 10));
    EXPECT_EQ(count("SELECT COUNT(*) FROM outbox") > queued, c.writes);
    EXPECT_EQ(snack(&screen).toStdString(),
              c.refused ? keyedText(currentStrings(), "changedMeanwhileNotSaved", "").toStdString() : "Starting balance saved");
    if (!c.refused) continue;
    // Opened again, the sheet holds the figure as it stands, and its change goes onto it.
    sheet = openingSheet(screen);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->findChild<QLineEdit*>("walOpenAmount")->text(), "2500");
    saveAmount(sheet, c.typed);
    EXPECT_EQ(repo().getWallet(id)->openingPaisa(), 120000);
  }
}

// The strip opens into the account's card: each value copies itself (the number as
// stored, not grouped) and says "Copied"; the photo details show as thumbnails that
// open the photo; "Hide details" folds it again.
// Opening and folding the details move the height over 260 ms, easing out, from the
// strip's to the card's and back; each side ends free of the move's fixed height.
TEST_F(WalletDetailTest, TheDetailsStripAndCardSwitchByMovingTheirHeight) {
  db->connection().exec("UPDATE wallets SET provider_name = 'Habib Bank', account_no = '00123456789012', "
                        "account_title = 'Ali Traders' WHERE id = 'a'");
  WalletDetailScreen screen(*container, "a");
  screen.resize(700, 900);
  screen.show();
  show(screen);
  struct LiveMoves {
    LiveMoves() { AnimationSpeed::setInstant(false); }
    ~LiveMoves() { AnimationSpeed::setInstant(true); }
  } live;
  auto* strip = screen.findChild<QPushButton*>("walletDetailsStrip");
  auto* open = screen.findChild<QWidget*>("walletDetailsOpen");
  ASSERT_TRUE(strip && open && strip->isVisible());
  const int stripHeight = strip->height();
  const auto move = [&]() -> QVariantAnimation* {
    for (QVariantAnimation* a : screen.findChildren<QVariantAnimation*>(QString(), Qt::FindDirectChildrenOnly))
      if (a->duration() == 260 && a->state() == QAbstractAnimation::Running) return a;
    return nullptr;
  };
  const struct {
    const char* what;
    QWidget* press;
    QWidget* shown;
    QWidget* hidden;
    int minimum;
  } steps[] = {{"open", strip, open, strip, 0}, {"fold", nullptr, strip, open, 44}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    QAbstractButton* press = step.press ? static_cast<QAbstractButton*>(step.press)
                                        : screen.findChild<QPushButton*>("walletDetailsHide");
    ASSERT_TRUE(press);
    const int from = step.hidden->height();
    press->click();
    show(screen);
    QVariantAnimation* a = move();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->startValue().toInt(), from);
    for (double t : {0.2, 0.5, 0.8}) EXPECT_NEAR(a->easingCurve().valueForProgress(t), controls::easeOut().valueForProgress(t), 1e-9) << t;
    a->setCurrentTime(a->duration());
    show(screen);
    EXPECT_TRUE(step.shown->isVisible());
    EXPECT_FALSE(step.hidden->isVisible());
    EXPECT_EQ(step.shown->minimumHeight(), step.minimum);
    EXPECT_EQ(step.shown->maximumHeight(), QWIDGETSIZE_MAX);
  }
  EXPECT_EQ(strip->height(), stripHeight);
  // The small to-top button goes back up in 300 ms, easing out the same way.
  auto* top = screen.findChild<QToolButton*>("wallet_top");
  ASSERT_TRUE(top);
  top->click();
  const QVariantAnimation* up = nullptr;
  for (QVariantAnimation* a : screen.findChildren<QVariantAnimation*>(QString(), Qt::FindDirectChildrenOnly))
    if (a->state() == QAbstractAnimation::Running) up = a;
  ASSERT_TRUE(up);
  EXPECT_EQ(up->duration(), 300);
  for (double t : {0.2, 0.5, 0.8}) EXPECT_NEAR(up->easingCurve().valueForProgress(t), controls::easeOut().valueForProgress(t), 1e-9) << t;
}

TEST_F(WalletDetailTest, TheOpenDetailsCopyEachValueAndShowThePhotos) {
  db->connection().exec(
      "UPDATE wallets SET provider_name = 'Habib Bank', account_no = ' 00123456789012 ', account_title = 'Ali Traders', "
      "iban = 'PK36HABB0012345678901234', branch_code = '0042', "
      "custom_fields_json = '[{\"label\":\"Till\",\"type\":\"text\",\"value\":\"7\"},"
      "{\"label\":\"Cheque\",\"type\":\"photo\",\"value\":\"biz/party_photo/c.jpg\"},"
      "{\"label\":\"Empty\",\"type\":\"photo\",\"value\":\"\"}]' WHERE id = 'a'");
  WalletDetailScreen screen(*container, "a");
  screen.resize(700, 900);
  screen.show();
  show(screen);
  auto* strip = screen.findChild<QPushButton*>("walletDetailsStrip");
  ASSERT_TRUE(strip && strip->isVisible());
  EXPECT_EQ(screen.findChild<QLabel*>("walletDetailsStripText")->text(), "0012 3456 7890 12");
  EXPECT_FALSE(screen.findChild<WalletDetailsCard*>());
  strip->click();
  show(screen);
  auto* card = screen.findChild<WalletDetailsCard*>();
  ASSERT_TRUE(card && card->isVisible());
  EXPECT_FALSE(strip->isVisible());
  const struct {
    const char* button;
    QString copied;
  } cases[] = {{"walletCopyNumber", "00123456789012"},
               {"walletCopyHolder", "Ali Traders"},
               {"walletCopyRow0", "PK36HABB0012345678901234"},
               {"walletCopyRow1", "0042"},
               {"walletCopyRow2", "7"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    auto* b = card->findChild<QToolButton*>(c.button);
    ASSERT_TRUE(b);
    b->click();
    settle();
    EXPECT_EQ(QApplication::clipboard()->text(), c.copied);
    EXPECT_EQ(snack(&screen), "Copied");
  }
  EXPECT_FALSE(card->findChild<QToolButton*>("walletCopyRow3"));  // photos are no text rows
  auto* all = card->findChild<QToolButton*>("walletCopyAll");
  ASSERT_TRUE(all);
  all->click();
  settle();
  EXPECT_EQ(QApplication::clipboard()->text(), screen.detailsText());
  EXPECT_TRUE(screen.detailsText().contains("Account number: 0012 3456 7890 12"));

  const auto thumbs = screen.findChildren<QPushButton*>("walletDetailsPhoto");
  ASSERT_EQ(thumbs.size(), 1);  // the empty photo detail shows nothing
  EXPECT_EQ(thumbs[0]->size(), QSize(56, 56));
  thumbs[0]->click();
  const auto preview = [] {
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == QLatin1String("imagePreview") && w->isVisible()) return w;
    return static_cast<QWidget*>(nullptr);
  };
  ASSERT_TRUE(test::waitFor([&] { return preview() != nullptr; }, 2000));
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
  settle();
  screen.findChild<QPushButton*>("walletDetailsHide")->click();
  show(screen);
  EXPECT_TRUE(strip->isVisible());
  EXPECT_FALSE(screen.findChild<QWidget*>("walletDetailsOpen")->isVisible());
}

// The filter page takes its dates from the period sheet ("Date — Choose dates"): a
// range comes back as a custom period, "All time" clears the dates; its back arrow
// leaves with the filter as it was; the currency stays before a typed amount.
TEST_F(WalletDetailTest, TheFilterPageTakesItsDatesFromThePeriodSheet) {
  WalletDetailScreen screen(*container, "a");
  screen.resize(700, 900);
  screen.show();
  show(screen);
  const auto openSheet = [&]() -> FilterDateSheet* {
    screen.findChild<WalletFilterButton*>()->click();
    settle();
    QWidget* dates = shownWidget("walletFilterDates");
    if (!dates) return nullptr;
    QTest::mouseClick(dates, Qt::LeftButton, {}, dates->rect().center());
    settle();
    FilterDateSheet* sheet = nullptr;
    (void)test::waitFor([&] {
      for (QWidget* w : QApplication::allWidgets())
        if (auto* f = qobject_cast<FilterDateSheet*>(w); f && f->isVisible()) sheet = f;
      return sheet != nullptr;
    }, 2000);
    return sheet;
  };
  FilterDateSheet* sheet = openSheet();
  ASSERT_TRUE(sheet);
  QStringList texts;
  for (QLabel* l : sheet->window()->findChildren<QLabel*>()) texts << l->text();
  EXPECT_TRUE(texts.contains(QString::fromUtf8("Date \u2014 Choose dates"))) << texts.join(" | ").toStdString();
  EXPECT_TRUE(texts.contains("Show entries of one time only"));
  sheet->setBound(true, QDate(2025, 3, 1));
  sheet->setBound(false, QDate(2025, 3, 9));
  sheet->findChild<QPushButton*>("applyDates")->click();
  settle();
  EXPECT_EQ(screen.filter().from, QDateTime(QDate(2025, 3, 1), QTime(0, 0)));
  EXPECT_EQ(screen.filter().to, QDateTime(QDate(2025, 3, 9), QTime(23, 59, 59)));
  EXPECT_EQ(screen.filter().periodKey, "custom");
  // The amount field keeps the currency before what is typed.
  auto* min = qobject_cast<QLineEdit*>(shownWidget("walletFilterMin"));
  ASSERT_TRUE(min);
  auto* prefix = min->findChild<QAction*>("walletFilterPrefix");
  ASSERT_TRUE(prefix);
  EXPECT_EQ(prefix->text(), "Rs");
  EXPECT_TRUE(min->actions().contains(prefix));
  // Back: the page closes.
  QWidget* back = shownWidget("walletFilterBack");
  ASSERT_TRUE(back);
  QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
  settle();
  EXPECT_FALSE(shownWidget("walletFilterPage"));

  sheet = openSheet();
  ASSERT_TRUE(sheet);
  sheet->pickPreset("all");
  sheet->findChild<QPushButton*>("applyDates")->click();
  settle();
  EXPECT_FALSE(screen.filter().from);
  EXPECT_FALSE(screen.filter().to);
  EXPECT_TRUE(screen.filter().periodKey.isEmpty());
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
  settle();
}

TEST_F(WalletDetailTest, TheAddedByChipsFollowTheStaffWhileTheFilterPageIsOpen) {
  WalletDetailScreen screen(*container, "a");
  screen.resize(700, 900);
  screen.show();
  show(screen);
  db->connection().exec(
      "INSERT INTO business_members (id, business_id, user_id, role, permissions_json, created_at, updated_at) VALUES "
      "('m1', 'biz', 'staff1', 'employee', '{\"_name\":\"Asad\"}', 0, 0)");
  screen.findChild<WalletFilterButton*>()->click();
  settle();
  ASSERT_TRUE(shownWidget("walletFilterPage"));
  EXPECT_TRUE(shownWidget("walletFilterBy_staff1"));
  EXPECT_FALSE(shownWidget("walletFilterBy_staff2"));
  // Taken on while the page is open: the new member's chip comes; one let go leaves.
  db->connection().exec(
      "INSERT INTO business_members (id, business_id, user_id, role, permissions_json, created_at, updated_at) VALUES "
      "('m2', 'biz', 'staff2', 'employee', '{\"_name\":\"Bilal\"}', 1, 1)");
  db->connection().exec("UPDATE business_members SET deleted_at = 5 WHERE id = 'm1'");
  settle();
  EXPECT_FALSE(shownWidget("walletFilterBy_staff1"));
  QWidget* bilal = shownWidget("walletFilterBy_staff2");
  ASSERT_TRUE(bilal);
  QTest::mouseClick(bilal, Qt::LeftButton, {}, bilal->rect().center());
  settle();
  EXPECT_EQ(screen.filter().createdBy, QString("staff2"));
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
  if (QWidget* back = shownWidget("walletFilterBack")) QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
  settle();
}

// The signed-in user "u1" is also on the team list as "Owner": choosing them in either chip lights "Me" only.
TEST_F(WalletDetailTest, TheSignedInUserIsMeInTheAddedByChipsEvenWhenTheTeamNamesThem) {
  WalletDetailScreen screen(*container, "a");
  screen.resize(700, 900);
  screen.show();
  show(screen);
  db->connection().exec(
      "INSERT INTO business_members (id, business_id, user_id, role, permissions_json, created_at, updated_at) VALUES "
      "('m0', 'biz', 'u1', 'employee', '{\"_name\":\"Owner\"}', 0, 0), "
      "('m2', 'biz', 'staff2', 'employee', '{\"_name\":\"Bilal\"}', 1, 1)");
  screen.findChild<WalletFilterButton*>()->click();
  settle();
  ASSERT_TRUE(shownWidget("walletFilterPage"));
  const auto lit = [] {
    QStringList on;
    for (const char* key : {"walletFilterByAll", "walletFilterByMe", "walletFilterBy_u1", "walletFilterBy_staff2"}) {
      auto* chip = qobject_cast<FilterChip*>(shownWidget(key));
      if (chip && chip->isSelected()) on << key;
    }
    return on;
  };
  struct Tap {
    const char* chip;
    std::optional<QString> createdBy;
    QStringList lit;
  };
  const Tap taps[] = {
      {"walletFilterBy_u1", QString("u1"), {"walletFilterByMe"}},
      {"walletFilterBy_u1", QString("u1"), {"walletFilterByMe"}},  // the unlit "Owner" chip chooses, never clears
      {"walletFilterByMe", std::nullopt, {"walletFilterByAll"}},
      {"walletFilterByMe", QString("u1"), {"walletFilterByMe"}},
      {"walletFilterBy_staff2", QString("staff2"), {"walletFilterBy_staff2"}},
      {"walletFilterBy_staff2", std::nullopt, {"walletFilterByAll"}},
  };
  for (const Tap& t : taps) {
    SCOPED_TRACE(t.chip);
    QWidget* chip = shownWidget(t.chip);
    ASSERT_TRUE(chip);
    QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
    settle();
    EXPECT_EQ(screen.filter().createdBy, t.createdBy);
    EXPECT_EQ(lit(), t.lit);
  }
  if (QWidget* back = shownWidget("walletFilterBack")) QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
  settle();
}

TEST_F(WalletDetailTest, Pictures) {
  db->connection().exec("UPDATE wallets SET provider_name = 'Habib Bank', account_no = '00123456789012', account_title = 'Ali Traders' WHERE id = 'a'");
  add("in", 250000, QDate(2025, 3, 12), "Counter sale morning");
  add("in", 120000, QDate(2025, 3, 12), "Ahmed paid");
  add("out", 50000, QDate(2025, 3, 11), "Electricity bill");
  add("in", 30000, QDate(2025, 3, 8));
  eachLook([&](const QString& suffix, QSize size) {
    WalletDetailScreen screen(*container, "a");
    screen.resize(size);
    screen.show();
    show(screen);
    EXPECT_GT(QFileInfo(test::savePng(&screen, "wallet_detail" + suffix)).size(), 0);
    // Scrolled to the end: the received / spent switch holds the top over the rows.
    auto* scroll = qobject_cast<QScrollArea*>(screen.findChild<QWidget*>("walletDirectionSwitch")->parentWidget()->parentWidget());
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    EXPECT_GT(QFileInfo(test::savePng(&screen, "wallet_detail_scrolled" + suffix)).size(), 0);
    scroll->verticalScrollBar()->setValue(0);
    screen.findChild<QPushButton*>("walletDetailsStrip")->click();
    show(screen);
    EXPECT_GT(QFileInfo(test::savePng(&screen, "wallet_detail_open" + suffix)).size(), 0);
  });
}

}  // namespace
}  // namespace qirvane
