// Every form's Save stands in the window as the form opens, on a wide and on a narrow
// window: inside the window and not hidden below the end of a scrolled body.
#include "route_fixture.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>

#include "core/l10n/language_notifier.h"
#include "core/responsive/dock_panel_host.h"
#include "features/common/comms/complaint_pieces.h"
#include "features/common/khata/khata_calls.h"
#include "features/common/khata/settlement_sheets.h"
#include "features/common/kit/signature_pad.h"
#include "features/common/money/correction_sheet.h"
#include "features/common/stock/rapid_add_sheet.h"
#include "features/employees/employee_day_pickers.h"
#include "features/reminders/reminder_form_screen.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;
using test::settle;

// Opens routed forms and sheets at 1280x720 and at 390x844, and requires the save control's whole
// rectangle to equal the part of it left after clipping. Forms are reached through the router and
// searched with onTop; sheets are opened over the current top page and searched with
// shownAnywhere, since they may stand in a window of their own. Both searches give the first
// visible match or null, and seenPart does the geometry. Each entry must be taken down before the
// next, because neighbouring entries can share a control name, as partyFormSave does.
class SaveInReach : public test::RouteFixture {
 public:
  // The named control on the page at the top of the stack (a panel or a page).
  QWidget* onTop(const QString& name) {
    QWidget* top = AppRouter::instance().view()->top();
    if (!top) return nullptr;
    // Hidden widgets of the same name are passed over. A widget scrolled out of sight still counts
    // as visible to Qt, so being in reach is left to seenPart.
    for (QWidget* w : top->findChildren<QWidget*>(name))
      if (w->isVisible()) return w;
    return nullptr;
  }
};

// The named control on any window standing (a sheet docked, floating or raised, a dialog).
QWidget* shownAnywhere(const QString& name) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    for (QWidget* w : top->findChildren<QWidget*>(name))
      if (w->isVisible()) return w;
  }
  return nullptr;
}

// Takes every sheet and dialog down again, back to the home.
void takeSheetsDown() {
  // Each turn takes down one kind of layer and settles, since closing one can uncover another. The
  // cap of eight turns keeps a sheet that refuses to close from hanging the run.
  for (int i = 0; i < 8; ++i) {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      // A dialog is rejected, so whatever waits on its result gets a refusal and not a save.
      if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
      else modal->close();
    } else if (QWidget* popup = QApplication::activePopupWidget()) {
      popup->close();
    } else if (DockPanelHost* host = DockPanelHost::current(); host && host->isOpen()) {
      host->close();
    } else {
      // Reached only with no modal, popup or open dock panel left: looks for sheets drawn as
      // ordinary widgets, known by object name, and unwinds the stack inside them. A turn that
      // finds none ends the loop.
      bool raised = false;
      for (QWidget* top : QApplication::topLevelWidgets())
        for (QWidget* w : top->findChildren<QWidget*>())
          if (w->isVisible() && (w->objectName() == u"bottomSheet" || w->objectName() == u"floatingPanel"))
            if (auto* sheet = w->findChild<NavStack*>()) {
              sheet->popToFirst();
              raised = true;
            }
      if (!raised) break;
    }
    settle();
  }
  AppRouter::instance().go(u"/"_s);
  settle();
}

// Where the control can be seen: its rectangle in the window, cut by every scrolled
// viewport it stands in.
QRect seenPart(QWidget* w, QWidget* window) {
  // The rectangle is in the window's coordinates, and mapTo needs `window` to be an ancestor of
  // `w`. A button 40 high at y 700 in a window 720 high covers 700..739, but only 700..719 is left
  // after the final cut, so the two rectangles differ.
  QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
  // Nested scroll areas each cut the rectangle in turn. The viewport is used and not the area
  // itself, so frames and scroll bars don't count as visible room.
  for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
    if (auto* area = qobject_cast<QAbstractScrollArea*>(p))
      r &= QRect(area->viewport()->mapTo(window, QPoint(0, 0)), area->viewport()->size());
  return r & window->rect();
}

TEST_F(SaveInReach, EveryFormsSaveIsInTheWindowWithoutScrolling) {
  // `%1` in a location stands for the customer's party id, filled in as the form is opened;
  // rem-self is the reminder inserted below.
  const struct {
    QString location;
    QString save;
  } forms[] = {
      {u"/party/new"_s, u"partyFormSave"_s},
      {u"/party/%1/edit"_s, u"partyFormSave"_s},
      {u"/product/new"_s, u"productFormSave"_s},
      {u"/product/product-000000/edit"_s, u"productFormSave"_s},
      {u"/employee/new"_s, u"empSave"_s},
      {u"/employee/emp-1/edit"_s, u"empSave"_s},
      {u"/team/new"_s, u"formSave"_s},
      {u"/loan/new"_s, u"loanSaveBtn"_s},
      {u"/loan/loan-1/edit"_s, u"loanSaveBtn"_s},
      {u"/loan/loan-1/money"_s, u"loanMoneySave"_s},
      {u"/loan/loan-1/dead"_s, u"loanDeadSave"_s},
      {u"/loan/loan-1/fix"_s, u"loanFixSave"_s},
      {u"/offer/new"_s, u"offerSave"_s},
      {u"/offer/offer-1/edit"_s, u"offerSave"_s},
      {u"/tools/investor/new"_s, u"calcSaveButton"_s},
      {u"/tools/investor/inv-1/edit"_s, u"calcSaveButton"_s},
      {u"/reminder/new"_s, u"reminderSave"_s},
      {u"/reminder/rem-self/edit"_s, u"reminderSave"_s},
      {u"/wallets/new"_s, u"walletSave"_s},
      {u"/wallet/wallet-cash/edit"_s, u"walletSave"_s},
      {u"/expense/new"_s, u"expenseFormSave"_s},
      {u"/expense/exp-1/edit"_s, u"expenseFormSave"_s},
      {u"/expenses/categories/new"_s, u"categoryFormSave"_s},
      {u"/expenses/templates/new"_s, u"expenseTemplateSave"_s},
      {u"/expenses/recurring/new"_s, u"expenseRecurringSave"_s},
      {u"/products/folders/new"_s, u"folderFormSave"_s},
  };
  // A note to self, the kind the reminder form edits.
  run(u"INSERT INTO reminders (id, business_id, kind, due_at, note, created_by, created_at, updated_at) "
      "VALUES ('rem-self', '%1', 'self', 1718450000, 'Call the bank', 'owner', 0, 0)"_s.arg(biz.businessId));
  for (const QSize size : {QSize(1280, 720), QSize(390, 844)}) {
    boot(size, u"owner"_s, appmode::kShopkeeper, u"/"_s);
    for (const auto& f : forms) {
      // Only a location with the marker goes through arg(), which warns when there is nothing to
      // replace.
      const QString location = f.location.contains(u"%1"_s) ? f.location.arg(customerParty) : f.location;
      SCOPED_TRACE(testing::Message() << location.toStdString() << " at " << size.width() << "x" << size.height());
      AppRouter::instance().pushLocation(location);
      ASSERT_TRUE(settle());
      // A route that lands elsewhere fails here, before it can look like a missing button.
      ASSERT_EQ(AppRouter::instance().currentLocation(), location);
      QWidget* save = onTop(f.save);
      // Stops the test, as the pointer is used next; the comparison below only records a failure,
      // so the remaining forms are still measured.
      ASSERT_TRUE(save);
      const QRect whole(save->mapTo(window.get(), QPoint(0, 0)), save->size());
      EXPECT_EQ(seenPart(save, window.get()), whole)
          << "save at " << whole.y() << ".." << whole.bottom() << " in a window of height " << size.height();
      AppRouter::instance().back();
      ASSERT_TRUE(settle());
    }
  }
}

// The sheets that end in a Save (or Done) stand with it in their window, too.
TEST_F(SaveInReach, EverySheetsSaveIsInItsWindowWithoutScrolling) {
  const QString khata = u"khata-000000"_s;
  for (const QSize size : {QSize(1280, 720), QSize(390, 844)}) {
    boot(size, u"owner"_s, appmode::kShopkeeper, u"/"_s);
    // Taken after boot, so the sheets read from the container of this window size. The lambdas may
    // hold it by reference because the table lives no longer than this turn of the loop.
    ProviderContainer& c = *container;
    const QString business = biz.businessId, party = customerParty;
    const QDateTime now = QDateTime::currentDateTime();
    // Each lambda drops its task on returning, so a sheet has to stay up without anyone awaiting
    // it.
    const struct {
      const char* name;
      std::function<void(QWidget* at)> open;
      QString save;
    } sheets[] = {
        {"balance correction",
         [](QWidget* at) {
           auto t = showCorrectBalanceSheet(at, u"PKR"_s, 125000, currentStrings(), directionLabels(Txt::toPay, Txt::toReceive));
         },
         u"balFixSave"_s},
        {"week off", [](QWidget* at) { auto t = showEmployeeWeekOffSheet(at, currentStrings(), {0}); }, u"empWeekOffSave"_s},
        {"discount", [&c, khata](QWidget* at) { auto t = showKhataDiscountSheet(at, c, khata); }, u"discSave"_s},
        {"next call", [&c, khata, party](QWidget* at) { auto t = showNextCallSheet(at, c, {khata}, party); }, u"nextCallDone"_s},
        {"rapid add",
         [&c, business](QWidget* at) { auto t = showRapidAddSheet(at, c, RapidAddArgs{.businessId = business, .name = u"Rice"_s}); },
         u"rapidAddSave"_s},
        {"complaint status",
         [&c](QWidget* at) {
           // If the complaint isn't found no sheet opens, and the search for its save button fails
           // the test.
           if (auto k = query::queryOne<db::ComplaintsTable>(c.read(dbProvider).connection(),
                                                             u"SELECT * FROM complaints WHERE id = 'complaint-1'"_s))
             auto t = showComplaintStatusSheet(at, c, *k);
         },
         u"complaintStatusSave"_s},
        {"signature pad",
         [](QWidget* at) {
           const Strings& s = currentStrings();
           auto t = drawSignature(at, s[Txt::clear], s[Txt::save], s[Txt::editPhoto]);
         },
         u"signatureSave"_s},
        {"reminder time", [now](QWidget* at) { auto t = showReminderWhenSheet(at, now, now.addDays(1), now.addYears(1)); },
         u"whenDone"_s},
    };
    for (const auto& sh : sheets) {
      SCOPED_TRACE(testing::Message() << sh.name << " at " << size.width() << "x" << size.height());
      sh.open(AppRouter::instance().view()->top());
      ASSERT_TRUE(settle());
      QWidget* save = shownAnywhere(sh.save);
      ASSERT_TRUE(save);
      // A sheet in its own window is measured against that window, a docked one against the window
      // that holds it.
      QWidget* win = save->window();
      const QRect whole(save->mapTo(win, QPoint(0, 0)), save->size());
      EXPECT_EQ(seenPart(save, win), whole) << "save at " << whole.y() << ".." << whole.bottom() << " in a window of height "
                                            << win->height();
      takeSheetsDown();
    }
  }
}

}  // namespace
}  // namespace qirvane
