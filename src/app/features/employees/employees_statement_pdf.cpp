/*
 * Turns the staff rows picked on the list into a one-table PDF statement and hands it over as a
 * PDF or PNG. Records are read once per business and grouped by employee, each group is folded
 * into one sheet row, and the rows become plain text cells plus the totals that the cards and the
 * bold last row print. The period limits the earned, paid and advance figures, while the balance
 * is taken over every record given. The final step is a coroutine that looks again for its screen
 * after each wait, since the screen can be closed meanwhile.
 */
#include "features/employees/employees_statement_pdf.h"

#include <QHash>
#include <QRegularExpression>
#include "core/db/app_db.h"
#include "core/format/date_format.h"
#include "features/common/kit/progress_runner.h"
#include "core/employees/employee_ledger.h"
#include "core/db/query.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/pdf/pdf_doc_config.h"
#include "core/pdf/pdf_images.h"
#include "core/pdf/pdf_khata_docs.h"
#include "core/pdf/pdf_layout.h"
#include "core/pdf/pdf_present.h"
#include "core/pdf/pdf_text.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/employee_repo.h"
#include "core/repos/money_providers.h"
#include "core/util/errors.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/people/employee_doors.h"
#include "features/common/money/wallet_screen_logic.h"
#include "features/common/documents/wallet_statement_pdf.h"
#include "features/employees/salary_slip_pdf.h"
#include "core/prefs/user_prefs.h"

namespace qirvane {

using db::Employee;
using db::EmployeeTxn;

// Folds one employee's records into a sheet row in a single pass. Both period ends count as
// inside, and an end that is not set does not limit anything.
EmployeeSheetRow employeeSheetRowFor(const Employee& employee, const QList<EmployeeTxn>& records,
                                     const std::optional<QDate>& from, const std::optional<QDate>& to) {
  EmployeeSheetRow r{employee};
  QList<EmployeeLine> lines;
  lines.reserve(records.size());
  for (const EmployeeTxn& t : records) {
    // The line is added before the period check below, so the balance also takes in records
    // outside the period. With a salary_due in April, a salary_paid in May and May as the period,
    // earned is 0 and paid holds the May amount, yet both records reach the balance.
    lines.append({t.kind(), t.amountPaisa()});
    // The day is the local one. A record at 20:00 UTC on 30 April counts as 1 May where local time
    // is UTC+5.
    const QDate day = t.txDate().toLocalTime().date();
    if ((from && day < *from) || (to && day > *to)) continue;
    const QString& k = t.kind();
    // A record of a kind not named in this chain adds to none of the three sums, but it is already
    // in the lines for the balance.
    if (k == u"salary_due" || k == u"bonus_due") r.earnedPaisa += t.amountPaisa();
    else if (k == u"salary_paid" || k == u"bonus_paid") r.paidPaisa += t.amountPaisa();
    else if (k == u"advance") r.advancePaisa += t.amountPaisa();
  }
  r.balancePaisa = employeeTotals(lines).balancePaisa;
  return r;
}

QString employeesStatementPeriodText(const std::optional<QDate>& from, const std::optional<QDate>& to) {
  // formatDate takes a date with a time, so the day is passed as its midnight and only the date is
  // printed.
  const auto day = [](const QDate& d) { return formatDate(QDateTime(d, QTime(0, 0))); };
  if (from && to) return day(*from) + QStringLiteral(" - ") + day(*to);
  if (from) return QStringLiteral("From ") + day(*from);
  if (to) return QStringLiteral("To ") + day(*to);
  return QStringLiteral("All time");
}

// Builds the text cells and the sums together, so that the cards and the total row come from the
// same rows.
EmployeesStatementTable employeesStatementTable(const QList<EmployeeSheetRow>& rows, const QString& currency) {
  EmployeesStatementTable t;
  t.headers = {QStringLiteral("Employee"), QStringLiteral("Work"),    QStringLiteral("Salary"), QStringLiteral("Earned"),
               QStringLiteral("Paid"),     QStringLiteral("Advance"), QStringLiteral("Balance")};
  // Column positions, counted from 0: Salary to Balance. They have to follow any change in the
  // order of the headers.
  t.rightAligned = {2, 3, 4, 5, 6};
  const auto money = [&currency](qint64 p) { return formatPaisaAscii(p, currency); };
  qint64 earned = 0, paid = 0, advance = 0;
  for (const EmployeeSheetRow& r : rows) {
    const Employee& e = r.employee;
    const qint64 b = r.balancePaisa;
    t.rows << QStringList{e.name(),
                          e.designation().value_or(QString()).trimmed(),
                          e.salaryPaisa() > 0 ? money(e.salaryPaisa()) + QLatin1Char('/') + salarySlipKindWord(e.salaryKind())
                                              : QStringLiteral("-"),
                          money(r.earnedPaisa),
                          money(r.paidPaisa),
                          money(r.advancePaisa),
                          b == 0 ? QStringLiteral("-")
                                 : money(b < 0 ? -b : b) + (b > 0 ? QStringLiteral(" to pay") : QStringLiteral(" advance"))};
    earned += r.earnedPaisa;
    paid += r.paidPaisa;
    advance += r.advancePaisa;
    // Debts and advances are summed apart and never set against each other: balances of 5,000 and
    // -2,000 give 5,000 owed and 2,000 held, not 3,000 owed. Subtracting a negative balance makes
    // the held sum grow, and a balance of 0 adds nothing.
    if (b > 0) t.owedPaisa += b;
    else t.heldPaisa -= b;
  }
  t.paidPaisa = paid;
  if (!rows.isEmpty()) {
    // Taken before the total is appended, so it is the index of the total row itself: 3 after
    // three employees. The Balance cell of that row stays blank because the two directions are not
    // netted.
    t.totalRow = int(t.rows.size());
    t.rows << QStringList{QStringLiteral("Total"), QString(), QString(), money(earned), money(paid), money(advance), QString()};
  }
  return t;
}

namespace {

// The title with a rule under it: a short thick piece in the accent colour, then a thin pale line
// over the rest of the width.
pdf::BlockPtr staffStatementTitle(const QColor& accent) {
  using namespace pdf;
  return column({text(pdfSafeText(QStringLiteral("All Employees")), 15, true, colors::ink), vspace(4),
                 row({sized(box(empty(), BoxStyle{accent}), 70, 2.6),
                      flexed(sized(box(empty(), BoxStyle{QColor(0xD8, 0xE2, 0xE7)}), std::nullopt, 0.7))},
                     Align::Start),
                 vspace(10)});
}

struct StaffCard {
  QString label;
  qint64 amount;
  QColor color;
};

// One bordered box per card, side by side and sharing the width of the row, with a gap before each
// box but the first.
pdf::BlockPtr staffStatementCards(const QList<StaffCard>& cards, const QString& currency) {
  using namespace pdf;
  if (cards.isEmpty()) return empty();
  QList<BlockPtr> boxes;
  for (int i = 0; i < cards.size(); ++i) {
    if (i > 0) boxes << hspace(8);
    BoxStyle st;
    st.border = QColor(0xD8, 0xE2, 0xE7);
    st.borderWidth = 0.8;
    st.radius = 7;
    st.padding = QMarginsF(9, 7, 9, 7);
    const TextStyle label{6.5, false, colors::grey, 0.4};
    boxes << flexed(box(column({std::make_shared<TextBlock>(pdfSafeText(cards[i].label).toUpper(), label), vspace(3),
                                text(formatPaisaAscii(cards[i].amount, currency), 11, true, cards[i].color)}),
                        st));
  }
  return row(boxes, Align::Start);
}

}  // namespace

// Lays out the whole document in memory and returns its bytes. It touches neither widgets nor the
// database: all it needs comes in through the arguments.
QByteArray buildEmployeesStatementPdfBytes(const pdf::ChromeInputs& chromeIn, const QString& currency,
                                           const EmployeeListFilter& filter, const QList<EmployeeSheetRow>& rows,
                                           const QStringList& chips) {
  using namespace pdf;
  const PdfChrome chrome = loadPdfChrome(chromeIn, QStringLiteral("statement_person"));
  const PdfDocConfig& c = chrome.config;
  const PageFormat fmt = paperFormat(c.paperSize);
  // The page width less the margin of 24 on both sides, the same 24 that doc.format gets below.
  // Change the two together, or the table no longer fits between the margins.
  const double W = fmt.width - 48;
  const bool period = filter.from || filter.to;
  const EmployeesStatementTable t = employeesStatementTable(rows, currency);
  UrduTableOptions to;
  // Measured once over all rows and used for the full table and for the repeated headings, so that
  // the columns line up on each page.
  to.columnWidths = pdfAutoColumnWidths(t.headers, t.rows, {}, 1.25, 8);
  to.zebra = QColor(0xEB, 0xF3, 0xF7);
  if (t.totalRow >= 0) to.boldRows = {t.totalRow};
  const BlockPtr table = pdfUrduTable(c.accent(), t.headers, t.rightAligned, t.rows, W, to);
  UrduTableOptions headOnly = to;
  // The headings-only table has no rows, so the index of the total row would point at nothing in
  // it.
  headOnly.boldRows.clear();
  const BlockPtr repeated = pdfUrduTable(c.accent(), t.headers, t.rightAligned, {}, W, headOnly);

  MultiPage doc;
  doc.format = {fmt.width, fmt.height, 24};
  // The first page already shows the headings where the table starts, so they are added under the
  // page header from the second page on. The lambda holds its own copies of the chrome and the
  // block.
  doc.header = [chrome, repeated](const PageContext& p) {
    BlockPtr head = chrome.headerFor(p);
    if (p.index == 0) return head;
    return column({head, repeated, vspace(6)});
  };
  doc.footer = [chrome](const PageContext& p) { return chrome.footerFor(p); };

  const QColor grey = colors::grey;
  // The first two amounts come from whole balances, the third from the period alone, which is why
  // only its label changes with the period. A zero debt or advance is printed in grey.
  const QList<StaffCard> cards{
      {QStringLiteral("Salary to pay"), t.owedPaisa, t.owedPaisa != 0 ? colors::red : grey},
      {QStringLiteral("Advance with them"), t.heldPaisa, t.heldPaisa != 0 ? colors::green : grey},
      {period ? QStringLiteral("Paid in this period") : QStringLiteral("Paid so far"), t.paidPaisa, colors::titleBlue},
  };
  QList<QPair<QString, QString>> info;
  info << qMakePair(QStringLiteral("Employees"), QString::number(rows.size()));
  info << qMakePair(QStringLiteral("Period"), employeesStatementPeriodText(filter.from, filter.to));
  if (period) info << qMakePair(QStringLiteral("Figures"), QStringLiteral("Only what moved in this period"));
  if (!chips.isEmpty()) info << qMakePair(QStringLiteral("Showing"), pdfSafeText(chips.join(QStringLiteral(" | "))));

  doc.content << staffStatementTitle(c.accent()) << staffStatementCards(cards, currency) << vspace(10)
              << buildInfoCard(pdfSafeText(QStringLiteral("All employees")), QStringLiteral("Statement of"), info, {}, W)
              << vspace(12) << table;
  // The signature block is null when there is none to print, and then neither it nor the gap above
  // it is added.
  if (chrome.signature) doc.content << vspace(26) << aligned(chrome.signature, Qt::AlignRight);
  return renderPdf(doc, QStringLiteral("All Employees"));
}

namespace {
// Arguments are taken by value, so the coroutine owns what it builds from and does not depend on
// the caller's variables.
QCoro::Task<QByteArray> buildStaffStatementTask(pdf::ChromeInputs chrome, QString currency, EmployeeListFilter filter,
                                                QList<EmployeeSheetRow> rows, QStringList chips) {
  co_return buildEmployeesStatementPdfBytes(chrome, currency, filter, rows, chips);
}
}  // namespace

QCoro::Task<> shareEmployeesStatementPdf(QPointer<QWidget> screen, QPointer<ProviderContainer> container, bool asPng,
                                         QString currency, EmployeeListFilter filter, QList<EmployeeSheetRow> rows,
                                         QStringList chips) {
  using namespace pdf;
  // The QPointers turn null when the screen or the container is destroyed. They are tested before
  // first use and again after the wait for the chrome.
  if (!screen || !container) co_return;
  auto completing = completeChrome(walletChromeInputs(*container));
  const ChromeInputs chrome = co_await completing;
  if (!screen || !container) co_return;
  auto building = buildStaffStatementTask(chrome, currency, filter, rows, chips);
  const QByteArray bytes = co_await building;
  // From here on only the screen is needed, so the container is not tested again.
  if (!screen) co_return;  // the screen went meanwhile: the document is dropped
  auto presenting = presentPdf(walletPresentContext(screen), bytes, QStringLiteral("qirvane-all-employees-statement.pdf"), asPng);
  co_await presenting;
}

// One query serves all the staff instead of one per employee. An employee without records has no
// key in the result, so look him up with value() and take the empty list. The query sets no order,
// so the records of an employee must not be taken as sorted by date.
QHash<QString, QList<EmployeeTxn>> employeeRecordsByEmployee(ProviderContainer& container, const QString& businessId) {
  QHash<QString, QList<EmployeeTxn>> out;
  const auto rows = query::queryList<db::EmployeeTxnsTable>(
      container.read(dbProvider).connection(),
      QStringLiteral("SELECT * FROM employee_txns WHERE business_id = ? AND deleted_at IS NULL"), businessId);
  for (const EmployeeTxn& t : rows) out[t.employeeId()].append(t);
  return out;
}

}  // namespace qirvane
