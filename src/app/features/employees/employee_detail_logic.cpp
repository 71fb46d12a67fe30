/*
 * Turns an employee's stored row and pay records into the words, figures and row lists of his
 * page, without touching a widget. The money side runs in two steps: employeeFigures adds the
 * records up, and the balance words and math rows are made from that result. The other functions
 * read the employee row, the caller's rights or the tab state and return plain values, so nothing
 * is kept between calls. Amounts are whole paisa, and a balance below zero means he holds the
 * shop's money.
 */
#include "features/employees/employee_detail_logic.h"
#include "core/l10n/count_text.h"

#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/repos/investor_repo.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/money/balance_hero_card.h"
#include "features/common/money/correction_sheet.h"
#include "features/employees/employees_screen.h"

namespace qirvane {

namespace {
// A missing value and one of blanks alone both come out empty, so callers need a single isEmpty
// test to drop a row.
QString trimmed(const std::optional<QString>& v) { return v.value_or(QString()).trimmed(); }
}  // namespace

EmployeeFigures employeeFigures(const QList<db::EmployeeTxn>& records) {
  QList<EmployeeLine> lines;
  lines.reserve(records.size());
  // employeeTotals takes bare kind and amount pairs, so each record is first cut down to those
  // two.
  for (const db::EmployeeTxn& t : records) lines.append({t.kind(), t.amountPaisa()});
  EmployeeFigures f;
  f.totals = employeeTotals(lines);
  // With dues 30000, fines 2000, paid 20000, advance 5000 and received 1000, he earned 28000 and
  // got 24000. The opening adjustment is in neither figure; employeeMathRows shows it as a row of
  // its own.
  f.earnedPaisa = f.totals.duePaisa - f.totals.finePaisa;
  f.gotPaisa = f.totals.paidPaisa + f.totals.advancePaisa - f.totals.receivedPaisa;
  return f;
}

QString employeeBalanceTitle(const Strings& s, qint64 b) {
  if (b == 0) return keyedText(s, "empSettled", "Settled");
  return b < 0 ? keyedText(s, "empHeOwesLong", "He is carrying our money") : keyedText(s, "empWeOweLong", "We have to pay him");
}

QString employeeBalanceWord(const Strings& s, qint64 b) {
  if (b == 0) return {};
  return b < 0 ? keyedText(s, "empHeOwes", "Advance") : keyedText(s, "empWeOwe", "To pay");
}

QList<EmployeeMathRow> employeeMathRows(const Strings& s, const EmployeeFigures& f, const QString& currency) {
  // The sign is worked out from the value and the money text gets the size alone, so a negative
  // figure does not show two signs.
  const auto amount = [&](const QString& sign, qint64 v) { return heroResolvedSign(sign, v) + formatPaisa(v < 0 ? -v : v, currency); };
  const auto extra = [&](const char* key) { return textOr(s.extraTexts(), QString::fromLatin1(key), QString()); };
  QList<EmployeeMathRow> rows{
      {QStringLiteral("outlined/request_quote"), keyedText(s, "empHeEarned", "He earned"), amount(QStringLiteral("+"), f.earnedPaisa),
       extra("empMathEarned"), money().positive},
      {QStringLiteral("outlined/wallet"), keyedText(s, "empHeGot", "He got"), amount(QStringLiteral("-"), f.gotPaisa),
       extra("empMathGot"), money().negative}};
  // A correction has no fixed direction, so its sign is taken from the value here: -500 gives a
  // minus before 500. At zero the row is left out and the list has two rows.
  const qint64 fix = f.totals.openingAdjustPaisa;
  if (fix != 0)
    rows.append({QStringLiteral("round/tune"), keyedText(s, "balFixCorrection", "Correction"),
                 (fix < 0 ? QStringLiteral("-") : QStringLiteral("+")) + QStringLiteral("  ") + formatPaisa(fix < 0 ? -fix : fix, currency),
                 extra("empMathFix"), correctionInk()});
  return rows;
}

QString employeeTxnSubLine(const Strings& s, const db::EmployeeTxn& t) {
  QStringList parts{formatDate(t.txDate())};
  if (const QString note = trimmed(t.note()); !note.isEmpty()) parts << note;
  if (t.auto_()) parts << keyedText(s, "empAutoLine", "Written by the app");
  if (t.expenseId()) parts << textOr(s.extraTexts(), QStringLiteral("empIsKharcha"), QStringLiteral("Kharcha"));
  return parts.join(QStringLiteral(" \u00B7 "));
}

// Unlike employeeTxnSubLine, this leaves out the marks for lines written by the app and for linked
// expenses.
QString employeeTxnDayNote(const db::EmployeeTxn& t) {
  QString out = formatDate(t.txDate());
  if (const QString note = trimmed(t.note()); !note.isEmpty()) out += QStringLiteral(" \u00B7 ") + note;
  return out;
}

QString weekdayWord(const Strings& s, qint64 weekday) {
  static const char* const keys[] = {"empSun", "empMon", "empTue", "empWed", "empThu", "empFri", "empSat"};
  static const char* const names[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  // The remainder keeps the sign of the number in C++, so -1 % 7 is -1; adding 7 and taking the
  // remainder again gives 6, Saturday. A plain 12 gives 5, Friday. The index thus stays inside
  // both arrays for any stored value.
  const int i = int(((weekday % 7) + 7) % 7);
  return keyedText(s, keys[i], names[i]);
}

// The stored pay day is a day of the month for a monthly salary and a weekday for a weekly one.
// Other kinds, and these two without a pay day, fall through to the general "Every {k}".
QString employeePayDayWord(const Strings& s, const db::Employee& e) {
  const SalaryKind kind = salaryKindOf(e.salaryKind());
  if (kind == SalaryKind::monthly && e.payDay())
    return fill(keyedText(s, "empPayDayMonthly", "Every month on day {d}"), {{QStringLiteral("{d}"), QString::number(*e.payDay())}});
  if (kind == SalaryKind::weekly && e.payDay())
    return fill(keyedText(s, "empPayDayWeekly", "Every {w}"), {{QStringLiteral("{w}"), weekdayWord(s, *e.payDay())}});
  return fill(keyedText(s, "empPayDayEvery", "Every {k}"), {{QStringLiteral("{k}"), employeeSalaryKindWord(s, e.salaryKind())}});
}

// The order of the appends is the order of the cards on the page. Salary terms need moneyVisible
// and contact data needs contactVisible; dates, extra fields and the note are listed for whoever
// may open the page.
EmployeeDetails employeeDetails(const Strings& s, const db::Employee& e, const QString& currency, bool moneyVisible,
                                bool contactVisible) {
  using Row = EmployeeDetailRow;
  EmployeeDetails out;
  auto& rows = out.rows;
  if (moneyVisible) {
    rows.append({QStringLiteral("salary"), keyedText(s, "empSalary", "Salary"), employeeSalaryLine(s, e, currency),
                 QStringLiteral("outlined/payments")});
    if (e.autoAdd())
      rows.append({QStringLiteral("autoAdd"), keyedText(s, "empAutoAdd", "Write salary by itself"), employeePayDayWord(s, e),
                   QStringLiteral("outlined/event_repeat")});
    // The number of free leaves is named just when absent days are cut; otherwise the card says
    // that nothing is cut.
    if (e.attendanceBased())
      rows.append({QStringLiteral("attendance"), keyedText(s, "empAttBased", "Salary from attendance"),
                   e.absentDeduct() ? countKeyed(s, e.freeLeaves(), "empLeavesAllowed", "{n} leave free, then cut", "{n} leaves free, then cut")
                                    : keyedText(s, "empNoCut", "No cut for absent days"),
                   QStringLiteral("outlined/event_available")});
  }
  if (contactVisible) {
    // Blank contact fields give no card. The Tap value only marks what a tap means; the screen
    // attaches the actual call or chat.
    if (const QString v = trimmed(e.phone()); !v.isEmpty())
      rows.append({QStringLiteral("phone"), QStringLiteral("Phone"), v, QStringLiteral("round/phone"), 2, Row::Tap::dial});
    if (const QString v = trimmed(e.whatsapp()); !v.isEmpty())
      rows.append({QStringLiteral("whatsapp"), s[Txt::whatsappNumber], v, QStringLiteral("round/chat"), 2, Row::Tap::whatsapp});
    if (const QString v = trimmed(e.cnic()); !v.isEmpty())
      rows.append({QStringLiteral("cnic"), keyedText(s, "empCnic", "CNIC"), v, QStringLiteral("outlined/badge")});
    if (const QString v = trimmed(e.address()); !v.isEmpty())
      rows.append({QStringLiteral("address"), keyedText(s, "empAddress", "Address"), v, QStringLiteral("outlined/home"), 4});
  }
  if (e.joiningDate())
    rows.append({QStringLiteral("joined"), keyedText(s, "empJoined", "Joined on"), formatDate(*e.joiningDate()),
                 QStringLiteral("outlined/work_history")});
  // Someone who left without a stored date gets the word "Left" as the value too, so the card is
  // not blank.
  if (e.status() == u"left") {
    const QString word = keyedText(s, "empLeft", "Left");
    rows.append({QStringLiteral("left"), word, e.leftAt() ? formatDate(*e.leftAt()) : word, QStringLiteral("outlined/logout")});
  }
  // Photo fields go to a list of their own because the page draws them as tiles under the cards.
  // They are kept even with an empty value, which the tile shows as a placeholder.
  for (const InvestorField& f : decodeInvestorFields(e.extraJson())) {
    if (f.type == u"photo") out.photos.append({f.label, f.value});
    else rows.append({QStringLiteral("field"), f.label, f.value, QStringLiteral("outlined/label")});
  }
  rows.append({QStringLiteral("added"), s[Txt::addedOn], formatDate(e.createdAt()), QStringLiteral("outlined/today")});
  if (const QString v = trimmed(e.note()); !v.isEmpty()) rows.append({QStringLiteral("note"), QStringLiteral("Note"), v, QStringLiteral("outlined/note_alt"), 6});
  return out;
}

// The slip needs both the money and the papers right. Removing sits inside manage, so the remove
// right alone adds no row.
QList<EmployeeMenuRow> employeeMenuRows(const EmployeeMenuRights& r, const db::Employee& e) {
  QList<EmployeeMenuRow> rows;
  if (r.money && r.papers) rows << EmployeeMenuRow::slip;
  if (r.pay) rows << EmployeeMenuRow::correct;
  if (r.manage) {
    rows << EmployeeMenuRow::edit;
    // One of the two is offered, by the present status: bringing back for someone who left,
    // leaving for the rest.
    rows << (e.status() == u"left" ? EmployeeMenuRow::back : EmployeeMenuRow::left);
    if (r.remove) rows << EmployeeMenuRow::remove;
  }
  return rows;
}

int employeeTabAfter(int selected, int n, bool hasAttendance) {
  // Without attendance, a step to 1 goes on in the direction of travel: from 0 it lands on 2, from
  // 2 on 0.
  if (n == 1 && !hasAttendance) n = selected == 0 ? 2 : 0;
  // Steps past either end, such as -1 or 3, keep the selected tab, so the caller can pass its tab
  // plus or minus one unchecked.
  if (n == selected || n < 0 || n > 2) return selected;
  return n;
}

QString employeeLeaveMessage(const Strings& s, bool removeLogin, bool hasMember) {
  QString m = keyedText(s, "empLeftBody",
                        "He goes out of attendance and no new salary is written for him. His khata stays exactly as it is.");
  // removeLogin wins over hasMember. With neither set, the message ends after the first paragraph,
  // since there is no login to speak of.
  if (removeLogin)
    m += QStringLiteral("\n\n") + textOr(s.extraTexts(), QStringLiteral("empLeftBodyLogin"),
                                         QStringLiteral("\U0001F511 His login is REMOVED \u2014 he can no longer sign in."));
  else if (hasMember)
    m += QStringLiteral("\n\n") + keyedText(s, "empLeftBodyNoPerm", "His login is NOT removed \u2014 only the shop owner can do that.");
  return m;
}

}  // namespace qirvane
