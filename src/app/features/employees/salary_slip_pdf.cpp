/*
 * Turns one employee's records over a period into a one-page PDF on a receipt roll and hands it to
 * the presenter. The door bound at registration reads the currency and the attendance tally, then
 * starts the work through the progress runner. That work waits for the page chrome, sums the
 * records, lays the lines out twice to find the page length, and presents the bytes under a name
 * made from the employee and the period's first day. Screen and container are held as weak
 * pointers and tested again after a wait, since either can be gone by then.
 */
#include "features/employees/salary_slip_pdf.h"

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
#include "features/common/kit/user_write.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"

namespace qirvane {

using db::Employee;
using db::EmployeeTxn;

// One pass does two jobs: `lines` gathers every record for the balance, while the other sums take
// the records whose day lies in the period. A period without records therefore gives zero sums
// beside a balance that still counts the earlier and later ones.
SalarySlipSums salarySlipSums(const QList<EmployeeTxn>& records, const QDate& from, const QDate& to) {
  SalarySlipSums s;
  QList<EmployeeLine> lines;
  lines.reserve(records.size());
  for (const EmployeeTxn& t : records) {
    lines.append({t.kind(), t.amountPaisa()});
    const QString& k = t.kind();
    // A salary or bonus written for a period belongs to that period, not to the day it
    // fell due (a month's salary is due in the next month): the slip of a period shows
    // that period's salary beside its attendance. Each period counts on the slip that
    // holds its first day.
    const bool forPeriod = (k == u"salary_due" || k == u"bonus_due") && t.periodStart();
    // The time is turned to local time before its date is taken, so the period's ends are local
    // days. Example: a salary_due with a period start of 1 February and a due day of 1 March gets
    // 1 February here, so the February slip adds it and the March slip skips it.
    const QDate day = (forPeriod ? *t.periodStart() : t.txDate()).toLocalTime().date();
    // This skip must stay below the append to `lines`: moved above it, the balance would shrink to
    // the period's own records.
    if (day < from || day > to) continue;
    // Amounts are added as stored, without a sign. A kind not named in this chain adds to no sum
    // here but has still gone into `lines`.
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
  // "Ali Khan (2)" becomes "ali-khan-2-" here and loses the last dash below. A name wholly in Urdu
  // script becomes a single "-", then nothing, and so takes the fallback word.
  QString slug = name.toLower().replace(others, QStringLiteral("-"));
  while (slug.startsWith(QLatin1Char('-'))) slug.remove(0, 1);
  while (slug.endsWith(QLatin1Char('-'))) slug.chop(1);
  return slug.isEmpty() ? QStringLiteral("employee") : slug;
}

// "Ali Khan" with a period from 5 March 2025 gives "salary-ali-khan-2025-03.pdf"; two periods that
// begin in the same month share a name. The slug holds no percent sign, so the chained arg calls
// cannot take part of it for a place marker.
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

// Pure layout: everything printed comes from the arguments, and blocks are gathered in `b` in the
// order they appear on the paper.
QByteArray buildSalarySlipPdfBytes(const pdf::ChromeInputs& chrome, const QString& currency,
                                   const std::optional<AttendanceTally>& attendance, const Employee& employee,
                                   const QDate& from, const QList<EmployeeTxn>& records, const QDate& to) {
  using namespace pdf;
  // Points in a millimetre: an 80 mm roll is about 226.8 points wide, a 58 mm one about 164.4.
  constexpr double kMm = 72.0 / 25.4;
  const QString doc = QStringLiteral("statement_person");
  // A missing business gives empty settings text. Any paper size other than 58mm is printed on the
  // 80 mm roll.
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
  // The rate is the one on the employee passed in, not one worked out from the records, so a slip
  // for an old period shows that same rate.
  b << vspace(6)
    << receiptLine(QStringLiteral("Salary rate"),
                   money(employee.salaryPaisa()) + QStringLiteral(" / ") + salarySlipKindWord(employee.salaryKind()));
  // No tally leaves the whole block out. With one, "Present" is printed even at 0, while the other
  // counts appear when above 0.
  if (attendance) {
    b << receiptRule() << receiptLine(QStringLiteral("Present"), QString::number(attendance->present));
    const std::pair<const char*, int> counts[] = {{"Half days", attendance->half}, {"Absent", attendance->absent},
                                                  {"Leave", attendance->leave},    {"Holiday", attendance->holiday},
                                                  {"Weekly off", attendance->off}};
    for (const auto& c : counts)
      if (c.second > 0) b << receiptLine(QString::fromLatin1(c.first), QString::number(c.second));
    // Minutes are divided as a double to keep the part hour: 500 minutes print as 8.3.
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
  // Above 0 the shop owes him, so it is red; below 0 he holds an advance, so it is green; a
  // settled account is grey.
  const QColor balanceColour = sums.balance == 0 ? colors::grey : sums.balance < 0 ? colors::green : colors::red;
  // The words carry the side of the balance, so the amount is printed without its minus: -50000
  // paisa prints as 50000 paisa under "advance with him". Zero takes the "to pay him" words.
  b << receiptLine(sums.balance < 0 ? QStringLiteral("Balance (advance with him)") : QStringLiteral("Balance (to pay him)"),
                   money(sums.balance < 0 ? -sums.balance : sums.balance), true, balanceColour);
  if (ch.signature) b << vspace(10) << aligned(ch.signature, Qt::AlignRight);
  b << vspace(10) << ch.footer;

  // Laid out once on a long roll, measured, then cut to the content.
  SinglePage page{PageFormat{width, 2400, margin}, column(b)};
  const QByteArray trial = renderSinglePage(page, QStringLiteral("Salary slip"));
  // The lowest point of the trial's content sets the final height. On the 80 mm roll the margin is
  // about 17 points, so content ending at 500 gives a page of about 519. If nothing can be
  // measured, 700 stands in for the bottom.
  const double bottom = pdfMeasureContentBottomPt(trial).value_or(700);
  page.format.height = bottom + margin + 2;
  return renderSinglePage(page, QStringLiteral("Salary slip"));
}

namespace {
// Takes its arguments by value so the coroutine frame owns them. It has no wait inside, so the
// build runs in one go on the calling thread.
QCoro::Task<QByteArray> buildSlipTask(pdf::ChromeInputs chrome, QString currency, std::optional<AttendanceTally> attendance,
                                      Employee employee, QDate from, QList<EmployeeTxn> records, QDate to) {
  co_return buildSalarySlipPdfBytes(chrome, currency, attendance, employee, from, records, to);
}
}  // namespace

QCoro::Task<> shareSalarySlipPdf(QPointer<QWidget> screen, QPointer<ProviderContainer> container, QString currency,
                                 std::optional<AttendanceTally> attendance, Employee employee, QDate from,
                                 QList<EmployeeTxn> records, QDate to, bool asPng) {
  using namespace pdf;
  // By-value parameters live in the coroutine's frame across the waits; the two weak pointers may
  // turn null during any of them, hence the repeated tests.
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
    // This reference is used only before the wait below; after it the container may be gone.
    ProviderContainer& c = *owner;
    const QString currency = walletCurrencyOf(c.read(dbProvider), c.read(activeBusinessIdProvider).value());
    // The tally covers the same `from` and `to` as the sums, so attendance and pay on the slip
    // speak of one period.
    const AttendanceTally tally = c.read(employeeRepoProvider).tallyFor(employee.id(), from, to);
    // The summary only for a period that has attendance: an attendance-based employee
    // with no marks in it gets no block of zeros.
    const bool marked = tally.present + tally.half + tally.absent + tally.leave + tally.off + tally.holiday > 0 ||
                        tally.workedMinutes > 0;
    std::optional<AttendanceTally> attendance;
    if (marked) attendance = tally;
    // Captures copies, and the call copies them again into the new task's own frame, so that task
    // does not lean on this closure.
    std::function<QCoro::Task<>()> work = [screen, owner, currency, attendance, employee, from, records, to, asPng] {
      return shareSalarySlipPdf(screen, owner, currency, attendance, employee, from, records, to, asPng);
    };
    auto run = runWithProgressVoid(screen, work, keyedText(*c.read(stringsProvider), "empSlip", "Salary slip"));
    // Awaited inside the try so that an exception carried by the task is rethrown here and reaches
    // the catch.
    co_await run;
  } catch (const std::exception& e) {
    if (screen) showRefusalOrFailure(screen, e, QStringLiteral("salary slip"));
  }
}
}  // namespace

// Fills the `slip` entry of the shared doors, replacing what was set there before. The closure
// holds the container weakly, so a call made after the container has gone ends at the first test
// of the task.
void registerSalarySlip(ProviderContainer& container) {
  QPointer<ProviderContainer> owner(&container);
  container.read(employeeDoorsProvider).slip = [owner](QPointer<QWidget> screen, Employee employee, QDate from, QDate to,
                                                      QList<EmployeeTxn> records, bool asPng) {
    return slipDoorTask(owner, screen, std::move(employee), from, to, std::move(records), asPng);
  };
}

}  // namespace qirvane
