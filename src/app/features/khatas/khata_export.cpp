/*
 * Turns a board's khatas into one finished export: PDF rows, workbook rows, totals, banners and a
 * subtitle. kbReadExportInBackground runs kbReadExport on a background read, which gathers the
 * khatas and the column inputs, lets kbPrepareExport add guarantors, business and document
 * settings, and hands all of it to kbBuildExport. There kbColumns supplies the catalogue whose
 * cell functions write each item twice, once per format, while buildKhataExportPlan decides the
 * order of items, subtotals and headings. Row positions in the PDF list are shared state: bold
 * totals and banners refer to them by index, so rows are only ever appended. kbBoardTable and
 * kbWorkbookHeader then shape the build for the two outputs.
 */
#include "features/khatas/khata_export.h"
#include "core/l10n/count_text.h"

#include <algorithm>
#include <memory>

#include <QThreadPool>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/transaction.h"
#include "core/db/queries/installment_queries.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/trash_queries.h"
#include "features/common/khata/khata_board_logic.h"
#include "core/db/queries/social_queries.h"
#include "core/format/date_format.h"
#include "core/format/khata_phone.h"
#include "core/pdf/pdf_doc_config.h"
#include "core/util/time_util.h"
#include "core/util/clock.h"
#include "features/khatas/khata_export_plan.h"

namespace qirvane {

namespace {
using pdf::SheetCell;

// Paisa are hundredths, so 12345 becomes the number 123.45. Sums are made in whole paisa first and
// divided only here or in the totals row, which keeps floating-point error out of the adding.
SheetCell rupees(qint64 paisa) { return SheetCell::n(double(paisa) / 100.0); }
QString dateShort(const std::optional<QDateTime>& d) { return d ? kbDueShort(*d) : QString(); }
SheetCell dateCell(const std::optional<QDateTime>& d) { return SheetCell::t(d ? formatDate(*d) : QString()); }

KbExportColumn col(QString key, QString heading, double width, bool right, bool wrap,
                   std::function<QString(const KhataBoardItem&)> pdfText,
                   std::function<SheetCell(const KhataBoardItem&)> xls) {
  KbExportColumn c;
  c.key = std::move(key);
  c.heading = std::move(heading);
  c.width = width;
  c.alignRight = right;
  c.wrap = wrap;
  c.pdf = std::move(pdfText);
  c.xls = std::move(xls);
  return c;
}

// One paisa function feeds the PDF text, the workbook number and the totals row, so the three
// cannot drift apart. Setting money is what makes addTotals call paisa, so a column with money set
// must also have paisa set.
KbExportColumn moneyCol(QString key, QString heading, double width, std::function<qint64(const KhataBoardItem&)> paisa) {
  KbExportColumn c = col(std::move(key), std::move(heading), width, true, false,
                         [paisa](const KhataBoardItem& i) { return kbAmountShort(paisa(i)); },
                         [paisa](const KhataBoardItem& i) { return rupees(paisa(i)); });
  c.money = true;
  // The two cell functions above hold their own copies of paisa, so it can be moved only now;
  // moving it earlier would leave them with an empty function.
  c.paisa = std::move(paisa);
  return c;
}

QString textCol(const KhataBoardItem&, const QString& t) { return t; }
}  // namespace

// Blank parts are dropped, so "A | | B" gives A and B, and B is then the second phone. The
// WhatsApp number steps in only when the list yields nothing; it is never added to numbers already
// there.
QStringList kbPhonesOf(const KhataBoardItem& item) {
  QStringList out;
  for (const QString& part : item.phones.value_or(QString()).split(u'|')) {
    const QString t = part.trimmed();
    if (!t.isEmpty()) out << t;
  }
  const QString wa = item.party.whatsapp().value_or(QString()).trimmed();
  if (out.isEmpty() && !wa.isEmpty()) out << wa;
  return out;
}

// The number is compared as a number, so A9 comes before A10, which a text comparison would turn
// round. A missing prefix or suffix counts as empty text and sorts first. Khatas that differ only
// in letter case are equal here, and the stable sort in kbBuildExport leaves them in their
// incoming order.
bool kbKhataNoLess(const db::Khata& a, const db::Khata& b) {
  const QString pa = a.khataNoPrefix().value_or(QString()).toUpper(), pb = b.khataNoPrefix().value_or(QString()).toUpper();
  if (pa != pb) return pa < pb;
  if (a.khataNo() != b.khataNo()) return a.khataNo() < b.khataNo();
  return a.khataNoSuffix().value_or(QString()).toUpper() < b.khataNoSuffix().value_or(QString()).toUpper();
}

// Several cell functions keep a reference to s, so they may run only while that Strings object
// lives; kbBuildExport calls them before it returns. The hashes and the time are captured by
// value, so the columns do not depend on the inputs staying alive.
QList<KbExportColumn> kbColumns(const Strings& s, const KbColumnInputs& in, const QList<KbCustomCol>& custom) {
  // One moment is fixed for all rows, so the days-late figures of one export are counted from the
  // same time. An unset time falls back to the clock.
  const QDateTime now = in.now.isValid() ? in.now : Clock::current().now();
  auto phoneN = [](const KhataBoardItem& i, int n) {
    const QStringList p = kbPhonesOf(i);
    return n < p.size() ? p[n] : QString();
  };
  // A balance of 1 paisa or more is owing, below zero is an advance, and exactly zero is settled.
  auto statusStr = [&s](const KhataBoardItem& i) {
    const qint64 b = i.khata.balancePaisa();
    return b >= 1 ? s[Txt::owing] : b < 0 ? QStringLiteral("Advance") : s[Txt::navSettled];
  };
  auto daysLate = [now](const KhataBoardItem& i) { return i.daysOverdue(now); };
  // The sign picks the wording: 3 gives "3 days late", -2 gives "2 days left", and 0 gives the
  // due-today text. A khata without a day count stays blank.
  auto daysLateStr = [daysLate, &s](const KhataBoardItem& i) -> QString {
    const auto d = daysLate(i);
    if (!d) return {};
    if (*d > 0) return QString::number(*d) + QStringLiteral(" days late");
    if (*d < 0) return QString::number(-*d) + QStringLiteral(" days left");
    return s[Txt::dueToday];
  };
  auto typeStr = [&s](const KhataBoardItem& i) {
    return i.isInstallment ? s[Txt::installments] : i.paidAtOpening ? s[Txt::fullPayment] : s[Txt::credit];
  };
  const auto me = in.currentUserId;
  const auto names = in.employeeNames;
  // The current user is matched before the name list, so own khatas read as "me" even if a name is
  // on record. An id without a name gives an empty cell.
  auto addedBy = [me, names, &s](const KhataBoardItem& i) -> QString {
    const auto by = i.khata.createdBy();
    if (!by) return {};
    if (me && *by == *me) return s[Txt::me];
    return names.value(*by);
  };
  const auto due = in.currentDue;
  const auto gNames = in.guarantorNames, gPhones = in.guarantorPhones;

  QList<KbExportColumn> c;
  // Both cells are blank because a column function sees one item and not its position; addItem in
  // kbBuildExport puts the running number in afterwards, finding the column by its key.
  c << col(QStringLiteral("sr"), QStringLiteral("Sr. no."), 26, true, false, [](const KhataBoardItem&) { return QString(); },
           [](const KhataBoardItem&) { return SheetCell::t({}); });
  // The PDF prints the label from noLabel, while the workbook holds khataNo() alone as a number
  // cell.
  c << col(QStringLiteral("khataNo"), QStringLiteral("Khata No."), 32, true, false,
           [](const KhataBoardItem& i) { return noLabel(i.khata); },
           [](const KhataBoardItem& i) { return SheetCell::n(double(i.khata.khataNo())); });
  c << col(QStringLiteral("customer"), s[Txt::customerName], 106, false, true, [](const KhataBoardItem& i) { return i.party.name(); },
           [](const KhataBoardItem& i) { return SheetCell::t(i.party.name()); });
  c << col(QStringLiteral("guarantor"), s[Txt::guarantorName], 80, false, false,
           [gNames](const KhataBoardItem& i) { return gNames.value(i.khata.id()); },
           [gNames](const KhataBoardItem& i) { return SheetCell::t(gNames.value(i.khata.id())); });
  c << col(QStringLiteral("guarantorPhone"), s[Txt::guarantorPhone], 62, false, true,
           [gPhones](const KhataBoardItem& i) { return gPhones.value(i.khata.id()); },
           [gPhones](const KhataBoardItem& i) { return SheetCell::t(gPhones.value(i.khata.id())); });
  c << col(QStringLiteral("phone"), QStringLiteral("Phone"), 58, false, false, [phoneN](const KhataBoardItem& i) { return phoneN(i, 0); },
           [phoneN](const KhataBoardItem& i) { return SheetCell::t(phoneN(i, 0)); });
  c << col(QStringLiteral("phone2"), s[Txt::phone] + QStringLiteral(" 2"), 58, false, false,
           [phoneN](const KhataBoardItem& i) { return phoneN(i, 1); },
           [phoneN](const KhataBoardItem& i) { return SheetCell::t(phoneN(i, 1)); });
  c << col(QStringLiteral("phone3"), s[Txt::phone] + QStringLiteral(" 3"), 58, false, false,
           [phoneN](const KhataBoardItem& i) { return phoneN(i, 2); },
           [phoneN](const KhataBoardItem& i) { return SheetCell::t(phoneN(i, 2)); });
  c << col(QStringLiteral("whatsapp"), QStringLiteral("WhatsApp"), 58, false, false,
           [](const KhataBoardItem& i) { return i.party.whatsapp().value_or(QString()); },
           [](const KhataBoardItem& i) { return SheetCell::t(i.party.whatsapp().value_or(QString())); });
  c << col(QStringLiteral("email"), QStringLiteral("Email"), 86, false, false,
           [](const KhataBoardItem& i) { return i.party.email().value_or(QString()); },
           [](const KhataBoardItem& i) { return SheetCell::t(i.party.email().value_or(QString())); });
  c << col(QStringLiteral("item"), s[Txt::itemProduct], 84, false, false,
           [](const KhataBoardItem& i) { return i.itemNote.value_or(QString()).trimmed(); },
           [](const KhataBoardItem& i) { return SheetCell::t(i.itemNote.value_or(QString()).trimmed()); });
  // A missing total counts as 0, both in the cell and in the sums.
  c << moneyCol(QStringLiteral("totalPrice"), QStringLiteral("Total price"), 48,
                [](const KhataBoardItem& i) { return i.totalGivenPaisa.value_or(0); });
  c << moneyCol(QStringLiteral("totalPaid"), QStringLiteral("Total paid"), 46,
                [](const KhataBoardItem& i) { return i.totalPaidPaisa.value_or(0); });
  c << moneyCol(QStringLiteral("balance"), QStringLiteral("Remaining balance"), 48,
                [](const KhataBoardItem& i) { return i.khata.balancePaisa(); });
  c << moneyCol(QStringLiteral("recovered"), s[Txt::amountRecovered], 52, [](const KhataBoardItem& i) { return i.recoveredPaisa; });
  c << moneyCol(QStringLiteral("recoveredNormal"), s[Txt::onTimeRecoveryWasDue], 52,
                [](const KhataBoardItem& i) { return i.recoveredNormalPaisa; });
  c << moneyCol(QStringLiteral("recoveredAdvance"), s[Txt::advanceRecoveryPaidEarly], 52,
                [](const KhataBoardItem& i) { return i.recoveredAdvancePaisa; });
  {
    KbExportColumn cd = moneyCol(QStringLiteral("currentDue"), QStringLiteral("Due in range"), 52,
                                 [due](const KhataBoardItem& i) { return due ? due->value(i.khata.id()) : 0; });
    // Without computed amounts the cells are blank instead of showing a zero that could be read as
    // nothing due. The export read fills currentDue only when this column is chosen, as it may
    // need extra queries for each khata.
    if (!due) {
      cd.pdf = [](const KhataBoardItem&) { return QString(); };
      cd.xls = [](const KhataBoardItem&) { return SheetCell::t({}); };
    }
    c << cd;
  }
  c << col(QStringLiteral("status"), s[Txt::khataStatus], 42, false, false, statusStr,
           [statusStr](const KhataBoardItem& i) { return SheetCell::t(statusStr(i)); });
  c << col(QStringLiteral("due"), QStringLiteral("Due date"), 42, false, false,
           [](const KhataBoardItem& i) { return dateShort(i.effectiveDue); },
           [](const KhataBoardItem& i) { return dateCell(i.effectiveDue); });
  // The workbook gets the signed number, positive when late and negative when days are left, so
  // the column can be sorted and filtered; a khata without a day count gets an empty text cell.
  c << col(QStringLiteral("daysLate"), QStringLiteral("Days late"), 46, true, false, daysLateStr, [daysLate](const KhataBoardItem& i) {
    const auto d = daysLate(i);
    return d ? SheetCell::n(double(*d)) : SheetCell::t({});
  });
  c << col(QStringLiteral("lastEntry"), QStringLiteral("Last entry date"), 44, false, false,
           [](const KhataBoardItem& i) { return dateShort(i.lastEntryDate); },
           [](const KhataBoardItem& i) { return dateCell(i.lastEntryDate); });
  c << col(QStringLiteral("opened"), QStringLiteral("Khata opened on"), 44, false, false,
           [](const KhataBoardItem& i) { return kbDueShort(i.khata.openedAt()); },
           [](const KhataBoardItem& i) { return SheetCell::t(formatDate(i.khata.openedAt())); });
  c << col(QStringLiteral("type"), QStringLiteral("Khata type"), 48, false, false, typeStr,
           [typeStr](const KhataBoardItem& i) { return SheetCell::t(typeStr(i)); });
  c << col(QStringLiteral("addedBy"), QStringLiteral("Added by (employee)"), 58, false, false, addedBy,
           [addedBy](const KhataBoardItem& i) { return SheetCell::t(addedBy(i)); });
  // Own columns carry a heading and empty cells, and come after the built-in ones whatever order
  // they were chosen in.
  for (const KbCustomCol& cc : custom)
    c << col(cc.key, cc.heading, 44, false, false, [](const KhataBoardItem&) { return QString(); },
             [](const KhataBoardItem&) { return SheetCell::t({}); });
  Q_UNUSED(textCol);
  return c;
}

// Each active filter adds one part, in a fixed order, and the parts are joined at the end. The
// status part is there for every filter, since an unrecognised or empty status falls through to
// the "all" text.
QString kbFilterSummary(const Strings& s, const KhataBoardState& st, const QDateTime& now) {
  const KhataFilterValues& f = st.filter;
  QStringList parts;
  parts << (f.status == u"owing" ? s[Txt::toReceive] : f.status == u"advance" ? QStringLiteral("Advance")
                                                     : f.status == u"settled" ? s[Txt::navSettled] : s[Txt::pAll]);
  // The table is built once and holds text ids, not texts, so each call still looks the wording up
  // in the Strings it was given.
  static const QHash<QString, Txt> dueTexts{{QStringLiteral("today"), Txt::dueToday}, {QStringLiteral("soon"), Txt::dueSoon7},
                                            {QStringLiteral("late"), Txt::late1to7},    {QStringLiteral("veryLate"), Txt::veryLate8to30},
                                            {QStringLiteral("overMonth"), Txt::over1Month}, {QStringLiteral("over2Months"), Txt::over2Months},
                                            {QStringLiteral("over3Months"), Txt::over3Months}, {QStringLiteral("noDue"), Txt::noDueDate}};
  if (f.due == u"overdue") parts << QStringLiteral("Late");
  else if (dueTexts.contains(f.due)) parts << s[dueTexts.value(f.due)];
  parts << kbRangeText(QStringLiteral("Due"), f.dueFrom, f.dueTo);
  parts << kbRangeText(QStringLiteral("Opened"), f.openedFrom, f.openedTo);
  if (f.type == u"installment") parts << s[Txt::installments];
  else if (f.type == u"fullPay") parts << s[Txt::fullPayment];
  else if (f.type == u"oneTime") parts << s[Txt::credit];
  if (f.hideSettled) parts << s[Txt::hideSettledRs0];
  if (f.groupName) parts << s[Txt::group] + QStringLiteral(": ") + *f.groupName;
  // An upper limit alone reads as a range from 0, so a maximum of 30 gives 0 to 30 days. A lower
  // limit alone uses the open-ended "plus" wording; np is certain to be set in that branch because
  // one of the two must be.
  const auto np = kbNoPaymentDays(st), npMax = kbNoPaymentDaysMax(st);
  if (np || npMax)
    parts << s[Txt::noPaymentReceived] + u' ' +
                 (npMax ? fill(s[Txt::aToBDays], {{QStringLiteral("{a}"), QString::number(np.value_or(0))},
                                                 {QStringLiteral("{b}"), QString::number(*npMax)}})
                        : fill(s[Txt::nPlusDays], {{QStringLiteral("{n}"), QString::number(*np)}}));
  // A window of "all" reads as all time, not as its stand-in bounds.
  auto window = [&](const QString& prefix, const QString& choice, const KbWindow& w) {
    if (choice == u"all") return prefix + u' ' + s[Txt::recAllTime];
    return kbRangeText(prefix, w.from, w.to);
  };
  parts << window(s[Txt::recovered], f.recChoice, kbRecWindow(st, now));
  parts << window(s[Txt::saleWord], f.saleChoice, kbSaleWindow(st, now));
  if (!f.discChoice.isEmpty())
    parts << textOr(s.extraTexts(), QStringLiteral("kbDiscHead"), QStringLiteral("Discount given")) + QStringLiteral(" · ") +
                 kbMoneyRangeLabel(s, f.discChoice, kbDiscWindow(st, now));
  const auto from = kbKhataNoFrom(st), to = kbKhataNoTo(st);
  if (from && to) parts << s[Txt::colKhataNumber] + u' ' + QString::number(*from) + QStringLiteral(" to ") + QString::number(*to);
  else if (to) parts << s[Txt::colKhataNumber] + QStringLiteral(" until ") + QString::number(*to);
  else if (from) parts << s[Txt::colKhataNumber] + QStringLiteral(" from ") + QString::number(*from);
  // Qt treats null and empty strings as equal, so this drops blank parts of either kind, which
  // would otherwise leave doubled separators.
  parts.removeAll(QString());
  return parts.join(QStringLiteral(" · "));
}

// Takes the items by value because it may sort them. The plan row order fixes the serial numbers,
// the bold rows and the banner positions, so rows must be added in exactly that order.
std::optional<KbExportBuild> kbBuildExport(const Strings& s, QList<KhataBoardItem> items, const KbExportOptions& o,
                                           const KbColumnInputs& inputs, const KhataBoardState& st) {
  if (o.sortByKhataNo)
    std::stable_sort(items.begin(), items.end(),
                     [](const KhataBoardItem& a, const KhataBoardItem& b) { return kbKhataNoLess(a.khata, b.khata); });
  if (items.isEmpty()) return std::nullopt;
  KbExportBuild b;
  // The catalogue sets the column order and o.cols only says which are in. Choosing balance before
  // customer still puts customer first, and a key that matches no column is ignored.
  for (const KbExportColumn& c : kbColumns(s, inputs, o.customCols))
    if (o.cols.contains(c.key)) b.cols << c;
  b.items = int(items.size());

  // Totals and headings need a column for their label: the customer if chosen, else the first
  // column that is neither serial nor money, else column 0. With only khataNo and balance the
  // label goes under khataNo; with only sr and balance it goes under sr.
  int labelCol = -1, serialCol = -1;
  for (int i = 0; i < b.cols.size(); ++i) {
    if (b.cols[i].key == u"customer") labelCol = i;
    if (b.cols[i].key == u"sr") serialCol = i;
  }
  if (labelCol < 0)
    for (int i = 0; i < b.cols.size() && labelCol < 0; ++i)
      if (b.cols[i].key != u"sr" && !b.cols[i].money) labelCol = i;
  if (labelCol < 0) labelCol = 0;

  int serial = 0;
  // The serial number counts item rows alone and runs on across groups, so a subtotal between the
  // second and third item does not disturb it: the next item is still 3.
  auto addItem = [&](const KhataBoardItem& item) {
    QStringList pdfRow;
    QList<pdf::SheetCell> xlsRow;
    for (const KbExportColumn& c : b.cols) {
      pdfRow << c.pdf(item);
      xlsRow << c.xls(item);
    }
    if (serialCol >= 0) {
      ++serial;
      pdfRow[serialCol] = QString::number(serial);
      xlsRow[serialCol] = pdf::SheetCell::n(serial);
    }
    b.pdfRows << pdfRow;
    b.xlsRows << xlsRow;
  };
  auto addTotals = [&](const QString& label, const QList<KhataBoardItem>& over) {
    // The index must be taken before the row is appended, when the list size equals the position
    // the row is about to get. It counts PDF rows only; the workbook list also holds heading rows,
    // so the same index can mean another row there.
    b.totalRows.insert(int(b.pdfRows.size()));
    QStringList pdfRow;
    QList<pdf::SheetCell> xlsRow;
    for (int i = 0; i < b.cols.size(); ++i) {
      const KbExportColumn& c = b.cols[i];
      if (c.money) {
        qint64 sum = 0;
        // Adds the exact paisa of the khatas, not the shortened amounts shown in the cells.
        for (const auto& it : over) sum += c.paisa(it);
        pdfRow << kbAmountShort(sum);
        xlsRow << pdf::SheetCell::n(double(sum) / 100.0);
      } else {
        pdfRow << (i == labelCol ? label : QString());
        xlsRow << pdf::SheetCell::t(i == labelCol ? label : QString());
      }
    }
    b.pdfRows << pdfRow;
    b.xlsRows << xlsRow;
  };
  // A heading stands as a banner before the next PDF row, and as a row of its own
  // (the heading in the label column) in the workbook.
  auto addHeading = [&](const QString& text) {
    const int at = int(b.pdfRows.size());
    // Two headings with no row between them fall on the same index, so the second joins the first
    // on a new line instead of replacing it.
    b.banners[at] = b.banners.contains(at) ? b.banners.value(at) + u'\n' + text : text;
    QList<pdf::SheetCell> xlsRow;
    for (int i = 0; i < b.cols.size(); ++i) xlsRow << pdf::SheetCell::t(i == labelCol ? text : QString());
    b.xlsRows << xlsRow;
  };

  KbPlanInput plan;
  plan.items = items;
  plan.groupByCustomer = o.groupByCustomer;
  plan.showGuarantorKhatas = o.showGuarantorKhatas;
  // Khata-number order is passed on only together with grouping; without grouping the sort above
  // has already put the items in order.
  plan.byKhataNo = o.sortByKhataNo && o.groupByCustomer;
  plan.guaranteeTotals = o.guaranteeTotals;
  plan.guaranteeTotalLabel = s[Txt::guaranteeingTotal];
  plan.guarantorHeading = s[Txt::aGuarantorOfB];
  plan.guarantorLinks = inputs.guarantorLinks;
  plan.trashedPartyIds = inputs.trashedPartyIds;
  // The pool of khatas to show under guarantors is this export's own list, and it stays empty when
  // that option is off.
  if (o.showGuarantorKhatas) plan.pool = items;
  for (const KbPlanRow& row : buildKhataExportPlan(plan).rows) {
    switch (row.kind) {
      case KbPlanRow::Kind::item: addItem(row.item()); break;
      case KbPlanRow::Kind::subtotal:
      case KbPlanRow::Kind::guaranteeTotal: addTotals(row.text, row.items); break;
      case KbPlanRow::Kind::heading: addHeading(row.text); break;
    }
  }
  // Sums the list of khatas and not the rows, so subtotals are not added in again and a khata
  // counts once even if the plan shows it more than once. The number in brackets is likewise the
  // count of khatas.
  if (o.totalsRow) addTotals(s[Txt::expTotal] + QStringLiteral(" (") + QString::number(items.size()) + u')', items);

  QStringList summary;
  const QDateTime now = inputs.now.isValid() ? inputs.now : Clock::current().now();
  if (o.filterSummary) summary << kbFilterSummary(s, st, now);
  if (o.khataCount)
    summary << s[Txt::expTotal] + QStringLiteral(": ") +
                   countText(items.size(), s[Txt::nKhatasOne], QStringLiteral("{n} ") + s[Txt::khatas].toLower());
  summary.removeAll(QString());
  // With both summary options off the subtitle stays unset rather than empty.
  if (!summary.isEmpty()) b.subtitle = summary.join(QStringLiteral(" · "));
  b.chrome = inputs.chrome;
  return b;
}

// Settled and advance khatas have nothing due, so they return before any query. The connection is
// used for installment khatas alone.
qint64 kbCurrentDuePaisa(sqlite::Connection& c, const KhataBoardItem& item, const KhataBoardState& st, const QDateTime& now) {
  if (item.khata.balancePaisa() < 1) return 0;
  const QDate today = now.date();
  const auto& f = st.filter;
  // Whole days are compared and both ends are included. With neither end set, everything due up to
  // today counts, overdue amounts too; with only one end set, the other side is open.
  auto inWindow = [&](const QDateTime& d) {
    if (!f.dueFrom && !f.dueTo) return d.date() <= today;
    if (f.dueFrom && d.date() < f.dueFrom->date()) return false;
    if (f.dueTo && d.date() > f.dueTo->date()) return false;
    return true;
  };
  // A one-time khata is all or nothing: its full balance if its due day is in the window, and 0 if
  // it is outside or there is no due date.
  if (!item.isInstallment) return item.effectiveDue && inWindow(*item.effectiveDue) ? item.khata.balancePaisa() : 0;
  const auto plan = Phase3Queries::planForKhataOn(c, item.khata.id());
  if (!plan) return 0;
  qint64 sum = 0;
  for (const auto& part : Phase3Queries::installmentsOfPlanOn(c, plan->id())) {
    // Only the unpaid rest of a part counts: 5000 paisa with 2000 paid adds 3000. Fully paid parts
    // are skipped, and an overpaid one does not reduce what the others add.
    const qint64 rest = part.amountPaisa() - part.paidPaisa();
    if (rest >= 1 && inWindow(part.dueDate())) sum += rest;
  }
  return sum;
}

// Set in.now and in.currentUserId before calling, because the header inputs are copied from them
// here. The totals row, filter summary, khata count and guarantee totals in o are overwritten from
// the business's document settings, whatever the caller had put there.
void kbPrepareExport(sqlite::Connection& c, const QString& businessId, KbColumnInputs& in, KbExportOptions& o) {
  in.guarantorLinks = Phase1Queries::guarantorLinksByKhataOn(c, businessId);
  in.trashedPartyIds = TrashQueries::trashedPartyIdSetOn(c, businessId);
  for (auto it = in.guarantorLinks.constBegin(); it != in.guarantorLinks.constEnd(); ++it) {
    // Names and phones are collected separately and blanks skipped, so the second phone in the
    // text need not belong to the second name.
    QStringList names, phones;
    for (const GuarantorLink& l : it.value()) {
      if (!l.name.trimmed().isEmpty()) names << l.name.trimmed();
      if (!l.phone.trimmed().isEmpty()) phones << l.phone.trimmed();
    }
    in.guarantorNames.insert(it.key(), names.join(QStringLiteral(", ")));
    in.guarantorPhones.insert(it.key(), phones.join(QStringLiteral(", ")));
  }
  // The mapper reads by position, so the order of the selected columns and the numbers passed to
  // text() must change together.
  const auto rows = query::queryMapped<pdf::PdfBusinessInfo>(
      c,
      QStringLiteral("SELECT id, name, COALESCE(type, ''), COALESCE(address, ''), COALESCE(email, ''), "
                     "COALESCE(tax_number, ''), phones_json, settings_json, currency FROM businesses WHERE id = ?"),
      [](const sqlite::Statement& s) {
        pdf::PdfBusinessInfo b;
        b.id = s.text(0);
        b.name = s.text(1);
        b.type = s.text(2);
        b.address = s.text(3);
        b.email = s.text(4);
        b.taxNumber = s.text(5);
        b.phonesJson = s.text(6);
        b.settingsJson = s.text(7);
        b.currency = s.text(8);
        return b;
      },
      businessId);
  in.chrome.signedIn = in.currentUserId.has_value();
  in.chrome.now = in.now;
  // If the business is not found, the options keep the caller's values and the header has no
  // business details; the guarantor data above is already filled in.
  if (rows.isEmpty()) return;
  in.chrome.business = rows.first();
  const pdf::PdfDocConfig doc = pdf::pdfDocConfig(rows.first().settingsJson, QStringLiteral("khatas_export"));
  o.totalsRow = doc.exportTotalsRow;
  o.filterSummary = doc.exportFilterSummary;
  o.khataCount = doc.exportKhataCount;
  o.guaranteeTotals = doc.exportGuaranteeTotals;
}

namespace {
std::optional<KbExportBuild> kbReadExportIn(sqlite::Connection& c, const KbExportRequest& r) {
  const KhataBoardState& st = r.state;
  const KhataBoardOptions o = kbBoardOptions(st, r.now);
  const QStringList& cols = r.options.cols;
  // Any one of the three recovery columns asks the board query for recovery amounts, as they all
  // read from the items it returns.
  const bool recovery = cols.contains(QStringLiteral("recovered")) || cols.contains(QStringLiteral("recoveredNormal")) ||
                        cols.contains(QStringLiteral("recoveredAdvance"));
  const QList<KhataBoardItem> items =
      RedesignHomeQueries::getKhataBoardForExportOn(c, r.businessId, r.memberUserId, st.filter.groupId, o, recovery);
  KbColumnInputs in;
  in.now = r.now;
  in.currentUserId = r.currentUserId;
  // Members for whom kbEmployeeName finds no name are left out, and the added-by column is blank
  // for them.
  for (const db::BusinessMember& m : Phase4Queries::employeesOn(c, r.businessId))
    if (const auto name = kbEmployeeName(m.permissionsJson())) in.employeeNames.insert(m.userId(), *name);
  if (cols.contains(QStringLiteral("currentDue"))) {
    QHash<QString, qint64> due;
    for (const KhataBoardItem& i : items) due.insert(i.khata.id(), kbCurrentDuePaisa(c, i, st, r.now));
    in.currentDue = due;
  }
  // A copy is needed because the request is const and kbPrepareExport writes the document settings
  // into the options. It has to run before the build, which reads those settings and the guarantor
  // data.
  KbExportOptions options = r.options;
  kbPrepareExport(c, r.businessId, in, options);
  return kbBuildExport(r.strings, items, options, in, st);
}
}  // namespace

std::optional<KbExportBuild> kbReadExport(sqlite::Connection& c, const KbExportRequest& r) {
  // One snapshot for every statement: the khatas, their due parts and the guarantors agree.
  return readInOneSnapshot(c, [&] { return kbReadExportIn(c, r); });
}

// The job and the coroutine share the result slot, so the slot outlives whichever ends first. The
// request is moved into the job, which then depends on nothing of the caller's; the result is
// taken only after the await. db is held by reference and must outlive the read.
QCoro::Task<std::optional<KbExportBuild>> kbReadExportInBackground(AppDb& db, KbExportRequest request) {
  auto out = std::make_shared<std::optional<KbExportBuild>>();
  auto reading = db.runBackgroundRead(
      [out, request = std::move(request)](sqlite::Connection& c, const LongJobControl&) { *out = kbReadExport(c, request); });
  co_await reading;
  co_return std::move(*out);
}

// Pass the build with std::move. Its lists are implicitly shared, so a copy left with the caller,
// or a table from kbBoardTable still in use, keeps the rows alive, and they are then freed
// wherever the last holder goes.
void kbLetGoOfBuild(std::optional<KbExportBuild> build) {
  if (!build) return;
  auto held = std::make_shared<std::optional<KbExportBuild>>(std::move(build));
  // This empties the optional itself and not just the pointer, so the build is destroyed on the
  // worker even if the other shared pointer is still around. The shared pointer also keeps the
  // task cheap to copy.
  QThreadPool::globalInstance()->start([held] { held->reset(); });
}

// Bold rows and banners are indexes into the PDF rows, so the three must be taken from the same
// build and the rows kept in order. A blank list title leaves centerHeading untouched.
pdf::KhataBoardTable kbBoardTable(const KbExportBuild& build, const QString& title, const QString& listTitle) {
  pdf::KhataBoardTable t;
  t.columns = build.cols;
  t.rows = build.pdfRows;
  t.boldRows = build.totalRows;
  t.banners = build.banners;
  t.title = title;
  t.subtitle = build.subtitle;
  if (!listTitle.trimmed().isEmpty()) t.centerHeading = listTitle.trimmed();
  return t;
}

// Headings follow build.cols, the same order in which the cells of each workbook row were written,
// so the two line up.
QList<pdf::SheetCell> kbWorkbookHeader(const KbExportBuild& build) {
  QList<pdf::SheetCell> h;
  for (const auto& c : build.cols) h << pdf::SheetCell::t(c.heading);
  return h;
}

}  // namespace qirvane
