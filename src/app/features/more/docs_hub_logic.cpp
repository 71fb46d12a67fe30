/*
 * Supplies the plain data behind the documents hub: the bounds of a report period, the tiles with
 * their permission keys, and report rows made from database rows. The functions work from their
 * arguments, except that the tile list also reads the current language. The screen filters the
 * tiles while it renders and uses the rest when a report is run.
 */
#include "features/more/docs_hub_logic.h"

#include "core/account/app_mode.h"
#include "core/format/date_format.h"
#include "core/l10n/language_notifier.h"
#include "db/tables/parties.h"

namespace qirvane {

// Days are cut at local midnight. With now at 15:30 on 10 May, "today" runs from 10 May 00:00 to
// 11 May 00:00, and the default period from 4 May 00:00 to 11 May 00:00: six days back plus today.
CollectionRange collectionRange(const QString& preset, const std::optional<QDate>& start,
                                const std::optional<QDate>& end, const QDateTime& now, const QString& format) {
  constexpr qint64 kDay = 86400;
  const QDateTime local = now.toLocalTime();
  const QDateTime today(local.date(), QTime(0, 0));
  CollectionRange r;
  r.format = format;
  if (preset == u"today") {
    r.from = today;
    r.to = today.addSecs(kDay);
    r.label = QStringLiteral("Today");
  } else if (preset == u"yesterday") {
    r.from = today.addSecs(-kDay);
    r.to = today;
    r.label = QStringLiteral("Yesterday");
  } else if (preset == u"custom") {
    const QDate first = start.value_or(collectionFirstDay());
    QDate last = end.value_or(today.date());
    // Start 12 May with end 9 May becomes 12 May alone, and the label names that day twice.
    if (last < first) last = first;
    r.from = QDateTime(first, QTime(0, 0));
    // The exclusive end lies one day past the last day, so entries of that day still count; the
    // label uses the last day itself.
    r.to = QDateTime(last, QTime(0, 0)).addSecs(kDay);
    r.label = formatDate(r.from) + QStringLiteral(" \u2013 ") + formatDate(QDateTime(last, QTime(0, 0)));
  } else {
    r.from = today.addSecs(-6 * kDay);
    r.to = today.addSecs(kDay);
    r.label = QStringLiteral("Last 7 days");
  }
  return r;
}

// Built anew on each call, because two titles come from the current language. Rows fill
// DocsHubTile by position, so a new field in the struct must keep this order.
QList<DocsHubTile> docsHubTiles() {
  const Strings& s = currentStrings();
  using F = DocsHubFlow;
  return {
      {F::saleInvoice, false, QStringLiteral("outlined/shopping_bag"), QStringLiteral("Sale invoice"),
       QStringLiteral("Pick a khata — full invoice of its sale"), QStringLiteral("generate_invoice"), true},
      {F::entryReceipt, false, QStringLiteral("outlined/receipt_long"), QStringLiteral("Entry receipt"),
       QStringLiteral("Pick a khata, then one entry — a receipt for it"), QStringLiteral("generate_invoice"), true},
      {F::khataStatement, false, QStringLiteral("outlined/description"), QStringLiteral("Khata statement"),
       QStringLiteral("Pick a khata — its full account statement"), QStringLiteral("khata_statement"), true},
      {F::customerStatement, false, QStringLiteral("outlined/person_outline"), QStringLiteral("Customer statement"),
       QStringLiteral("Pick a customer — all their khatas in one statement"), QStringLiteral("customer_statement"), true},
      {F::khataList, false, QStringLiteral("round/view_list"), QStringLiteral("Download khatas list"),
       QStringLiteral("Your full khata list as PDF or Excel — columns & filters"), QStringLiteral("export_data"), false},
      {F::historyPdf, false, QStringLiteral("outlined/history"), QStringLiteral("History PDF"),
       QStringLiteral("Pick a period — everything that happened, as PDF"), QStringLiteral("view_logs"), false},
      {F::customersReport, true, QStringLiteral("outlined/groups"), QStringLiteral("Customers list"),
       QStringLiteral("Every customer with phone & balance"), QStringLiteral("view_reports"), false},
      {F::topDebtorsReport, true, QStringLiteral("round/north_east"), s[Txt::topDebtors],
       QStringLiteral("Who owes the most, highest first"), QStringLiteral("view_reports"), false},
      {F::dailyCollectionReport, true, QStringLiteral("outlined/calendar_month"), s[Txt::dailyCollection],
       QStringLiteral("Received & given, day by day"), QStringLiteral("view_reports"), false},
  };
}

// Without a permission function the list is empty. The order of docsHubTiles() is kept.
QList<DocsHubTile> visibleDocsHubTiles(const std::function<bool(const QString&)>& hasPerm) {
  QList<DocsHubTile> out;
  for (const DocsHubTile& t : docsHubTiles())
    if (hasPerm && hasPerm(t.perm)) out << t;
  return out;
}

// An unset mode differs from kEmployee, so the button is then offered.
bool docsHubCustomizeShown(const std::optional<QString>& appMode, bool canEditBusiness) {
  return appMode != appmode::kEmployee || canEditBusiness;
}

// Turns the query's CollectionDay into the document kit's type of the same name, filled by
// position as day, given, received.
QList<pdf::CollectionDay> collectionDaysForDoc(const QList<CollectionDay>& days) {
  QList<pdf::CollectionDay> out;
  out.reserve(days.size());
  for (const CollectionDay& d : days) out << pdf::CollectionDay{d.day, d.given, d.received};
  return out;
}

// Rows keep the order of the parties, so a ranking made by the query survives.
QList<pdf::DebtorRow> debtorRows(const QList<db::Party>& parties) {
  QList<pdf::DebtorRow> out;
  out.reserve(parties.size());
  for (const db::Party& p : parties) out << pdf::DebtorRow{p.name(), p.whatsapp().value_or(QString()), p.balancePaisa()};
  return out;
}

// Missing optional columns become empty strings, and the balance stays in paisa.
QList<pdf::CustomerRow> customerRows(const QList<db::Party>& parties) {
  QList<pdf::CustomerRow> out;
  out.reserve(parties.size());
  for (const db::Party& p : parties) {
    pdf::CustomerRow r;
    r.id = p.id();
    r.name = p.name();
    r.fatherName = p.fatherName().value_or(QString());
    r.whatsapp = p.whatsapp().value_or(QString());
    r.email = p.email().value_or(QString());
    r.cnic = p.cnicNumber().value_or(QString());
    r.address = p.address().value_or(QString());
    r.profession = p.profession().value_or(QString());
    r.balancePaisa = p.balancePaisa();
    out << r;
  }
  return out;
}

}  // namespace qirvane
