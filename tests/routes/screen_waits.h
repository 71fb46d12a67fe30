#pragma once
// The table of screen actions that wait, shared by its files: an action is started
// through the program's own root, router and container, the world moves while it waits
// (the row trashed as a pull writes it, another device's change arriving, the page that
// started it going, midnight passing), and the write takes what stands at its own moment.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>

#include "core/db/queries/phase5_queries.h"
#include "core/db/tables/portal_rules.h"
#include "core/l10n/strings.h"
#include "core/repos/employee_repo.h"
#include "core/repos/loan_repo.h"
#include "core/repos/money_providers.h"
#include "core/text/auto_field.h"
#include "core/nav/nav_stack.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/account/control_seams.h"
#include "features/common/account/email_code_confirm.h"
#include "features/common/comms/complaint_pieces.h"
#include "features/common/money/account_picker_sheet.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/people/party_picker.h"
#include "features/common/kit/action_sheet.h"
#include "features/comms/chat_messaging.h"
#include "features/comms/chat_screen.h"
#include "features/comms/complaint_detail_screen.h"
#include "features/comms/complaint_new_screen.h"
#include "features/employees/employee_detail_logic.h"
#include "features/employees/employee_detail_screen.h"
#include "features/expenses/expense_categories_screen.h"
#include "features/expenses/expense_template_screens.h"
#include "features/expenses/expenses_screen.h"
#include "features/loans/loan_detail_screen.h"
#include "features/parties/customer_detail_screen.h"
#include "features/products/product_detail_screen.h"
#include "features/reminders/reminder_detail_screen.h"
#include "features/common/kit/snack_bar.h"
#include "features/stock/bare_stock_in_screen.h"
#include "features/stock/stock_in_item_screen.h"
#include "features/stock/stock_history_screen.h"
#include "features/stock/stock_movement_detail.h"
#include "features/suppliers/supplier_detail_screen.h"
#include "features/suppliers/supplier_payment_view_screen.h"
#include "features/tools/investor_form_screen.h"
#include "features/wallets/wallet_detail_screen.h"
#include "features/wallets/wallet_move_screen.h"
#include "features/wallets/wallet_transfer_screen.h"
#include "route_fixture.h"
#include "support/refused_writes.h"

namespace qirvane {

using namespace Qt::StringLiterals;
using test::findShown;
using test::settle;

// How the world moves while the action waits.
enum class Moved { trashed, changed, closed, midnight };

inline const char* movedName(Moved m) {
  switch (m) {
    case Moved::trashed: return "trashed";
    case Moved::changed: return "changed";
    case Moved::closed: return "closed";
    case Moved::midnight: return "midnight";
  }
  return "";
}

class ScreenWaits;

// One action that waits: the page it starts on, the row it acts on, how it is started
// (it returns once the wait shows) and answered as the user means to go on, the words
// it shows when it did what was asked, and another device's change to its row.
struct WaitingAction {
  const char* what;
  const char* location;  // "{supplier}" stands for the fixture's supplier
  const char* table;
  const char* rowId;
  std::function<void(ScreenWaits&, QWidget* page)> start;
  std::function<void(ScreenWaits&)> answer;
  QStringList success;
  const char* change = nullptr;  // SQL of the change, on the row `?`
  const char* changedColumn = nullptr;
  const char* changedValue = nullptr;
  QString goneWords = {};  // the action's own words for a row that went
  // What must hold after the change arrived, when it is more than the changed column.
  std::function<void(ScreenWaits&)> changeKept = {};
  // What must hold after the row went, beyond nothing written and no success shown.
  std::function<void(ScreenWaits&, const QString& said)> goneKept = {};
  // For an action that takes a day: what it wrote when midnight passed during the wait,
  // given the day the action started on.
  std::function<void(ScreenWaits&, const QDate& startDay)> dayKept = {};
  // The wait is a snack's action: it stays shown across the move.
  bool waitsOnSnack = false;
};

struct WaitCase {
  WaitingAction action;
  Moved moved;
};

class ScreenWaits : public test::RouteFixture, public ::testing::WithParamInterface<WaitCase> {
 public:
  void SetUp() override {
    RouteFixture::SetUp();
    // A reminder of the owner's own, as his reminder pages show.
    run(u"INSERT INTO reminders (id, business_id, party_id, kind, title, due_at, note, created_by, created_at, updated_at) "
        "VALUES ('rem-own', '%1', NULL, 'self', 'Bank', 1718450000, 'Call the bank', 'owner', 0, 0)"_s.arg(biz.businessId));
    // Goods put on the shelf with no bill.
    run(u"INSERT INTO stock_movements (id, business_id, product_id, qty, reason, created_at, updated_at) "
        "VALUES ('move-bare', '%1', 'product-000000', 12, 'restock', 1718000000, 1718000000)"_s.arg(biz.businessId));
    // Goods sent to another place.
    run(u"INSERT INTO stock_movements (id, business_id, product_id, qty, reason, created_at, updated_at) "
        "VALUES ('move-sent', '%1', 'product-000001', -4, 'transfer_out', 1718000000, 1718000000)"_s.arg(biz.businessId));
    // A correction of the supplier's balance.
    run(u"INSERT INTO supplier_corrections (id, business_id, supplier_party_id, was_paisa, target_paisa, delta_paisa, corrected_on, "
        "created_at, updated_at) VALUES ('fix-1', '%1', '%2', 0, 50000, 50000, 1718000000, 0, 0)"_s.arg(biz.businessId, supplierId));
    // The customer's chat with the shop.
    run(u"INSERT INTO conversations (id, business_id, party_id, created_at, updated_at) VALUES ('%3', '%1', '%2', 0, 0)"_s.arg(
        biz.businessId, customerParty, conversationIdFor(biz.businessId, customerParty)));
  }
  void TearDown() override {
    test::hideShownSnacks();
    // The hidden snack and its timer go now, not at a turn of the event loop that the
    // last case of a run never reaches.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    time_.reset();
    RouteFixture::TearDown();
  }
  using RouteFixture::biz;
  using RouteFixture::customerParty;
  using RouteFixture::window;
  ProviderContainer& app() { return *container; }
  QString rowId(const WaitingAction& a) {
    return placed(QString::fromLatin1(a.rowId));
  }
  // A location or id with the fixture's supplier and customer put in.
  QString placed(QString text) {
    return text.replace(u"{supplier}"_s, supplierId).replace(u"{customer}"_s, customerParty).replace(u"{biz}"_s, biz.businessId);
  }
  qint64 count(const QString& sql, const QString& arg) { return query::scalar<qint64>(db->connection(), sql, arg); }
  QString value(const QString& sql, const QString& arg) { return query::scalar<QString>(db->connection(), sql, arg); }
  // The row's outbox rows and edit-log lines: what a write of it leaves behind.
  qint64 writtenFor(const QString& id) {
    return count(u"SELECT COUNT(*) FROM outbox WHERE row_id = ?"_s, id) + count(u"SELECT COUNT(*) FROM edit_logs WHERE row_id = ?"_s, id);
  }
  qint64 outbox() { return query::scalar<qint64>(db->connection(), u"SELECT COUNT(*) FROM outbox"_s); }

  // Another device's write arrives as the pull stores it, and the open pages hear of it.
  void pulled(const QString& table, const QString& sql, const QString& id) {
    db->connection().run(sql, id);
    db->announce({table});
    settle();
  }
  void trash(const QString& table, const QString& id) {
    pulled(table, u"UPDATE %1 SET deleted_at = 1718460000, deleted_by = 'other-device', updated_at = 1718460000 WHERE id = ?"_s.arg(table), id);
  }

  // ---- answering the waits ----
  static QDialog* shownDialog(const QString& name) {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == name && d->isVisible()) return d;
    return nullptr;
  }
  static bool waitShown(const std::function<bool()>& shown) { return test::runUntil(shown); }
  static void confirmShows() { ASSERT_TRUE(waitShown([] { return shownDialog(u"confirmDialog"_s) != nullptr; })) << "the question shows"; }
  // Says yes to the question, when it is still there.
  static void yes(ScreenWaits&) {
    if (QDialog* d = shownDialog(u"confirmDialog"_s)) d->findChild<QPushButton*>(u"confirmYes"_s)->click();
    settle();
  }
  // Picks the day before the one the picker shows, when it is still there.
  static void pickDayBefore(ScreenWaits&) {
    if (QDialog* d = shownDialog(u"datePickDialog"_s)) {
      auto* calendar = d->findChild<QCalendarWidget*>(u"datePickCalendar"_s);
      calendar->setSelectedDate(calendar->selectedDate().addDays(-1));
      d->accept();
    }
    settle();
  }
  // The name prompt shows.
  static void namePromptShows() {
    ASSERT_TRUE(waitShown([] { return findShown<QLineEdit>(u"nameField"_s) != nullptr; })) << "the name is asked";
  }
  // Answers the name prompt with `name`, when it is still there.
  static std::function<void(ScreenWaits&)> answerName(const QString& name) {
    return [name](ScreenWaits&) {
      if (auto* field = findShown<QLineEdit>(u"nameField"_s)) {
        field->setText(name);
        findShown<QPushButton>(u"nameSave"_s)->click();
      }
      settle();
    };
  }
  // The sheet that corrects a balance shows.
  static void balanceSheetShows() {
    ASSERT_TRUE(waitShown([] { return findShown<QWidget>(u"correctBalanceSheet"_s) != nullptr; })) << "the balance sheet shows";
  }
  // Saves the balance sheet with `amount` typed, when it is still there.
  static std::function<void(ScreenWaits&)> correctBalanceTo(const QString& amount) {
    return [amount](ScreenWaits&) {
      if (auto* field = findShown<AutoField>(u"balFixAmount"_s)) {
        field->setText(amount);
        findShown<QPushButton>(u"balFixSave"_s)->click();
      }
      settle();
    };
  }
  static void chooseRow(const QString& key) {
    ActionSheetRow* row = nullptr;
    ASSERT_TRUE(waitShown([&] {
      row = findShown<ActionSheetRow>(key);
      return row != nullptr;
    })) << key.toStdString();
    row->choose();
    settle();
  }
  // The shown widget of that class, of any name.
  template <class S>
  static S* shownScreen() {
    for (QWidget* top : QApplication::topLevelWidgets())
      for (S* w : top->findChildren<S*>())
        if (w->isVisible()) return w;
    return nullptr;
  }
  static QDate localDay(qint64 secs) { return QDateTime::fromSecsSinceEpoch(secs).toLocalTime().date(); }
  // The e-mailed code: sent and taken by a backend that says yes.
  void codesAnswerYes() {
    auto& codes = app().read(emailCodeSeamProvider);
    codes.sendOtp = [](QString) -> QCoro::Task<> { co_return; };
    codes.verifyOtp = [](QString, QString) -> QCoro::Task<> { co_return; };
  }
  static void chooseParty(const QString& id) {
    if (auto* picker = shownScreen<RichPartyPicker>()) picker->choose(id);
    settle();
  }
  template <class S>
  static S* page(QWidget* w) {
    auto* s = qobject_cast<S*>(w);
    if (!s && w) s = w->findChild<S*>();
    if (!s) throw std::runtime_error(std::string("the route opens no ") + S::staticMetaObject.className() + " but a " +
                                     (w ? w->metaObject()->className() : "nothing"));
    return s;
  }

  // Virtual time from ten seconds before tonight's midnight: a picker opened now stays
  // open across it.
  void beforeMidnight() {
    const QDateTime now = Clock::current().now().toLocalTime();
    time_.emplace(QDateTime(now.date(), QTime(23, 59, 50)).toMSecsSinceEpoch());
  }
  void midnight() {
    time_->advance(20'000);
    settle();
  }

  // Starts the action, moves the world while it waits, answers it, and checks what the
  // write took: the case's parameter.
  void theWriteTakesWhatStands();

  std::optional<ScopedVirtualTime> time_;
};

const QString kRowGoneWords = u"This was deleted. You can find it in Trash."_s;

// The stock-in item page of the shop's first product, one of it on the line, opened over
// `over`.
inline StockInItemScreen* openFirstProductStockIn(ProviderContainer& c, const QString& businessId, QWidget* over) {
  auto line = std::make_shared<StockInLine>(*Phase5Queries(c.read(dbProvider)).getProduct(u"product-000000"_s));
  line->setBase(1);
  StockInItemArgs a;
  a.businessId = businessId;
  a.lines = {line};
  a.seeded = true;
  spawn([](QWidget* at, ProviderContainer* app, StockInItemArgs args) -> QCoro::Task<> { co_await openStockInItem(at, *app, args); }(
            over, &c, a),
        over);
  StockInItemScreen* item = nullptr;
  EXPECT_TRUE(ScreenWaits::waitShown([&] { return (item = ScreenWaits::shownScreen<StockInItemScreen>()) != nullptr; }))
      << "the stock-in item page shows";
  return item;
}

inline std::vector<WaitCase> waitCasesOf(const std::vector<WaitingAction>& actions) {
  std::vector<WaitCase> out;
  for (const WaitingAction& a : actions) {
    out.push_back({a, Moved::trashed});
    if (a.change) out.push_back({a, Moved::changed});
    out.push_back({a, Moved::closed});
  }
  // An action that takes a day: midnight passes while it waits.
  for (const WaitingAction& a : actions)
    if (a.dayKept) out.push_back({a, Moved::midnight});
  return out;
}

inline std::string waitCaseName(const ::testing::TestParamInfo<WaitCase>& info) {
  return std::string(info.param.action.what) + "_" + movedName(info.param.moved);
}

inline void ScreenWaits::theWriteTakesWhatStands() {
  const WaitCase& c = GetParam();
  const WaitingAction& a = c.action;
  boot({1280, 800}, u"owner"_s, appmode::kShopkeeper, u"/"_s);
  const QString id = rowId(a);
  const QString table = QString::fromLatin1(a.table);
  const QString location = placed(QString::fromLatin1(a.location));
  AppRouter::instance().pushLocation(location);
  ASSERT_TRUE(settle());
  ASSERT_EQ(AppRouter::instance().currentLocation(), location);
  QWidget* page = AppRouter::instance().view()->top();
  if (c.moved == Moved::midnight) beforeMidnight();
  const QDate startDay = Clock::current().now().toLocalTime().date();
  a.start(*this, page);
  if (HasFatalFailure()) return;
  if (!a.waitsOnSnack) test::hideShownSnacks();
  // Counted once the wait shows: what led to it (a take-back before its undo) is not
  // the write that waits.
  const qint64 before = writtenFor(id);
  const qint64 outboxBefore = outbox();
  switch (c.moved) {
    case Moved::trashed: trash(table, id); break;
    case Moved::changed: pulled(table, QString::fromLatin1(a.change), id); break;
    case Moved::closed:
      AppRouter::instance().pop();
      settle();
      break;
    case Moved::midnight: midnight(); break;
  }
  a.answer(*this);
  ASSERT_TRUE(settle());
  const QString said = test::shownSnack(/*errorsOnly=*/false);

  switch (c.moved) {
    case Moved::trashed:
      EXPECT_EQ(writtenFor(id), before) << "nothing written onto the row that went";
      EXPECT_EQ(outbox(), outboxBefore) << "nothing queued from the stale read";
      EXPECT_EQ(value(u"SELECT COALESCE(deleted_by, '') FROM %1 WHERE id = ?"_s.arg(table), id), u"other-device"_s) << "the trash stands";
      EXPECT_FALSE(a.success.contains(said)) << "success shown: " << said.toStdString();
      EXPECT_TRUE(said.isEmpty() || said == kRowGoneWords || (!a.goneWords.isEmpty() && said == a.goneWords)) << "said: " << said.toStdString();
      if (a.goneKept) a.goneKept(*this, said);
      break;
    case Moved::changed:
      if (a.changeKept) {
        a.changeKept(*this);
        break;
      }
      EXPECT_EQ(value(u"SELECT COALESCE(%1, '') FROM %2 WHERE id = ?"_s.arg(QLatin1String(a.changedColumn), table), id),
                QString::fromLatin1(a.changedValue))
          << "the change that arrived is kept";
      break;
    case Moved::closed: {
      // Finished whole and said, or not done: never half, never success for nothing.
      const bool done = writtenFor(id) > before;
      if (!done) {
        EXPECT_FALSE(a.success.contains(said)) << "success shown: " << said.toStdString();
      }
      break;
    }
    case Moved::midnight: {
      EXPECT_EQ(Clock::current().now().toLocalTime().date(), startDay.addDays(1));
      if (!a.success.isEmpty()) {
        EXPECT_TRUE(a.success.contains(said)) << "said: " << said.toStdString();
      }
      a.dayKept(*this, startDay);
      break;
    }
  }
}

}  // namespace qirvane
