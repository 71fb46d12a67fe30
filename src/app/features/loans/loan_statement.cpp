/*
 * Makes a loan person's statement as a PDF and presents it. One function turns the person's lines
 * into finished text cells and totals for a period, and the page builder lays those out with
 * cards, an info box and the shared header and footer. A coroutine drives it: approval first, then
 * the header and footer data, then the build behind a progress display, then the presentation. The
 * column switches in the document settings shape the table, so headers, rows and total must follow
 * the same switches.
 */
#include "features/loans/loan_statement.h"

#include <algorithm>

#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/nav/app_router.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/loans/loan_ledger.h"
#include "core/pdf/pdf_images.h"
#include "core/pdf/pdf_layout.h"
#include "core/pdf/pdf_present.h"
#include "core/pdf/pdf_text.h"
#include "core/providers/provider_container.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "features/common/account/approval_gate.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/money/loan_kit.h"
#include "features/common/money/loan_reads.h"
#include "features/common/documents/wallet_statement_pdf.h"
#include "features/common/kit/user_write.h"

namespace qirvane {

using namespace pdf;
using db::LoanTxn;

namespace {
QString loanStmtDay(const QDateTime& t) { return t.toLocalTime().toString(QStringLiteral("dd/MM/yyyy")); }
QString loanStmtKindWord(const QString& kind) {
  if (kind == u"opening") return QStringLiteral("Old balance");
  if (kind == u"given") return QStringLiteral("Money given");
  if (kind == u"taken") return QStringLiteral("Money taken");
  if (kind == u"repaid_in") return QStringLiteral("Money received");
  if (kind == u"repaid_out") return QStringLiteral("Money returned");
  if (kind == u"dead") return QStringLiteral("Written off");
  if (kind == u"adjust") return QStringLiteral("Balance corrected");
  return kind;
}
}  // namespace

// The sign is turned into words and the amount is printed without it: -5000 becomes the formatted
// 5000 followed by "to give".
QString loanStatementBalanceText(qint64 balance, const QString& currency) {
  if (balance == 0) return QStringLiteral("Settled");
  return formatPaisaAscii(balance < 0 ? -balance : balance, currency) +
         (balance > 0 ? QStringLiteral(" to get") : QStringLiteral(" to give"));
}

LoanStatementTable loanStatementTable(const QList<LoanTxn>& linesIn, const QString& currency,
                                      const std::optional<QDate>& from, const std::optional<QDate>& to,
                                      const QDateTime& now, const PdfDocConfig& c) {
  LoanStatementTable t;
  QList<LoanTxn> lines = linesIn;
  // The running balance depends on the order. Lines of the same moment are ordered by id, so the
  // same lines give the same rows each time.
  std::stable_sort(lines.begin(), lines.end(), [](const LoanTxn& a, const LoanTxn& b) {
    return a.txDate() != b.txDate() ? a.txDate() < b.txDate() : a.id() < b.id();
  });
  // Balance and late marks come from all the lines, before the period is applied, so a line's late
  // mark does not change with the chosen dates.
  const qint64 balance = loanBalanceOf(loanLinesOf(lines));
  QSet<QString> late;
  for (const auto& d : loanOverdueLines(loanDueLinesOf(lines), now, balance)) late.insert(d.id);
  t.late = int(late.size());
  t.headers << QStringLiteral("Date") << QStringLiteral("What");
  if (c.detailDates) t.headers << QStringLiteral("Due");
  // The first amount column is 2, or 3 when the Due column is there, and the columns from it to
  // the end are right-aligned. With all columns on, those are 3, 4 and 5.
  const int gaveCol = int(t.headers.size());
  t.headers << QStringLiteral("Gave (-)") << QStringLiteral("Received (+)");
  if (c.colBalance) t.headers << QStringLiteral("Balance");
  for (int i = gaveCol; i < t.headers.size(); ++i) t.rightAligned.insert(i);
  qint64 running = 0;
  QList<LoanLine> entering;
  for (const auto& l : lines) {
    const qint64 e = loanEffectOf(l.kind(), l.amountPaisa());
    // Added before the period test, so lines outside the period count too. Effects of +1000 in
    // January and -400 in March, printed from February, give one row with the balance 600.
    // finalBalance is therefore over all lines, while entering gathers only those in the period
    // for the two totals.
    running += e;
    const QDate day = l.txDate().toLocalTime().date();
    // Both bounds are inclusive and compare local calendar days, the same days the Date column
    // prints.
    if ((from && day < *from) || (to && day > *to)) continue;
    entering.append({l.kind(), l.amountPaisa()});
    QStringList what{loanStmtKindWord(l.kind())};
    if (c.colNote) {
      const QString g = l.guarantorName().value_or(QString()).trimmed();
      if (!g.isEmpty()) what << QStringLiteral("Guarantor: ") + pdfSafeText(g);
      const QString n = l.note().value_or(QString()).trimmed();
      if (!n.isEmpty()) what << pdfSafeText(n);
    }
    QStringList row{loanStmtDay(l.txDate()), what.join(QStringLiteral(" - "))};
    if (c.detailDates)
      row << (l.dueDate() ? loanStmtDay(*l.dueDate()) + (late.contains(l.id()) ? QStringLiteral(" (late)") : QString())
                          : QStringLiteral("-"));
    // The sign of the effect picks the column and the amount is printed positive; an effect of
    // zero leaves both cells empty.
    row << (e > 0 ? formatPaisaAscii(e, currency) : QString()) << (e < 0 ? formatPaisaAscii(-e, currency) : QString());
    if (c.colBalance) row << loanStatementBalanceText(running, currency);
    t.rows << row;
  }
  // Counted before the total row goes in, so that row is not an entry.
  t.entries = int(t.rows.size());
  t.finalBalance = running;
  const auto [given, received] = loanPersonTotals(entering);
  t.totalGiven = given;
  t.totalReceived = received;
  // A period without lines gets no total row. Otherwise its cells must match the headers one for
  // one, and its index is the row count before it is added: after three entries it is row 3.
  if (!t.rows.isEmpty()) {
    QStringList total{QStringLiteral("Total"), QString()};
    if (c.detailDates) total << QString();
    total << formatPaisaAscii(given, currency) << formatPaisaAscii(received, currency);
    if (c.colBalance) total << loanStatementBalanceText(running, currency);
    t.totalRow = int(t.rows.size());
    t.rows << total;
  }
  if (!from && !to) t.period = QStringLiteral("All time");
  else if (from && !to) t.period = QStringLiteral("From ") + from->toString(QStringLiteral("dd/MM/yyyy"));
  else if (!from && to) t.period = QStringLiteral("To ") + to->toString(QStringLiteral("dd/MM/yyyy"));
  else
    t.period = from->toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" - ") + to->toString(QStringLiteral("dd/MM/yyyy"));
  return t;
}

namespace {
BlockPtr loanStmtTitle(const QString& text, const QColor& accent) {
  return column({pdf::text(text, 15, true, colors::ink), vspace(4),
                 row({sized(box(empty(), BoxStyle{accent}), 70, 2.6),
                      flexed(sized(box(empty(), BoxStyle{QColor(0xD8, 0xE2, 0xE7)}), std::nullopt, 0.7))},
                     Align::Start),
                 vspace(10)});
}

BlockPtr loanStmtCards(const LoanStatementTable& t, const PdfDocConfig& c, const QString& currency) {
  struct Card {
    QString label;
    qint64 amount;
    QColor color;
  };
  const QColor grey(0x62, 0x70, 0x77);
  QList<Card> cards;
  if (c.stmtShowIn) cards << Card{QStringLiteral("Total given"), t.totalGiven, t.totalGiven ? QColor(0xDC, 0x26, 0x26) : grey};
  if (c.stmtShowOut)
    cards << Card{QStringLiteral("Total received"), t.totalReceived, t.totalReceived ? QColor(0x15, 0x80, 0x3D) : grey};
  if (c.stmtShowClosing) {
    // The label and colour say which way the balance goes, so the amount drops its sign.
    const qint64 b = t.finalBalance;
    cards << Card{b > 0 ? QStringLiteral("Balance - to get") : b < 0 ? QStringLiteral("Balance - to give") : QStringLiteral("Balance - Settled"),
                  b < 0 ? -b : b, b > 0 ? QColor(0x15, 0x80, 0x3D) : b < 0 ? QColor(0xDC, 0x26, 0x26) : grey};
  }
  // With all three cards switched off an empty block stands in, so the caller can add the result
  // without a test.
  if (cards.isEmpty()) return empty();
  QList<BlockPtr> boxes;
  for (int i = 0; i < cards.size(); ++i) {
    if (i > 0) boxes << hspace(8);
    BoxStyle st;
    st.border = QColor(0xD8, 0xE2, 0xE7);
    st.borderWidth = 0.8;
    st.radius = 7;
    st.padding = QMarginsF(9, 7, 9, 7);
    TextStyle label{6.5, false, grey, 0.4};
    boxes << flexed(box(column({std::make_shared<TextBlock>(pdfSafeText(cards[i].label.toUpper()), label), vspace(3),
                                pdf::text(formatPaisaAscii(cards[i].amount, currency), 11, true, cards[i].color)}),
                        st));
  }
  return row(boxes, Align::Start);
}
}  // namespace

QByteArray buildLoanStatementPdfBytes(const ChromeInputs& chromeIn, const QString& currency, const QList<LoanTxn>& lines,
                                      const db::LoanPerson& person, const std::optional<QDate>& from,
                                      const std::optional<QDate>& to, std::optional<PdfDocConfig> configOverride) {
  ChromeOptions co;
  co.configOverride = std::move(configOverride);
  const PdfChrome chrome = loadPdfChrome(chromeIn, QStringLiteral("statement_loan"), co);
  const PdfDocConfig& c = chrome.config;
  const PageFormat fmt = paperFormat(c.paperSize);
  // Takes off two side margins of 24, the value given again in doc.format; the two must change
  // together or the table no longer matches the page.
  const double W = fmt.width - 48;
  const LoanStatementTable t = loanStatementTable(lines, currency, from, to, Clock::current().now().toLocalTime(), c);
  UrduTableOptions to2;
  to2.columnWidths = pdfAutoColumnWidths(t.headers, t.rows, {}, 1.25, 8);
  to2.zebra = QColor(0xEB, 0xF3, 0xF7);
  if (t.totalRow) to2.boldRows.insert(*t.totalRow);
  const BlockPtr table = pdfUrduTable(c.accent(), t.headers, t.rightAligned, t.rows, W, to2);
  // The repeated header reuses the widths worked out from the real rows, so its columns line up
  // with the table below it. The bold row is cleared because this table has no rows.
  UrduTableOptions headOnly = to2;
  headOnly.boldRows.clear();
  const BlockPtr repeated = pdfUrduTable(c.accent(), t.headers, t.rightAligned, {}, W, headOnly);
  MultiPage doc;
  doc.format = {fmt.width, fmt.height, 24};
  doc.header = [chrome, repeated](const PageContext& p) {
    BlockPtr head = chrome.headerFor(p);
    // On the first page the table brings its own header after the cards, so only later pages get
    // the repeated one.
    if (p.index == 0) return head;
    return column({head, repeated, vspace(6)});
  };
  doc.footer = [chrome](const PageContext& p) { return chrome.footerFor(p); };
  QList<QPair<QString, QString>> info;
  const QString phone = person.phone().value_or(QString()).trimmed();
  if (!phone.isEmpty()) info << qMakePair(QStringLiteral("Phone"), pdfSafeText(phone));
  info << qMakePair(QStringLiteral("Period"), t.period);
  info << qMakePair(QStringLiteral("Entries"), QString::number(t.entries));
  if (t.late > 0) info << qMakePair(QStringLiteral("Late"), QString::number(t.late));
  doc.content << loanStmtTitle(pdfSafeText(person.name()), c.accent());
  doc.content << loanStmtCards(t, c, currency);
  doc.content << vspace(10) << buildInfoCard(pdfSafeText(person.name()), QStringLiteral("Statement of"), info, {}, W);
  doc.content << vspace(12) << table;
  if (chrome.signature) doc.content << vspace(26) << aligned(chrome.signature, Qt::AlignRight);
  return renderPdf(doc, QStringLiteral("Loan Statement"));
}

namespace {
// Parameters are taken by value, so they live in the coroutine's own frame. There is no await
// inside, so the document is built in one go.
QCoro::Task<QByteArray> loanStmtBuild(ChromeInputs chrome, QString currency, QList<LoanTxn> lines, db::LoanPerson person,
                                      std::optional<QDate> from, std::optional<QDate> to) {
  co_return buildLoanStatementPdfBytes(chrome, currency, lines, person, from, to);
}
}  // namespace

// The screen can be closed during an await, so the pointers are tested again before they are used.
// The container is not needed once the chrome inputs are read, so later tests look at the screen
// alone. A refused approval ends the call with no message from here.
QCoro::Task<> shareLoanStatement(QPointer<QWidget> screen, QPointer<ProviderContainer> container, db::LoanPerson person,
                                 QList<LoanTxn> lines, std::optional<QDate> from, std::optional<QDate> to, bool asImages) {
  if (!screen || !container) co_return;
  const Strings& s = currentStrings();
  auto gate = docGenApprovalOk(screen, *container, QStringLiteral("statement_loan"),
                               QStringLiteral("Statement - ") + person.name(), person.id());
  const bool ok = co_await gate;
  if (!ok || !screen || !container) co_return;
  try {
    const QString currency = loanCurrency(*container);
    auto completing = completeChrome(walletChromeInputs(*container));
    const ChromeInputs chrome = co_await completing;
    if (!screen) co_return;
    std::function<QCoro::Task<QByteArray>()> build = [chrome, currency, lines, person, from, to] {
      return loanStmtBuild(chrome, currency, lines, person, from, to);
    };
    auto building = runWithProgress<QByteArray>(screen, build, s[Txt::statement]);
    const QByteArray bytes = co_await building;
    if (!screen) co_return;
    auto presenting = presentPdf(walletPresentContext(screen), bytes, QStringLiteral("qirvane-loan-statement.pdf"), asImages);
    co_await presenting;
  } catch (const std::exception& e) {
    // A failure is reported only while there is still a screen to show it on.
    if (screen) showRefusalOrFailure(screen, e, QStringLiteral("loan statement"));
  }
}

}  // namespace qirvane
