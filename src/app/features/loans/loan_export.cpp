/*
 * Turns the loans board's rows into a one-table document and takes it through approval, building
 * and presenting. The table function is plain computation on the rows it is given, while the two
 * coroutines own the screen side: the sheet starts an export through spawn(), and the export asks
 * the gate, completes the chrome, builds the bytes under a progress dialog and presents them.
 * Screen and container are held as QPointers across the waits, because either may be destroyed
 * while a question or a build is open.
 */
#include "features/loans/loan_export.h"

#include "core/prefs/user_prefs.h"
#include "core/nav/app_router.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/pdf/pdf_images.h"
#include "core/pdf/pdf_present.h"
#include "core/pdf/pdf_text.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/provider_container.h"
#include "core/repos/repo_base.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/account/approval_gate.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/money/loan_kit.h"
#include "features/common/documents/wallet_statement_pdf.h"
#include "features/common/kit/user_write.h"

namespace qirvane {

using db::LoanPerson;

// Works out the figures from the raw lines against a single clock reading, so that all people are
// measured at the same moment, then hands over to the row version.
pdf::KhataBoardTable loanBoardExportTable(const QList<LoanPerson>& people, const LoanTxnMap& lines,
                                          const QString& currency, bool deadView) {
  return loanBoardExportTable(loanBoardRowsOf(people, loanBoardFiguresOf(lines, Clock::current().now())), currency,
                              deadView);
}

pdf::KhataBoardTable loanBoardExportTable(const QList<LoanBoardRow>& rows, const QString& currency, bool deadView) {
  pdf::KhataBoardTable t;
  // Drops the sign: the words "to get" and "to give", or the row's label, carry the direction
  // instead.
  const auto money = [&](qint64 v) { return formatPaisaAscii(v < 0 ? -v : v, currency); };
  const auto balanceCell = [&](qint64 b) {
    if (b == 0) return QStringLiteral("Settled");
    return money(b) + (b > 0 ? QStringLiteral(" to get") : QStringLiteral(" to give"));
  };
  // Both sums are kept positive. Balances of 500, -200 and 0 give toGet 500 and toGive 200, so the
  // last row reads 300 "to get"; the zero takes the else branch, adds nothing and shows as
  // "Settled".
  qint64 toGet = 0, toGive = 0, dead = 0;
  for (const auto& [p, figures] : rows) {
    QString value;
    if (deadView) {
      const qint64 d = figures.deadTotal;
      dead += d;
      value = money(d);
    } else {
      const qint64 b = figures.balance;
      if (b > 0) toGet += b;
      else toGive -= b;
      value = balanceCell(b);
    }
    t.rows << QStringList{pdf::pdfSafeText(p.name()), pdf::pdfSafeText(p.phone().value_or(QString()).trimmed()), value};
  }
  const auto bold = [&](const QString& label, const QString& value) {
    // The size before the append is the index the new row is about to get, so this line must come
    // first. With three people the total rows are 3, 4 and 5, or just 3 in the dead view.
    t.boldRows.insert(int(t.rows.size()));
    t.rows << QStringList{label, QString(), value};
  };
  if (deadView) {
    bold(QStringLiteral("Dead loans"), money(dead));
  } else {
    bold(QStringLiteral("I will get"), money(toGet));
    bold(QStringLiteral("I will give"), money(toGive));
    bold(QStringLiteral("Balance"), balanceCell(toGet - toGive));
  }
  const int n = int(rows.size());
  t.subtitle = QString::number(n) + (n == 1 ? QStringLiteral(" person") : QStringLiteral(" people")) +
               (deadView ? QStringLiteral(" \u00B7 Dead loans") : QString());
  KbExportColumn name{QStringLiteral("name"), QStringLiteral("Name"), 170, false, true};
  KbExportColumn phone{QStringLiteral("phone"), QStringLiteral("Phone"), 100, false, false};
  // The column's key stays "balance" in both views; only its heading changes.
  KbExportColumn value{QStringLiteral("balance"), deadView ? QStringLiteral("Dead") : QStringLiteral("Balance"), 130, true,
                       false};
  t.columns = {name, phone, value};
  t.title = QStringLiteral("Loans");
  return t;
}

namespace {
// Takes both arguments by value, so the coroutine's own frame holds them for as long as the build
// runs.
QCoro::Task<QByteArray> loanBuildTask(pdf::ChromeInputs chrome, pdf::KhataBoardTable table) {
  co_return pdf::khataBoardPdfBytes(chrome, table);
}
}  // namespace

// A refusal at the gate, or a screen or container that has gone by then, ends the export silently.
// An exception thrown while building or presenting is shown on the screen, if that still exists.
QCoro::Task<> runLoanExport(QPointer<QWidget> screen, QPointer<ProviderContainer> container, bool asImages,
                            QList<LoanBoardRow> rows, QString currency, bool deadView) {
  if (!screen || !container) co_return;
  const Strings& s = currentStrings();
  const QString title = loanText(s, "loanExportList", "Export this list");
  const QString target = docTargetIdFor(QStringLiteral("loan-board:") + loanBusinessId(*container).value_or(QString()));
  auto gate = docGenApprovalOk(screen, *container, QStringLiteral("statement_loan"), title, target);
  const bool ok = co_await gate;
  if (!ok || !screen || !container) co_return;
  try {
    const pdf::KhataBoardTable table = loanBoardExportTable(rows, currency, deadView);
    // The container was checked after the gate and nothing has been awaited since, so it can be
    // read here. It is not used after the next wait, which is why later checks test the screen
    // alone.
    auto completing = pdf::completeChrome(walletChromeInputs(*container));
    const pdf::ChromeInputs chrome = co_await completing;
    if (!screen) co_return;
    std::function<QCoro::Task<QByteArray>()> build = [chrome, table] { return loanBuildTask(chrome, table); };
    auto building = runWithProgress<QByteArray>(screen, build, title);
    const QByteArray bytes = co_await building;
    if (!screen) co_return;
    auto presenting = pdf::presentPdf(walletPresentContext(screen), bytes, kLoanExportFileName, asImages);
    co_await presenting;
  } catch (const std::exception& e) {
    if (screen) showRefusalOrFailure(screen, e, QStringLiteral("loan export"));
  }
}

QCoro::Task<> showLoanExportSheet(QWidget* screen, ProviderContainer& container, QList<LoanBoardRow> rows,
                                  QString currency, bool deadView) {
  const Strings& s = currentStrings();
  QPointer<QWidget> self(screen);
  QPointer<ProviderContainer> c(&container);
  const int n = int(rows.size());
  // Copies the rows, currency and view into the closure, since the export may run on after the
  // sheet's own coroutine has ended.
  const auto run = [self, c, rows, currency, deadView](bool images) {
    spawn(runLoanExport(self, c, images, rows, currency, deadView), self.data(), QStringLiteral("loan export"));
  };
  SheetAction row;
  row.icon = QStringLiteral("outlined/description");
  // Stored on the action as well as called once below, so the texts can be set again from another
  // Strings. It captures only the count, and picks the singular text for exactly one person.
  row.reword = [n](SheetAction& a, const Strings& w) {
    a.label = loanText(w, "loanExportList", "Export this list");
    a.subtitle = n == 1 ? loanText(w, "loanCountOne", "1 person")
                        : fill(loanText(w, "loanCount", "{n} people"), {{QStringLiteral("{n}"), QString::number(n)}});
  };
  row.reword(row, s);
  row.onSelect = [run] { run(false); };
  row.key = QStringLiteral("loanExportRow");
  row.trailing << SheetTrailing{QStringLiteral("outlined/picture_as_pdf"), [run] { run(false); }, s[Txt::sendAsPdf]};
  // The image button is added only where page images can be made; the row itself and the first
  // button both send a PDF.
  if (pdf::docPngSupported())
    row.trailing << SheetTrailing{QStringLiteral("outlined/photo_library"), [run] { run(true); }, s[Txt::sendAsImage]};
  auto shown = showActionSheet(screen, {row});
  co_await shown;
}

}  // namespace qirvane
