// The staff documents: the salary slip and the all-employees statement.
#include "features/employees/salary_slip_pdf.h"
#include "features/employees/employees_statement_pdf.h"

#include <QHash>
#include <QRegularExpression>

#include "core/db/app_db.h"
#include "core/format/date_format.h"
#include "features/common/progress_runner.h"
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
#include "features/common/snack_bar.h"
#include "features/employees/employee_doors.h"
#include "features/wallets/wallet_screen_logic.h"
#include "features/wallets/wallet_statement_pdf.h"

namespace qirvane {

using db::Employee;
using db::EmployeeTxn;

SalarySlipSums salarySlipSums(const QList<EmployeeTxn>& records, const QDate& from, const QDate& to) {
  SalarySlipSums s;
  QList<EmployeeLine> lines;
  lines.reserve(records.size());
  for (const EmployeeTxn& t : records) {
    lines.append({t.kind(), t.amountPaisa()});
    const QDate day = t.txDate().toLocalTime().date();
    if (day < from || day > to) continue;
    const QString& k = t.kind();
    if (k == u"salary_due") s.salary += t.amountPaisa();
    else if (k == u"bonus_due") s.bonus += t.amountPaisa();
    else if (k == u"salary_paid" || k == u"bonus_paid") s.paid += t.amountPaisa();
    else if (k == u"advance") s.advance += t.amountPaisa();
    else if (k == u"fine") s.fine += t.amountPaisa();
    else if (k == u"received") s.returned += t.amountPaisa();
  }
  s.balance = employeeTotals(lines).balancePaisa;
  return s;
}

QString salarySlipSlug(const QString& name) {
  static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
  QString slug = name.toLower().replace(others, QStringLiteral("-"));
  while (slug.startsWith(QLatin1Char('-'))) slug.remove(0, 1);
  while (slug.endsWith(QLatin1Char('-'))) slug.chop(1);
  return slug.isEmpty() ? QStringLiteral("employee") : slug;
}

QString salarySlipFileName(const QString& name, const QDate& from) {
  return QStringLiteral("salary-%1-%2-%3.pdf")
      .arg(salarySlipSlug(name))
      .arg(from.year(), 4, 10, QLatin1Char('0'))
      .arg(from.month(), 2, 10, QLatin1Char('0'));
}

QString salarySlipKindWord(const QString& salaryKind) {
  if (salaryKind == u"weekly") return QStringLiteral("week");
  if (salaryKind == u"daily") return QStringLiteral("day");
  if (salaryKind == u"hourly") return QStringLiteral("hour");
  return QStringLiteral("month");
}

QByteArray buildSalarySlipPdfBytes(const pdf::ChromeInputs& chrome, const QString& currency,
                                   const std::optional<AttendanceTally>& attendance, const Employee& employee,
                                   const QDate& from, const QList<EmployeeTxn>& records, const QDate& to) {
  using namespace pdf;
  constexpr double kMm = 72.0 / 25.4;
  const QString doc = QStringLiteral("statement_person");
  const PdfDocConfig pre = pdfDocConfig(chrome.business ? chrome.business->settingsJson : QString(), doc);
  const bool narrow = pre.paperSize == u"58mm";
  const double width = (narrow ? 58 : 80) * kMm;
  const double margin = (narrow ? 5 : 6) * kMm;
  ChromeOptions co;
  co.compact = true;
  co.headerTrailing = pdfDocMeta(QStringLiteral("SALARY SLIP"),
                                 {formatDate(QDateTime(from, QTime(0, 0))) + QStringLiteral(" - ") +
                                  formatDate(QDateTime(to, QTime(0, 0)))},
                                 true);
  const PdfChrome ch = loadPdfChrome(chrome, doc, co);
  const SalarySlipSums sums = salarySlipSums(records, from, to);
  const auto money = [&currency](qint64 p) { return formatPaisaAscii(p, currency); };

  UrduTextOptions nameLook;
  nameLook.bold = true;
  QList<BlockPtr> b{ch.header, vspace(8), pdfUrduText(employee.name(), 150, 10.5, nameLook)};
  const QString work = employee.designation().value_or(QString()).trimmed();
  if (!work.isEmpty()) {
    UrduTextOptions workLook;
    workLook.color = colors::grey;
    b << pdfUrduText(work, 150, 8.5, workLook);
  }
  b << vspace(6)
    << receiptLine(QStringLiteral("Salary rate"),
                   money(employee.salaryPaisa()) + QStringLiteral(" / ") + salarySlipKindWord(employee.salaryKind()));
  if (attendance) {
    b << receiptRule() << receiptLine(QStringLiteral("Present"), QString::number(attendance->present));
    const std::pair<const char*, int> counts[] = {{"Half days", attendance->half}, {"Absent", attendance->absent},
                                                  {"Leave", attendance->leave},    {"Holiday", attendance->holiday},
                                                  {"Weekly off", attendance->off}};
    for (const auto& c : counts)
      if (c.second > 0) b << receiptLine(QString::fromLatin1(c.first), QString::number(c.second));
    if (attendance->workedMinutes > 0)
      b << receiptLine(QStringLiteral("Hours"), QString::number(double(attendance->workedMinutes) / 60.0, 'f', 1));
  }
  b << receiptRule();
  if (sums.salary > 0) b << receiptLine(QStringLiteral("Salary"), money(sums.salary));
  if (sums.bonus > 0) b << receiptLine(QStringLiteral("Bonus"), money(sums.bonus), false, colors::green);
  if (sums.fine > 0) b << receiptLine(QStringLiteral("Fine"), QStringLiteral("- ") + money(sums.fine), false, colors::red);
  if (sums.advance > 0) b << receiptLine(QStringLiteral("Advance taken"), money(sums.advance), false, colors::red);
  if (sums.paid > 0) b << receiptLine(QStringLiteral("Paid"), money(sums.paid), false, colors::green);
  if (sums.returned > 0) b << receiptLine(QStringLiteral("Money returned"), money(sums.returned));
  b << receiptRule();
  const QColor balanceColour = sums.balance == 0 ? colors::grey : sums.balance < 0 ? colors::green : colors::red;
  b << receiptLine(sums.balance < 0 ? QStringLiteral("Balance (advance with him)") : QStringLiteral("Balance (to pay him)"),
                   money(sums.balance < 0 ? -sums.balance : sums.balance), true, balanceColour);
  if (ch.signature) b << vspace(10) << aligned(ch.signature, Qt::AlignRight);
  b << vspace(10) << ch.footer;

  // Laid out once on a long roll, measured, then cut to the content.
  SinglePage page{PageFormat{width, 2400, margin}, column(b)};
  const QByteArray trial = renderSinglePage(page, QStringLiteral("Salary slip"));
  const double bottom = pdfMeasureContentBottomPt(trial).value_or(700);
  page.format.height = bottom + margin + 2;
  return renderSinglePage(page, QStringLiteral("Salary slip"));
}

namespace {
QCoro::Task<QByteArray> buildSlipTask(pdf::ChromeInputs chrome, QString currency, std::optional<AttendanceTally> attendance,
                                      Employee employee, QDate from, QList<EmployeeTxn> records, QDate to) {
  co_return buildSalarySlipPdfBytes(chrome, currency, attendance, employee, from, records, to);
}
}  // namespace

QCoro::Task<> shareSalarySlipPdf(QPointer<QWidget> screen, QPointer<ProviderContainer> container, QString currency,
                                 std::optional<AttendanceTally> attendance, Employee employee, QDate from,
                                 QList<EmployeeTxn> records, QDate to, bool asPng) {
  using namespace pdf;
  if (!screen || !container) co_return;
  auto completing = completeChrome(walletChromeInputs(*container));
  const ChromeInputs chrome = co_await completing;
  if (!screen || !container) co_return;
  auto building = buildSlipTask(chrome, currency, attendance, employee, from, records, to);
  const QByteArray bytes = co_await building;
  if (!screen) co_return;  // the screen went while the slip was made: nothing is shown
  auto presenting = presentPdf(walletPresentContext(screen), bytes, salarySlipFileName(employee.name(), from), asPng);
  co_await presenting;
}

namespace {
// The slip door: the currency and the period's attendance read here, failures shown.
QCoro::Task<> slipDoorTask(QPointer<ProviderContainer> owner, QPointer<QWidget> screen, Employee employee, QDate from,
                           QDate to, QList<EmployeeTxn> records, bool asPng) {
  if (!screen || !owner) co_return;
  try {
    ProviderContainer& c = *owner;
    const QString currency = walletCurrencyOf(c.read(dbProvider), c.read(activeBusinessIdProvider).value());
    const AttendanceTally tally = c.read(employeeRepoProvider).tallyFor(employee.id(), from, to);
    const bool marked = tally.present + tally.half + tally.absent + tally.leave + tally.off + tally.holiday > 0 ||
                        tally.workedMinutes > 0;
    std::optional<AttendanceTally> attendance;
    if (marked || employee.attendanceBased()) attendance = tally;
    auto run = shareSalarySlipPdf(screen, owner, currency, attendance, std::move(employee), from, std::move(records), to,
                                  asPng);
    co_await run;
  } catch (const std::exception& e) {
    if (screen) showSnack(screen, errorText(e), SnackOptions{std::nullopt, true, {}});
  }
}
}  // namespace

void registerSalarySlip(ProviderContainer& container) {
  QPointer<ProviderContainer> owner(&container);
  container.read(employeeDoorsProvider).slip = [owner](QPointer<QWidget> screen, Employee employee, QDate from, QDate to,
                                                      QList<EmployeeTxn> records, bool asPng) {
    return slipDoorTask(owner, screen, std::move(employee), from, to, std::move(records), asPng);
  };
}

// ---- The all-employees statement ----------------------------------------------------
EmployeeSheetRow employeeSheetRowFor(const Employee& employee, const QList<EmployeeTxn>& records,
                                     const std::optional<QDate>& from, const std::optional<QDate>& to) {
  EmployeeSheetRow r{employee};
  QList<EmployeeLine> lines;
  lines.reserve(records.size());
  for (const EmployeeTxn& t : records) {
    lines.append({t.kind(), t.amountPaisa()});
    const QDate day = t.txDate().toLocalTime().date();
    if ((from && day < *from) || (to && day > *to)) continue;
    const QString& k = t.kind();
    if (k == u"salary_due" || k == u"bonus_due") r.earnedPaisa += t.amountPaisa();
    else if (k == u"salary_paid" || k == u"bonus_paid") r.paidPaisa += t.amountPaisa();
    else if (k == u"advance") r.advancePaisa += t.amountPaisa();
  }
  r.balancePaisa = employeeTotals(lines).balancePaisa;
  return r;
}

QString employeesStatementPeriodText(const std::optional<QDate>& from, const std::optional<QDate>& to) {
  const auto day = [](const QDate& d) { return formatDate(QDateTime(d, QTime(0, 0))); };
  if (from && to) return day(*from) + QStringLiteral(" - ") + day(*to);
  if (from) return QStringLiteral("From ") + day(*from);
  if (to) return QStringLiteral("To ") + day(*to);
  return QStringLiteral("All time");
}

EmployeesStatementTable employeesStatementTable(const QList<EmployeeSheetRow>& rows, const QString& currency) {
  EmployeesStatementTable t;
  t.headers = {QStringLiteral("Employee"), QStringLiteral("Work"),    QStringLiteral("Salary"), QStringLiteral("Earned"),
               QStringLiteral("Paid"),     QStringLiteral("Advance"), QStringLiteral("Balance")};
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
    if (b > 0) t.owedPaisa += b;
    else t.heldPaisa -= b;
  }
  t.paidPaisa = paid;
  if (!rows.isEmpty()) {
    t.totalRow = int(t.rows.size());
    t.rows << QStringList{QStringLiteral("Total"), QString(), QString(), money(earned), money(paid), money(advance), QString()};
  }
  return t;
}

namespace {

BlockPtr staffStatementTitle(const QColor& accent) {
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

BlockPtr staffStatementCards(const QList<StaffCard>& cards, const QString& currency) {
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

QByteArray buildEmployeesStatementPdfBytes(const pdf::ChromeInputs& chromeIn, const QString& currency,
                                           const EmployeeListFilter& filter, const QList<EmployeeSheetRow>& rows,
                                           const QStringList& chips) {
  using namespace pdf;
  const PdfChrome chrome = loadPdfChrome(chromeIn, QStringLiteral("statement_person"));
  const PdfDocConfig& c = chrome.config;
  const PageFormat fmt = paperFormat(c.paperSize);
  const double W = fmt.width - 48;
  const bool period = filter.from || filter.to;
  const EmployeesStatementTable t = employeesStatementTable(rows, currency);
  UrduTableOptions to;
  to.columnWidths = pdfAutoColumnWidths(t.headers, t.rows, {}, 1.25, 8);
  to.zebra = QColor(0xEB, 0xF3, 0xF7);
  if (t.totalRow >= 0) to.boldRows = {t.totalRow};
  const BlockPtr table = pdfUrduTable(c.accent(), t.headers, t.rightAligned, t.rows, W, to);
  UrduTableOptions headOnly = to;
  headOnly.boldRows.clear();
  const BlockPtr repeated = pdfUrduTable(c.accent(), t.headers, t.rightAligned, {}, W, headOnly);

  MultiPage doc;
  doc.format = {fmt.width, fmt.height, 24};
  doc.header = [chrome, repeated](const PageContext& p) {
    BlockPtr head = chrome.headerFor(p);
    if (p.index == 0) return head;
    return column({head, repeated, vspace(6)});
  };
  doc.footer = [chrome](const PageContext& p) { return chrome.footerFor(p); };

  const QColor grey = colors::grey;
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
  if (chrome.signature) doc.content << vspace(26) << aligned(chrome.signature, Qt::AlignRight);
  return renderPdf(doc, QStringLiteral("All Employees"));
}

namespace {
QCoro::Task<QByteArray> buildStaffStatementTask(pdf::ChromeInputs chrome, QString currency, EmployeeListFilter filter,
                                                QList<EmployeeSheetRow> rows, QStringList chips) {
  co_return buildEmployeesStatementPdfBytes(chrome, currency, filter, rows, chips);
}
}  // namespace

QCoro::Task<> shareEmployeesStatementPdf(QPointer<QWidget> screen, QPointer<ProviderContainer> container, bool asPng,
                                         QString currency, EmployeeListFilter filter, QList<EmployeeSheetRow> rows,
                                         QStringList chips) {
  using namespace pdf;
  if (!screen || !container) co_return;
  auto completing = completeChrome(walletChromeInputs(*container));
  const ChromeInputs chrome = co_await completing;
  if (!screen || !container) co_return;
  auto building = buildStaffStatementTask(chrome, currency, filter, rows, chips);
  const QByteArray bytes = co_await building;
  if (!screen) co_return;  // the screen went meanwhile: the document is dropped
  auto presenting = presentPdf(walletPresentContext(screen), bytes, QStringLiteral("qirvane-all-employees-statement.pdf"), asPng);
  co_await presenting;
}

QHash<QString, QList<EmployeeTxn>> employeeRecordsByEmployee(ProviderContainer& container, const QString& businessId) {
  QHash<QString, QList<EmployeeTxn>> out;
  const auto rows = query::queryList<db::EmployeeTxnsTable>(
      container.read(dbProvider).connection(),
      QStringLiteral("SELECT * FROM employee_txns WHERE business_id = ? AND deleted_at IS NULL"), businessId);
  for (const EmployeeTxn& t : rows) out[t.employeeId()].append(t);
  return out;
}

}  // namespace qirvane
