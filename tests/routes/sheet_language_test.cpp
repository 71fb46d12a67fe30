// Open sheets, pickers and dialogs follow the language: each opened over the home page
// in English, then the language changed while it stands. Once it has settled no window
// shows the English form of a text that the same sheet opened in that language does not.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <qcoro/qcorotimer.h>

#include "core/l10n/language_notifier.h"
#include "core/nav/shell_actions.h"
#include "features/more/palette_overlay.h"
#include "core/responsive/app_sheet.h"
#include "features/common/account/credential_sheet.h"
#include "features/common/filters/khata_filter_date_sheet.h"
#include "features/common/filters/loan_filter_pages.h"
#include "features/common/khata/khata_calls.h"
#include "features/common/comms/complaint_pieces.h"
#include "features/common/kit/progress_runner.h"
#include "features/khatas/khata_column_picker.h"
#include "features/khatas/khata_export_sheet.h"
#include "features/khatas/khata_templates_sheet.h"
#include "features/khatas/khatas_screen.h"
#include "features/loans/loan_export.h"
#include "features/loans/loan_guarantors_sheet.h"
#include "features/products/stock_export_sheet.h"
#include "features/common/khata/settlement_sheets.h"
#include "core/db/queries/phase1_queries.h"
#include "features/common/kit/signature_pad.h"
#include "features/common/people/customer_quick_view.h"
#include "features/common/people/customer_visibility.h"
#include "features/common/money/account_picker_sheet.h"
#include "features/common/money/correction_sheet.h"
#include "features/common/stock/rapid_add_sheet.h"
#include "features/comms/chat_messaging.h"
#include "features/common/documents/signature_manager.h"
#include "features/common/people/any_person_picker.h"
#include "features/employees/employee_day_pickers.h"
#include "features/employees/employee_filter.h"
#include "features/reminders/reminder_form_screen.h"
#include "features/wallets/wallet_filter_page.h"
#include "features/reminders/reminder_filter_sheet.h"
#include "features/common/stock/pending_filter_page.h"
#include "features/common/stock/product_filter_page.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/date_pick.h"
#include "features/common/kit/snack_bar.h"
#include "features/history/history_export.h"
#include "features/history/logs_filter_sheet.h"
#include "language_oracle.h"
#include "route_fixture.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;
using test::allShownTexts;
using test::englishOnlyTexts;
using test::settle;

// Texts of every window standing, the shell's and whatever is over it, those its
// widgets hold and those they paint.
QSet<QString> windowTexts(QHash<QString, QString>* where = nullptr) {
  // A set, so a text shown in several places, or both painted and held by a widget, counts once.
  // Trimming lets the later lookups compare whole texts without stray spaces at either end getting
  // in the way.
  QSet<QString> out;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    // Top-level widgets that are hidden but not yet deleted are still listed by Qt. Without this
    // check, the texts of a sheet closed earlier could be counted as still showing.
    if (!top->isVisible()) continue;
    for (const QString& t : test::paintedTexts(top, where)) out.insert(t.trimmed());
    for (const QString& t : allShownTexts(top, where)) out.insert(t.trimmed());
  }
  return out;
}

// The long task a progress row runs: it ends once the rows close what they opened.
bool progressMayEnd = false;
// Polls the flag every 5 ms from the event loop instead of blocking, so the dialog can still paint
// and react to the language change while the task runs. It has no end of its own: the coroutine
// finishes once it wakes and finds the flag true, which closeAll arranges.
QCoro::Task<> untilProgressMayEnd() {
  while (!progressMayEnd) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
}

// Closes whatever stands over the page: pop-ups, dialogs, then a docked or floating sheet.
void closeAll() {
  // A progress dialog closes only when its task ends.
  progressMayEnd = true;
  // The event loop has to run between raising and lowering the flag. The waiting coroutine sees
  // the flag when its timer fires; if the flag went back to false before that, the loop would
  // carry on and its dialog would stay up.
  settle();
  // Lowered again so that the next progress row finds the flag false and its dialog stands until
  // the following closeAll.
  progressMayEnd = false;
  // One layer goes per round, and the search then starts again from the top, because closing a
  // window may uncover another of a different kind. The round that finds nothing leaves through
  // the break at the bottom; the limit of 8 ends the loop even if something refuses to close.
  for (int i = 0; i < 8; ++i) {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      // A dialog is rejected, so whoever waits for it gets the cancel result and nothing is
      // confirmed by the clean-up. A modal widget that is not a QDialog has no reject and is
      // closed directly.
      if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
      else modal->close();
      settle();
      continue;
    }
    if (QWidget* popup = QApplication::activePopupWidget()) {
      popup->close();
      settle();
      continue;
    }
    if (DockPanelHost* host = DockPanelHost::current(); host && host->isOpen()) {
      host->close();
      settle();
      continue;
    }
    // A bottom sheet of a narrow window, or a panel floating over a wide one.
    bool overlay = false;
    // These sheets are child widgets rather than windows, so neither the modal nor the popup
    // lookup finds them; they are searched for by object name below every top-level widget. The
    // visibility test matters: a hidden leftover would set the flag and use up a round for
    // nothing.
    for (QWidget* top : QApplication::topLevelWidgets())
      for (QWidget* w : top->findChildren<QWidget*>())
        if (w->isVisible() && (w->objectName() == u"bottomSheet" || w->objectName() == u"floatingPanel"))
          if (auto* sheet = w->findChild<NavStack*>()) {
            sheet->popToFirst();
            overlay = true;
          }
    if (overlay) {
      settle();
      continue;
    }
    break;
  }
  // The search overlay stands over the window, in neither a dock nor a dialog.
  if (CommandPalette::isOpen()) {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* palette = qobject_cast<CommandPalette*>(w)) palette->close();
    settle();
  }
  // Runs on every call, whatever was closed, because some rows push a screen of their own before
  // opening a sheet. The next row then starts with home on top again, which both its text baseline
  // and the widget it opens over rely on.
  AppRouter::instance().go(u"/"_s);
  settle();
}

class SheetLanguage : public test::RouteFixture {
 protected:
  void everySheetFollows(QSize window);
  void TearDown() override {
    // An ASSERT that fails midway returns from everySheetFollows with a sheet still standing and
    // the language changed, so both are undone here. This comes before the base class tears down,
    // while the container can still be read; the null check covers a boot that never made one.
    closeAll();
    if (container) container->read(languageProvider).setValue(AppLanguage::en);
    RouteFixture::TearDown();
  }
};

// The screen of `location` pushed over the home, for the sheets that open over it.
template <typename Screen>
Screen* pushed(const QString& location) {
  // Settling first gives the pushed screen time to become the top of the stack. The screen may be
  // the top widget itself or lie inside it, so both are tried. The result is null when there is no
  // stack, no top or no such screen, and the callers open nothing then.
  AppRouter::instance().pushLocation(location);
  settle();
  NavStack* stack = AppRouter::instance().view();
  QWidget* top = stack ? stack->top() : nullptr;
  if (!top) return nullptr;
  if (auto* s = qobject_cast<Screen*>(top)) return s;
  return top->findChild<Screen*>();
}

// Each row of the table over the home of a window of that size: a wide window docks or
// floats its sheets beside the page, a narrow one raises them from its lower edge.
void SheetLanguage::everySheetFollows(QSize window) {
  boot(window, u"owner"_s, appmode::kShopkeeper, u"/"_s);
  NavStack* stack = AppRouter::instance().view();
  ASSERT_TRUE(stack);
  LanguageNotifier& language = container->read(languageProvider);
  ProviderContainer& c = *container;
  const QString business = biz.businessId;
  const QString party = customerParty;
  const QString khata = u"khata-000000"_s;
  // The strings are read inside the lambda, at the moment of opening, so the same row gives
  // English labels in one opening and translated ones in the other. Reading them once outside
  // would fix the labels to the language at the start.
  const auto someActions = [] {
    const Strings& s = currentStrings();
    QList<SheetAction> actions;
    for (Txt t : {Txt::editEntry, Txt::deleteEntry, Txt::shareDetails}) {
      SheetAction a;
      a.icon = u"round/edit"_s;
      a.label = s[t];
      a.subtitle = s[Txt::editHistory];
      actions << a;
    }
    return actions;
  };
  const QDate today = QDate::currentDate();
  // Queried afresh at each opening. If the record is absent, the row using it opens nothing, and
  // the comparison with the bare page reports that instead of letting the row pass unnoticed.
  const auto loanPerson = [&c] {
    return query::queryOne<db::LoanPeopleTable>(c.read(dbProvider).connection(),
                                                u"SELECT * FROM loan_people WHERE id = 'loan-1'"_s);
  };
  const auto complaint = [&c] {
    return query::queryOne<db::ComplaintsTable>(c.read(dbProvider).connection(),
                                                u"SELECT * FROM complaints WHERE id = 'complaint-1'"_s);
  };
  // How each opens over the page `at`, in the language of the moment.
  struct Row {
    const char* name;
    // Called four times per row: for each of the two languages, once in that language and once in
    // English. It must therefore be repeatable, and it must return with the sheet standing; the
    // rows drop the returned value at the end of the lambda and wait for no answer.
    std::function<void(QWidget* at)> open;
  };
  const std::vector<Row> rows{
      {"confirm dialog",
       [](QWidget* at) {
         const Strings& s = currentStrings();
         auto t = confirmDialog(at, s[Txt::cancelPlanQ], s[Txt::cancelPlan], s[Txt::cancelPlan]);
       }},
      {"action sheet",
       [someActions](QWidget* at) {
         auto t = showActionSheet(at, someActions(), SheetHeading{u"round/receipt"_s, currentStrings()[Txt::editKhata]});
       }},
      {"action menu",
       [someActions](QWidget* at) { auto t = showActionMenuAt(at, at->mapToGlobal(QPoint(200, 200)), someActions()); }},
      {"date range sheet",
       [today](QWidget* at) {
         FilterDateSheetArgs args;
         args.firstDate = today.addYears(-1);
         args.lastDate = today;
         args.initialChoice = u"all"_s;
         auto t = showFilterDateSheet(at, args);
       }},
      {"date picker", [today](QWidget* at) { auto t = pickDate(at, today, today.addYears(-1), today); }},
      {"logs filter sheet",
       [&c, business](QWidget* at) { auto t = showLogsFilterSheet(at, c, business, {}, [](const LogsFilters&) {}); }},
      {"business switcher", [](QWidget* at) { shellActions().showBusinessSwitcher(at); }},
      {"search overlay", [](QWidget* at) { shellActions().showCommandPalette(at); }},
      {"mode switch sheet", [](QWidget* at) { shellActions().showModeSwitchSheet(at); }},
      {"call history", [&c, party](QWidget* at) { auto t = showCallHistory(at, c, party); }},
      {"next call sheet", [&c, party, khata](QWidget* at) { auto t = showNextCallSheet(at, c, {khata}, party); }},
      {"discount sheet", [&c, khata](QWidget* at) { auto t = showKhataDiscountSheet(at, c, khata); }},
      {"close khata sheet", [&c, khata](QWidget* at) { auto t = showCloseKhataSheet(at, c, khata); }},
      {"credential sheet", [&c](QWidget* at) { auto t = showCredentialSheet(at, c, u"ali.shop"_s, u"4821"_s); }},
      {"loan filter", [](QWidget* at) { auto t = showLoanFilterPage(at, u"PKR"_s, {}, true, [](const LoanFilter&) {}); }},
      {"pending stock filter",
       [](QWidget* at) { auto t = showPendingFilterPage(at, {}, true, [](const PendingFilter&) {}, {}); }},
      {"account picker",
       [&c](QWidget* at) {
         AccountPickerInputs in;
         in.title = currentStrings()[Txt::chooseAccount];
         in.allowCreate = true;
         auto t = showAccountPicker(at, &c, in);
       }},
      {"balance correction sheet",
       [](QWidget* at) {
         const Strings& s = currentStrings();
         auto t = showCorrectBalanceSheet(at, u"PKR"_s, 125000, s, directionLabels(Txt::toPay, Txt::toReceive));
       }},
      {"week off sheet", [](QWidget* at) { auto t = showEmployeeWeekOffSheet(at, currentStrings(), {0}); }},
      {"month picker", [](QWidget* at) { auto t = showMonthPickerSheet(at, 2024, std::nullopt, 2027, {}); }},
      {"rapid add sheet",
       [&c, business](QWidget* at) { auto t = showRapidAddSheet(at, c, RapidAddArgs{.businessId = business, .name = u"Rice"_s}); }},
      {"weekday sheet", [](QWidget* at) { auto t = showEmployeeWeekdaySheet(at, currentStrings(), 2, {}); }},
      {"reminder time sheet",
       [](QWidget* at) {
         // Read once, so the three times handed over derive from the same instant and keep their
         // order: now, one day later, one year later.
         const QDateTime now = QDateTime::currentDateTime();
         auto t = showReminderWhenSheet(at, now, now.addDays(1), now.addYears(1));
       }},
      {"wallet filter", [](QWidget* at) { auto t = showWalletFilterPage(at, WalletFilterPageArgs{}); }},
      {"employee filter", [](QWidget* at) { auto t = showEmployeeFilterPage(at, {}, [](const EmployeeListFilter&) {}); }},
      {"person picker", [&c, business](QWidget* at) { auto t = showAnyPersonPicker(at, c, business); }},
      {"group message sheet", [&c, business](QWidget* at) { auto t = showGroupMessageSheet(at, c, business); }},
      {"signature sheet", [&c](QWidget* at) { auto t = manageMySignature(at, c); }},
      {"customer quick view",
       [&c, party](QWidget* at) {
         if (auto p = Phase1Queries(c.read(dbProvider)).getParty(party)) auto t = showCustomerQuickView(at, c, *p, u"PKR"_s);
       }},
      {"customer visibility sheet",
       [&c, party](QWidget* at) {
         if (auto p = Phase1Queries(c.read(dbProvider)).getParty(party)) auto t = openCustomerVisibilitySheet(at, c, *p);
       }},
      {"signature pad",
       [](QWidget* at) {
         const Strings& s = currentStrings();
         auto t = drawSignature(at, s[Txt::clear], s[Txt::save], s[Txt::editPhoto]);
       }},
      {"product filter", [](QWidget* at) { auto t = showProductFilterPage(at, {}, {}, [](const ProductFilter&) {}); }},
      {"loan guarantors sheet",
       [&c, loanPerson](QWidget* at) {
         if (auto p = loanPerson()) auto t = showLoanGuarantorsSheet(at, c, *p);
       }},
      {"loan export sheet", [&c](QWidget* at) { auto t = showLoanExportSheet(at, c, {}, u"PKR"_s, false); }},
      {"complaint status sheet",
       [&c, complaint](QWidget* at) {
         if (auto k = complaint()) auto t = showComplaintStatusSheet(at, c, *k);
       }},
      {"khata export sheet",
       [](QWidget*) {
         // The widget passed in is ignored here, since this sheet needs the khatas screen itself.
         // That screen is pushed over home first, and closeAll takes it away again.
         if (auto* board = pushed<KhatasScreen>(u"/khatas"_s)) auto t = showKhataExportSheet(board);
       }},
      {"export templates sheet",
       [](QWidget*) {
         if (auto* board = pushed<KhatasScreen>(u"/khatas"_s)) auto t = showKhataTemplatesSheet(board);
       }},
      {"export columns sheet",
       [](QWidget*) {
         if (auto* board = pushed<KhatasScreen>(u"/khatas"_s)) auto t = showKhataColumnPicker(board);
       }},
      {"export options sheet",
       [](QWidget*) {
         if (auto* board = pushed<KhatasScreen>(u"/khatas"_s)) auto t = showKhataExportOptionsSheet(board);
       }},
      {"stock export sheet",
       [&c](QWidget* at) { auto t = showStockExportSheet(at, c, true, {}, {}, [](const ProductFilter&) {}); }},
      {"progress dialog",
       [](QWidget* at) {
         const Strings& s = currentStrings();
         std::function<QCoro::Task<>()> work = [] { return untilProgressMayEnd(); };
         auto t = runWithProgressVoid(at, work, s[Txt::creatingStatement], false, historyExportSteps(s));
       }},
  };
  struct Case {
    AppLanguage to;
    QSet<QString> english;
    // Asked next to the set, which matches whole texts only, so a text counts as English when
    // either of the two knows it.
    test::EnglishFilledTexts filled;
  };
  const std::vector<Case> cases{{AppLanguage::ur, englishOnlyTexts(AppLanguage::ur), test::EnglishFilledTexts(AppLanguage::ur)},
                                {AppLanguage::hi, englishOnlyTexts(AppLanguage::hi), test::EnglishFilledTexts(AppLanguage::hi)}};
  // Faults are collected rather than asserted, so one run lists all rows and languages that fail
  // instead of stopping at the first.
  QStringList faults;
  for (const Row& row : rows) {
    for (const Case& k : cases) {
      // The sheet as it opens in the language.
      language.setValue(k.to);
      ASSERT_TRUE(settle());
      // Taken after the switch to the target language. A baseline in English would make the
      // translated page itself look like new text, and a sheet that failed to open would go
      // unnoticed.
      const QSet<QString> page = windowTexts();
      row.open(stack->top());
      ASSERT_TRUE(settle());
      const QSet<QString> fresh = windowTexts();
      closeAll();
      bool opened = false;
      // One text that the bare page lacks is enough. With A and B on the page, A, B and C
      // afterwards means something opened; A and B again is recorded as a fault.
      for (const QString& t : fresh) opened = opened || !page.contains(t);
      if (!opened) faults << QString::fromLatin1(row.name) + u": nothing opened"_s;
      // The sheet opened in English, standing while the language changes.
      language.setValue(AppLanguage::en);
      ASSERT_TRUE(settle());
      row.open(stack->top());
      ASSERT_TRUE(settle());
      // The step under test: the sheet opened in English is neither closed nor reopened before its
      // texts are read.
      language.setValue(k.to);
      ASSERT_TRUE(settle());
      QHash<QString, QString> where;
      QStringList left;
      // The range is evaluated once before the first pass, so the map is already filled when the
      // body looks texts up in it. A text known as English is still excused if the fresh sheet
      // showed it too, because then it belongs there in that language; one missing from the fresh
      // sheet was left behind by the change.
      for (const QString& t : windowTexts(&where))
        if ((k.english.contains(t) || k.filled.contains(t)) && !fresh.contains(t)) left << t + u" @"_s + where.value(t);
      closeAll();
      // All three values go into a single arg call, which fills the places in one pass. Chained
      // calls could mistake a "%1" inside a collected text for a place to fill.
      if (!left.isEmpty()) faults << u"%1 (%2): %3"_s.arg(QString::fromLatin1(row.name), appLanguageName(k.to), left.join(u" | "_s));
    }
  }
  language.setValue(AppLanguage::en);
  EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

TEST_F(SheetLanguage, EveryOpenSheetOfAWideWindowShowsTheNewLanguage) { everySheetFollows(QSize(1280, 800)); }

TEST_F(SheetLanguage, EveryOpenSheetOfANarrowWindowShowsTheNewLanguage) { everySheetFollows(QSize(390, 844)); }

}  // namespace
}  // namespace qirvane
