/*
 * Builds the supplier page's menu and runs what its rows start: reminders, statements, balance
 * correction, editing and trashing. Each row carries a closure that holds weak pointers to the
 * page and the container and tests them when tapped, then spawns a coroutine for the longer work.
 * The coroutines take their arguments by value and test the pointers again after a wait, since the
 * page can close while a sheet or dialog is open. Work that succeeds ends with a sync request, so
 * that what was written locally goes out.
 */
#include "features/suppliers/supplier_detail_menu.h"

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/pdf/pdf_present.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/repo_base.h"
#include "core/repos/supplier_repo.h"
#include "core/sync/request_sync.h"
#include "core/util/async.h"
#include "core/util/log.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/account/approval_gate.h"
#include "features/common/kit/date_pick.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/filters/khata_filter_date_sheet.h"
#include "features/suppliers/supplier_opening_sheet.h"
#include "features/common/documents/supplier_statement_pdf.h"
#include "features/common/money/wallet_screen_logic.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"

namespace qirvane {

namespace {
// Asks for the day and leaves the rest to setSupplierReminder. User and business are tested first
// so that nobody picks a day that could not be stored.
QCoro::Task<> supMenuRemind(QPointer<QWidget> page, QPointer<ProviderContainer> container, db::Party party) {
  if (!page || !container || !currentUserId() || !container->read(activeBusinessIdProvider).value()) co_return;
  const QDateTime now = Clock::current().now().toLocalTime();
  // Opened on 10 March, the three dates are 11 March, 10 March and 1 January two years on.
  auto picking = pickDate(page, now.addSecs(24 * 3600).date(), now.date(), QDate(now.date().year() + 2, 1, 1));
  const std::optional<QDate> day = co_await picking;
  // No day means the picker was dismissed. The container is not tested here because
  // setSupplierReminder does so before using it.
  if (!day || !page) co_return;
  auto setting = setSupplierReminder(page, container, party, *day);
  co_await setting;
}
}  // namespace

// With a last day of the 5th the end is the 5th at 23:59:59.999, so that whole day counts. With
// only a first day it is `now`, and with neither there is no end at all.
std::optional<QDateTime> supplierStatementEnd(const std::optional<QDate>& from, const std::optional<QDate>& to, const QDateTime& now) {
  if (to) return QDateTime(*to, QTime(23, 59, 59, 999));
  if (from) return now;
  return std::nullopt;
}

QCoro::Task<> setSupplierReminder(QPointer<QWidget> page, QPointer<ProviderContainer> container, db::Party party, QDate day) {
  if (!page || !container) co_return;
  // Read again although the menu path has tested them: the function is public, and the user or the
  // business may have changed while the day was picked.
  const auto actor = currentUserId();
  const auto biz = container->read(activeBusinessIdProvider).value();
  if (!actor || !biz) co_return;
  const Strings& s = currentStrings();
  // Named as the supplier stands now: a name another device gave him while the day was
  // picked is the one the reminder carries.
  const auto stored = Phase1Queries(container->read(dbProvider)).getParty(party.id());
  // A row that is missing or in the trash gives no fresh name, so the one handed in is used.
  const QString name = stored && !stored->deletedAt() ? stored->name() : party.name();
  const QString label = fill(s[Txt::payName], {{QStringLiteral("{name}"), name}});
  // Three outcomes: no value ends the flow here without a message of its own, true means the
  // reminder was stored, and false means it was refused, which is explained further down.
  const std::optional<bool> set = userWriteValue(page, [&] {
    return container->read(supplierRepoProvider).addSelfReminder(*actor, *biz, label, party.id(), QDateTime(day, QTime(9, 0)));
  }, QStringLiteral("supplier reminder"));
  if (!set) co_return;
  // Comes before the page test, so a reminder stored just as the page closes is still sent on.
  requestSync(*container, container);
  if (!page) co_return;
  if (*set) {
    showSnack(page, s[Txt::reminderSet]);
    co_return;
  }
  // Say which cause applied: the supplier went to the trash, or the member may not.
  QString why = s[Txt::somethingWentWrong];
  // The row is read a second time because it may have changed since the name was looked up. The
  // trash is tested before the permission, so it is the cause named when both apply; if neither
  // does, the general text stays.
  const auto row = Phase1Queries(container->read(dbProvider)).getParty(party.id());
  if (!row || row->deletedAt())
    why = s[Txt::belongsToDeletedSupplier];
  else if (!container->read(hasPermProvider(QStringLiteral("send_reminders"))))
    why = s[Txt::noAccessToThis];
  showSnack(page, why, SnackOptions{std::nullopt, true, {}});
}

// The order matters: the period is chosen before approval is asked, nothing is built without
// approval, and the history line is written only once the build has come back without an
// exception.
QCoro::Task<> supplierStatementFlow(QPointer<QWidget> page, QPointer<ProviderContainer> container, db::Party party, bool asPng) {
  if (!page || !container) co_return;
  const Strings& s = currentStrings();
  FilterDateSheetArgs a;
  a.firstDate = QDate(2015, 1, 1);
  a.lastDate = QDate(Clock::current().now().toLocalTime().date().year() + 5, 1, 1);
  a.mode = QStringLiteral("past");
  a.title = s[Txt::statementPeriod];
  a.hint = s[Txt::pickStatementDates];
  auto asking = showFilterDateSheet(page, a);
  const std::optional<FilterDateResult> period = co_await asking;
  if (!period || !page || !container) co_return;
  auto gate = docGenApprovalOk(page, *container, QStringLiteral("statement_supplier"), QStringLiteral("Statement for ") + party.name(), party.id());
  const bool ok = co_await gate;
  if (!ok || !page || !container) co_return;
  const QString currency = walletCurrencyOf(container->read(dbProvider), container->read(activeBusinessIdProvider).value());
  // A period from the 1st to the 5th runs from the 1st at 00:00 to the last millisecond of the
  // 5th. Both ends stay empty when the sheet returns neither day.
  const std::optional<QDateTime> from = period->from ? std::optional<QDateTime>(QDateTime(*period->from, QTime(0, 0))) : std::nullopt;
  const std::optional<QDateTime> to = supplierStatementEnd(period->from, period->to, Clock::current().now().toLocalTime());
  try {
    // This lambda is no coroutine itself; it only hands back the task of the call, so its captures
    // need not outlive that call.
    std::function<QCoro::Task<>()> work = [container, page, currency, party, asPng, from, to] {
      return shareSupplierStatementPdf(container, page, currency, party, asPng, from, to);
    };
    auto running = runWithProgressVoid(page, work, QStringLiteral("Creating statement"));
    co_await running;
    if (!page || !container) co_return;
    AppDb& db = container->read(dbProvider);
    // Needs somebody to name as the actor, so "offline" stands in when no user is signed in.
    writeHistoryLineAfterDocument(db,
                                  {QStringLiteral("create"), currentUserId().value_or(QStringLiteral("offline")), party.businessId(),
                                   party.id(), QStringLiteral("statement"), std::nullopt, std::nullopt},
                                  QStringLiteral("supplier statement"));
    requestSync(*container, container);
  } catch (const std::exception& e) {
    // Exceptions from the build, the history line and the sync request all end up here; with the
    // page gone there is nowhere to show them.
    if (page) showRefusalOrFailure(page, e, QStringLiteral("supplier statement"));
  }
}

// The party is copied into the closures because the reference may be gone by the time a row is
// tapped. Labels and rights are fixed when the list is built, so a change while the menu is open
// shows only the next time.
QList<SheetAction> supplierMenuActions(QPointer<QWidget> page, QPointer<ProviderContainer> container, const db::Party& party, bool statements,
                                       bool manage) {
  QList<SheetAction> actions;
  if (!container) return actions;
  const Strings& s = currentStrings();
  // Makes one handler per format: the row itself and the PDF button share the false one, the image
  // button takes the true one.
  const auto statement = [page, container, party](bool png) {
    return [page, container, party, png] {
      if (page && container) spawn(supplierStatementFlow(page, container, party, png), page, QStringLiteral("supplier statement"));
    };
  };
  if (statements) {
    SheetAction st{QStringLiteral("outlined/description"), QStringLiteral("Supplier statement"), std::nullopt, statement(false), {}, false,
                   QStringLiteral("supMenuStatement")};
    const bool owner = container->read(hasPermProvider(QStringLiteral("edit_business")));
    if (owner)
      st.trailing << SheetTrailing{QStringLiteral("round/tune"),
                                   [] { AppRouter::instance().pushLocation(QStringLiteral("/document-settings?type=statement_supplier")); },
                                   QStringLiteral("Customize")};
    st.trailing << SheetTrailing{QStringLiteral("outlined/picture_as_pdf"), statement(false), s[Txt::sendAsPdf]};
    if (pdf::docPngSupported()) st.trailing << SheetTrailing{QStringLiteral("outlined/image"), statement(true), s[Txt::sendAsImage]};
    actions << st;
  }
  if (container->read(hasPermProvider(QStringLiteral("send_reminders"))))
    actions << SheetAction{QStringLiteral("outlined/notifications_active"), s[Txt::remindMe], std::nullopt,
                           [page, container, party] {
                             if (page && container) spawn(supMenuRemind(page, container, party), page, QStringLiteral("supplier reminder"));
                           },
                           {}, false, QStringLiteral("supMenuRemind")};
  // Everything past this point changes the supplier, so a member without `manage` gets the list as
  // it stands.
  if (!manage) return actions;
  actions << SheetAction{QStringLiteral("outlined/account_balance_wallet"), keyedText(s, "supCorrectBal", "Correct balance"), std::nullopt,
                         [page, container, id = party.id()] {
                           // The inner lambda is a coroutine and captures nothing on purpose: the
                           // closure is a temporary that dies at the end of the statement, while
                           // parameters are copied into the coroutine's frame and last across the
                           // wait.
                           if (page && container)
                             spawn([](QPointer<QWidget> p, QPointer<ProviderContainer> c, QString partyId) -> QCoro::Task<> {
                               auto asking = showSupplierCorrectBalanceSheet(p, c, partyId);
                               co_await asking;
                             }(page, container, id), page, QStringLiteral("supplier correction"));
                         },
                         {}, false, QStringLiteral("supMenuCorrect")};
  actions << SheetAction{QStringLiteral("round/edit"), s[Txt::nkEdit], std::nullopt,
                         [id = party.id()] { AppRouter::instance().pushLocation(QStringLiteral("/party/") + id + QStringLiteral("/edit?kind=supplier")); },
                         {}, false, QStringLiteral("supMenuEdit")};
  actions << SheetAction{QStringLiteral("outlined/delete"), s[Txt::moveToTrash], std::nullopt,
                         [page, container, id = party.id()] {
                           if (page && container) trashSupplierFromPage(page, *container, id);
                         },
                         {}, true, QStringLiteral("supMenuTrash")};
  return actions;
}

// The right to statements is read here, while `manage` comes from the caller. The raw pointers
// become QPointers on the way in, which is what lets the rows notice a closed page.
void openSupplierMenu(QWidget* page, ProviderContainer& container, const db::Party& party, bool manage) {
  const bool statements = container.read(hasPermProvider(QStringLiteral("supplier_statements")));
  spawn(showActionSheet(page, supplierMenuActions(page, &container, party, statements, manage)), page, QStringLiteral("supplier menu"));
}

}  // namespace qirvane
