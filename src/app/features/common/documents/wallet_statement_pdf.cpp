/*
 * Builds and shares the statement of one money account, and a combined one for several accounts.
 * Sharing asks for approval, gathers an input holding the rows, names and viewer's rights,
 * completes the page chrome, builds the bytes under a progress display, presents them, and then
 * writes a history line and requests a sync. The input is collected before the build so that the
 * table and layout steps need neither the container nor a database handle. A filter that narrows
 * beyond dates changes the meaning of the figures: the opening balance is dropped and the closing
 * becomes the net of the shown entries. Rights to see balances, personal expenses and unassigned
 * entries are settled while gathering and applied when the cells are made.
 */
#include "features/common/documents/wallet_statement_pdf.h"

#include <QRegularExpression>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/pdf/pdf_images.h"
#include "core/pdf/pdf_layout.h"
#include "core/pdf/pdf_text.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/money_providers.h"
#include "core/repos/wallet_repo.h"
#include "core/repos/repo_base.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/util/payload.h"
#include "core/l10n/language_notifier.h"
#include "core/sync/request_sync.h"
#include "features/common/account/approval_gate.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/documents/doc_ready_dialog.h"
#include "features/common/money/wallet_providers.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"
#include "features/common/kit/user_write.h"

namespace qirvane {

// The document kit's names this file uses (a using-directive would reach the files
// compiled after it in one batch).
using pdf::Align;
using pdf::BlockPtr;
using pdf::BoxStyle;
using pdf::ChromeInputs;
using pdf::ChromeOptions;
using pdf::DocChoice;
using pdf::MainAlign;
using pdf::MultiPage;
using pdf::PageContext;
using pdf::PageFormat;
using pdf::PdfBusinessInfo;
using pdf::PdfChrome;
using pdf::PdfDocConfig;
using pdf::PresentContext;
using pdf::TextBlock;
using pdf::TextStyle;
using pdf::UrduTableOptions;
using pdf::UrduTextOptions;
using pdf::WrapBlock;
using pdf::column;
using pdf::empty;
using pdf::hspace;
using pdf::paperFormat;
using pdf::pdfAutoColumnWidths;
using pdf::pdfSafeText;
using pdf::vspace;
using pdf::buildInfoCard;
using pdf::row;
namespace colors = pdf::colors;
using db::Wallet;
using db::WalletTransaction;

// A source without a label is printed as its raw stored text, so a new source still shows up on
// paper until it gets an entry here.
QString walletSrcLabelEn(const QString& source) {
  static const QHash<QString, QString> labels{
      {QStringLiteral("manual"), QStringLiteral("By hand")},
      {QStringLiteral("adjust"), QStringLiteral("Balance set")},
      {QStringLiteral("transfer"), QStringLiteral("Transfer")},
      {QStringLiteral("expense"), QStringLiteral("Expense")},
      {QStringLiteral("drawing"), QStringLiteral("Drawing")},
      {QStringLiteral("capital"), QStringLiteral("Investor money")},
      {QStringLiteral("entry"), QStringLiteral("Khata entry")},
      {QStringLiteral("supplier_payment"), QStringLiteral("Supplier payment")},
      {QStringLiteral("counter_sale"), QStringLiteral("Counter sale")},
      {QStringLiteral("investor"), QStringLiteral("Investor")},
      {QStringLiteral("employee"), QStringLiteral("Employee")},
      {QStringLiteral("loan"), QStringLiteral("Loan")},
  };
  return labels.value(source, source);
}

// The provider's name wins over the kind's general word. A bank account with no provider and last
// digits 4321 reads "Bank account **4321"; a kind not listed reads "Account".
QString walletAccountSubEn(const Wallet& w) {
  QString line = w.providerName().value_or(QString()).trimmed();
  if (line.isEmpty()) {
    if (w.kind() == u"cash") line = QStringLiteral("Cash");
    else if (w.kind() == u"bank") line = QStringLiteral("Bank account");
    else if (w.kind() == u"mobile_wallet") line = QStringLiteral("Digital wallet");
    else line = QStringLiteral("Account");
  }
  const QString last4 = w.accountNoLast4().value_or(QString()).trimmed();
  if (!last4.isEmpty()) line += QStringLiteral(" **") + last4;
  return line;
}

// The personal test comes first so that neither the note nor the source of such an expense is
// shown. With `hideIdentity` the note, which may name someone, is dropped and the source label
// stands alone; otherwise "Shop rent" from an expense reads "Shop rent - Expense".
QString stmtNoteCell(const QString& note, const QString& source, bool hideIdentity, bool isPersonal) {
  if (isPersonal) return QStringLiteral("Personal expense");
  const QString n = note.trimmed();
  if (!hideIdentity && !n.isEmpty()) return n + QStringLiteral(" - ") + walletSrcLabelEn(source);
  return walletSrcLabelEn(source);
}

// A display name without Latin letters or digits is reduced to a dash or nothing, and the wallet's
// kind takes its place: a cash wallet then gives "qirvane-cash-statement.pdf".
QString walletStatementFileName(const Wallet& w, const QString& displayName) {
  static const QRegularExpression others(QStringLiteral("[^A-Za-z0-9]+"));
  static const QRegularExpression dashes(QStringLiteral("-+"));
  QString part = displayName;
  part.replace(others, QStringLiteral("-"));
  part.replace(dashes, QStringLiteral("-"));
  part = part.toLower();
  if (QString(part).remove(QLatin1Char('-')).isEmpty()) part = w.kind();
  return QStringLiteral("qirvane-") + part + QStringLiteral("-statement.pdf");
}

// The dates are left out on purpose of the test: a period still holds every entry between its
// ends, so opening plus entries is a true balance. The other filters leave gaps, and a balance
// over them would be false. An amount limit counts as soon as it is set, even at 0.
bool walletStatementNarrowed(const WalletTxFilter& f) {
  return f.direction || f.source || f.minPaisa || f.maxPaisa || f.createdBy || !f.query.trimmed().isEmpty();
}

namespace {
// The formatter's Unicode minus sign is swapped for a plain hyphen, so negative amounts in cells
// and cards use an ASCII character.
QString statementMoney(qint64 paisa, const QString& currency) {
  return formatPaisa(paisa, currency).replace(QChar(0x2212), QLatin1Char('-'));
}
// The conversion to local time decides the printed day: 20:00 UTC is already the next day at
// UTC+5.
QString day(const QDateTime& t) { return t.toLocalTime().toString(QStringLiteral("dd/MM/yyyy")); }
}  // namespace

namespace {
// An open start reads "Start" and an open end takes the day of `now`; with both open there is no
// range to print.
QString periodText(const WalletTxFilter& f, const QDateTime& now) {
  if (!f.from && !f.to) return QStringLiteral("All time");
  return (f.from ? day(*f.from) : QStringLiteral("Start")) + QStringLiteral(" - ") + day(f.to ? *f.to : now);
}
// Lists the filters that narrow the rows, for example "Money in only · Expense". A single amount
// limit leaves the other side of its dash blank, and without a name the trim cuts the creator part
// to "Added by". No such filter gives an empty string, and the callers then omit the "Showing"
// line.
QString showingText(const WalletTxFilter& f, const QString& currency, const std::optional<QString>& addedByLabel) {
  QStringList showing;
  if (f.direction == u"in") showing << QStringLiteral("Money in only");
  if (f.direction == u"out") showing << QStringLiteral("Money out only");
  if (f.source) showing << walletSrcLabelEn(*f.source);
  if (f.minPaisa || f.maxPaisa)
    showing << (f.minPaisa ? statementMoney(*f.minPaisa, currency) : QString()) + QStringLiteral(" - ") +
                   (f.maxPaisa ? statementMoney(*f.maxPaisa, currency) : QString());
  if (f.createdBy) showing << (QStringLiteral("Added by ") + pdfSafeText(addedByLabel.value_or(QString()))).trimmed();
  if (!f.query.trimmed().isEmpty()) showing << QLatin1Char('"') + pdfSafeText(f.query.trimmed()) + QLatin1Char('"');
  return showing.join(QStringLiteral(" \u00B7 "));
}
}  // namespace

// Turns the gathered input into header texts and cells, with totals kept as numbers for the cards.
// The cells of each row follow the same switches in the same order as the headers. walletSliceRows
// repeats this column order for the combined statement, so a column added here is needed there as
// well.
WalletStatementTable walletStatementTable(const WalletStatementInput& in, const PdfDocConfig& c) {
  WalletStatementTable t;
  const WalletTxFilter& f = in.filter;
  t.narrowed = walletStatementNarrowed(f);
  // The setting alone is not enough: a viewer without the right to this balance gets no Balance
  // column whatever the document settings say.
  const bool balanceCol = c.colBalance && in.balanceAllowed;
  for (const WalletTransaction& tx : in.rows) {
    if (tx.direction() == u"in") t.totalIn += tx.amountPaisa();
    else t.totalOut += tx.amountPaisa();
  }
  // With an opening of 1000, 500 in and 200 out the closing is 1300; narrowed, the opening is
  // ignored and the result is 300, which the card labels as a net.
  t.closing = t.totalIn - t.totalOut + (t.narrowed ? 0 : in.opening);
  t.period = periodText(f, in.now.isValid() ? in.now : Clock::current().now());
  t.showing = showingText(f, in.currency, in.addedByLabel);

  t.headers << QStringLiteral("Date");
  if (c.colNote) t.headers << QStringLiteral("Note");
  if (c.stmtColAddedBy) t.headers << QStringLiteral("Added by");
  // Taken before the amount headers are added, so it is the index of "In (+)" whichever optional
  // columns come first.
  const int firstNumber = t.headers.size();
  t.headers << QStringLiteral("In (+)") << QStringLiteral("Out (-)");
  if (balanceCol) t.headers << QStringLiteral("Balance");
  for (int i = firstNumber; i < t.headers.size(); ++i) t.numberColumns.insert(i);

  // The opening row is itself a balance, so it needs the right to see one, unfiltered rows, and a
  // column to hold it. Without a Balance column the amount is written into the Note cell.
  if (in.balanceAllowed && !t.narrowed && (balanceCol || c.colNote)) {
    t.openingRow = true;
    QStringList r;
    r << (f.from ? day(*f.from) : in.wallet.openingAsOf() ? day(*in.wallet.openingAsOf()) : QString());
    if (c.colNote)
      r << (balanceCol ? QStringLiteral("Opening balance")
                       : QStringLiteral("Opening balance: ") + statementMoney(in.opening, in.currency));
    if (c.stmtColAddedBy) r << QString();
    r << QString() << QString();
    if (balanceCol) r << statementMoney(in.opening, in.currency);
    t.rows << r;
  }
  // In a narrowed statement the Balance column therefore counts up from 0 and ends at the same net
  // figure as the closing card.
  qint64 running = t.narrowed ? 0 : in.opening;
  for (const WalletTransaction& tx : in.rows) {
    QStringList r;
    r << day(tx.txDate());
    if (c.colNote) {
      // A row is personal when its source is in the gathered set, which stays empty for a viewer
      // who may see personal expenses.
      const bool personal = tx.sourceId() && in.personalIds.contains(*tx.sourceId());
      // For a viewer limited to assigned entries, an entry's note is hidden unless its source id
      // is known to be visible. A missing id also hides it, since nothing then shows that the
      // entry is theirs.
      const bool hide = tx.source() == u"entry" && in.entryScope &&
                        (!tx.sourceId() || !in.visibleEntryIds.contains(*tx.sourceId()));
      r << stmtNoteCell(pdfSafeText(tx.note().value_or(QString())), tx.source(), hide, personal);
    }
    if (c.stmtColAddedBy) r << in.names.value(tx.createdBy().value_or(QString()), QStringLiteral("-"));
    const bool inDir = tx.direction() == u"in";
    r << (inDir ? statementMoney(tx.amountPaisa(), in.currency) : QString());
    r << (inDir ? QString() : statementMoney(tx.amountPaisa(), in.currency));
    running += inDir ? tx.amountPaisa() : -tx.amountPaisa();
    if (balanceCol) r << statementMoney(running, in.currency);
    t.rows << r;
  }
  return t;
}

namespace {

BlockPtr stmtTitle(const QString& text, const QColor& accent) {
  return column({pdf::text(text, 15, true, colors::ink), vspace(4),
                 row({sized(box(empty(), BoxStyle{accent}), 70, 2.6),
                      flexed(sized(box(empty(), BoxStyle{QColor(0xE2, 0xEA, 0xEF)}), std::nullopt, 0.7))},
                     Align::Start)});
}

// The closing card needs the balance right besides its setting. Its label follows `narrowed`
// because the same number is then a net and not a balance. A negative amount is red; zero counts
// as green.
BlockPtr stmtCards(qint64 totalIn, qint64 totalOut, qint64 closing, bool narrowed, const PdfDocConfig& c,
                   bool balanceAllowed, const QString& currency) {
  struct Card {
    QString label;
    qint64 amount;
    QColor color;
  };
  QList<Card> cards;
  if (c.stmtShowIn) cards << Card{QStringLiteral("Total in"), totalIn, colors::green};
  if (c.stmtShowOut) cards << Card{QStringLiteral("Total out"), totalOut, colors::red};
  if (c.stmtShowClosing && balanceAllowed)
    cards << Card{narrowed ? QStringLiteral("Net of shown entries") : QStringLiteral("Closing balance"), closing,
                  closing < 0 ? colors::red : colors::green};
  if (cards.isEmpty()) return empty();
  QList<BlockPtr> boxes;
  for (int i = 0; i < cards.size(); ++i) {
    if (i > 0) boxes << hspace(8);
    BoxStyle st;
    st.border = QColor(0xE2, 0xEA, 0xEF);
    st.borderWidth = 0.8;
    st.radius = 7;
    st.padding = QMarginsF(9, 7, 9, 7);
    TextStyle label{6.5, false, colors::grey, 0.4};
    boxes << flexed(box(column({std::make_shared<TextBlock>(cards[i].label.toUpper(), label), vspace(2.5),
                                pdf::text(pdfSafeText(statementMoney(cards[i].amount, currency)), 11.5, true, cards[i].color)}),
                        st));
  }
  return column({vspace(10), row(boxes, Align::Start)});
}

}  // namespace

// Lays out the single-account statement from the prepared input. The settings held in `chrome`
// choose paper, columns and cards, and `c` refers into it, so `chrome` has to stay alive through
// the layout.
QByteArray buildWalletStatementPdfBytes(const ChromeInputs& chromeIn, const WalletStatementInput& in,
                                        std::optional<PdfDocConfig> configOverride) {
  ChromeOptions co;
  co.configOverride = std::move(configOverride);
  const PdfChrome chrome = loadPdfChrome(chromeIn, QStringLiteral("statement_wallet"), co);
  const PdfDocConfig& c = chrome.config;
  const PageFormat fmt = paperFormat(c.paperSize);
  // 24 of margin on the left and right, matching the page format below.
  const double W = fmt.width - 48;
  const WalletStatementTable t = walletStatementTable(in, c);
  UrduTableOptions to;
  to.columnWidths = pdfAutoColumnWidths(t.headers, t.rows);
  to.zebra = QColor(0xEB, 0xF3, 0xF7);
  const BlockPtr table = pdfUrduTable(c.accent(), t.headers, t.numberColumns, t.rows, W, to);
  // A table without rows serves as the column heading on the pages after the first. It must share
  // the widths of the full table, or the headings would not stand over their columns.
  const BlockPtr repeated = pdfUrduTable(c.accent(), t.headers, t.numberColumns, {}, W, to);
  MultiPage doc;
  doc.format = {fmt.width, fmt.height, 24};
  doc.header = [chrome, repeated](const PageContext& p) {
    BlockPtr head = chrome.headerFor(p);
    // On the first page the table's own heading is printed within the content, so repeating it
    // would show it twice.
    if (p.index == 0) return head;
    return column({head, repeated, vspace(6)});
  };
  doc.footer = [chrome](const PageContext& p) { return chrome.footerFor(p); };
  QList<QPair<QString, QString>> info;
  info << qMakePair(QStringLiteral("Account"), pdfSafeText(walletAccountSubEn(in.wallet)));
  const QString holder = in.wallet.accountTitle().value_or(QString()).trimmed();
  if (!holder.isEmpty()) info << qMakePair(QStringLiteral("Title"), pdfSafeText(holder));
  info << qMakePair(QStringLiteral("Period"), t.period);
  if (!t.showing.isEmpty()) info << qMakePair(QStringLiteral("Showing"), t.showing);
  doc.content << stmtTitle(QStringLiteral("Account Statement"), c.accent());
  doc.content << stmtCards(t.totalIn, t.totalOut, t.closing, t.narrowed, c, in.balanceAllowed, in.currency);
  doc.content << vspace(10) << buildInfoCard(pdfSafeText(in.title), QStringLiteral("Statement for"), info, {}, W);
  doc.content << vspace(12) << table;
  if (chrome.signature) doc.content << vspace(26) << aligned(chrome.signature, Qt::AlignRight);
  return renderPdf(doc, QStringLiteral("Account Statement"));
}

// Collects what the layout needs in one pass over the providers and the database, with the
// viewer's rights already worked out. Without an active business the personal ids, the entry scope
// and the member names stay unset, while the rows and the opening are still read by wallet id.
WalletStatementInput walletStatementInputFor(ProviderContainer& c, const Wallet& wallet, const QString& title,
                                            const WalletTxFilter& filter, const std::optional<QString>& addedByLabel) {
  WalletStatementInput in{wallet, title};
  AppDb& db = c.read(dbProvider);
  const auto biz = c.read(activeBusinessIdProvider).value();
  in.currency = walletCurrencyOf(db, biz);
  in.filter = filter;
  in.addedByLabel = addedByLabel;
  const WalletViewer& v = walletViewerOf(c);
  in.balanceAllowed = walletBalanceAllowed(wallet, wallet.businessId(), walletBalancePermsOf(v));
  const bool canSeePersonal = v.hasPerm(QStringLiteral("view_personal_expenses"));
  // The ids are loaded just for viewers who lack the right; the table uses them to replace notes
  // with a general text.
  if (!canSeePersonal && biz) in.personalIds = personalExpenseIdsOnce(db, *biz);
  const std::optional<QString> scope = c.read(assignedFilterUserIdProvider);
  if (scope && biz) {
    in.entryScope = true;
    in.visibleEntryIds = Phase1Queries(db).assignedEntryIdsOnce(*biz, *scope);
  }
  WalletRepo& repo = c.read(walletRepoProvider);
  // The scope and the personal flag go to the query along with the filter, and the table applies
  // the same limits again to the note text.
  in.rows = repo.statementRows(wallet.id(), scope, filter, !canSeePersonal);
  // Read whatever the filter, because walletStatementTable itself ignores the opening when the
  // statement is narrowed.
  in.opening = repo.balanceBefore(wallet.id(), filter.from);
  if (biz) {
    const auto members = query::queryMapped<std::pair<QString, QString>>(
        db.connection(),
        QStringLiteral("SELECT user_id, permissions_json FROM business_members WHERE business_id = ? AND deleted_at IS NULL"),
        [](const sqlite::Statement& s) { return std::make_pair(s.text(0), s.text(1)); }, *biz);
    // A member whose permissions hold no name gets no entry, and rows they added print "-" in the
    // "Added by" column.
    for (const auto& [user, perms] : members)
      if (const auto name = walletEmployeeName(perms)) in.names.insert(user, *name);
  }
  // Inserted after the members so that it overwrites the signed-in user's own name.
  if (const auto me = currentUserId()) in.names.insert(*me, QStringLiteral("Me"));
  return in;
}

// ---- All accounts ------------------------------------------------------------------------

qint64 WalletAccountSlice::inSum() const {
  qint64 s = 0;
  for (const auto& r : rows)
    if (r.direction() == u"in") s += r.amountPaisa();
  return s;
}

qint64 WalletAccountSlice::outSum() const {
  qint64 s = 0;
  for (const auto& r : rows)
    if (r.direction() == u"out") s += r.amountPaisa();
  return s;
}

// The detail is added when the wallet has a provider or last digits, such as "Shop account - Bank
// account **4321". With neither, the detail would be just a general word for the kind, so the name
// stands alone; a name equal to its detail is not printed twice.
QString walletStatementAccountLabel(const WalletAccountSlice& slice) {
  const Wallet& w = slice.wallet;
  if (w.providerName().value_or(QString()).trimmed().isEmpty() && w.accountNoLast4().value_or(QString()).trimmed().isEmpty())
    return slice.name;
  const QString sub = walletAccountSubEn(w);
  return slice.name == sub ? slice.name : slice.name + QStringLiteral(" - ") + sub;
}

// One row per account and a closing "Total" row. An account's zero sums become blank cells, while
// the total row prints its zeros. The total has to remain the last row, as the layout puts that
// position in bold.
WalletsStatementSummary walletsStatementSummary(const WalletsStatementInput& in) {
  WalletsStatementSummary s;
  s.filtered = walletStatementNarrowed(in.filter);
  s.period = periodText(in.filter, in.now.isValid() ? in.now : Clock::current().now());
  s.showing = showingText(in.filter, in.currency, in.addedByLabel);
  s.headers = {QStringLiteral("Account"), QStringLiteral("In (+)"), QStringLiteral("Out (-)"), QStringLiteral("Balance")};
  for (const WalletAccountSlice& sl : in.slices) {
    s.totalIn += sl.inSum();
    s.totalOut += sl.outSum();
    s.totalBalance += sl.closing();
    // One hidden balance hides the grand total too. With a visible 1000 and a hidden 500, printing
    // 1500 would let the reader work out the hidden amount by subtraction.
    s.allBalances = s.allBalances && sl.balanceAllowed;
    s.rows << QStringList{walletStatementAccountLabel(sl), sl.inSum() ? statementMoney(sl.inSum(), in.currency) : QString(),
                          sl.outSum() ? statementMoney(sl.outSum(), in.currency) : QString(),
                          sl.balanceAllowed ? statementMoney(sl.closing(), in.currency) : QString()};
  }
  s.rows << QStringList{QStringLiteral("Total"), statementMoney(s.totalIn, in.currency), statementMoney(s.totalOut, in.currency),
                        s.allBalances ? statementMoney(s.totalBalance, in.currency) : QString()};
  return s;
}

// Builds one account's rows in the column order of walletStatementTable and passes the headers
// back when asked. The order depends on the account as well as the settings, because the Balance
// column follows each account's own right; two accounts in one document can thus have different
// columns.
QList<QStringList> walletSliceRows(const WalletsStatementInput& in, const WalletAccountSlice& sl, const PdfDocConfig& c,
                                   QStringList* headers) {
  const bool filtered = walletStatementNarrowed(in.filter);
  const bool balanceCol = c.colBalance && sl.balanceAllowed;
  QStringList h{QStringLiteral("Date")};
  if (c.colNote) h << QStringLiteral("Note");
  if (c.stmtColAddedBy) h << QStringLiteral("Added by");
  h << QStringLiteral("In (+)") << QStringLiteral("Out (-)");
  if (balanceCol) h << QStringLiteral("Balance");
  if (headers) *headers = h;
  QList<QStringList> rows;
  if (sl.balanceAllowed && !filtered && (balanceCol || c.colNote)) {
    QStringList r{in.filter.from ? day(*in.filter.from)
                                 : sl.wallet.openingAsOf() ? day(*sl.wallet.openingAsOf()) : QString()};
    if (c.colNote)
      r << (balanceCol ? QStringLiteral("Opening balance") : QStringLiteral("Opening balance: ") + statementMoney(sl.opening, in.currency));
    if (c.stmtColAddedBy) r << QString();
    r << QString() << QString();
    if (balanceCol) r << statementMoney(sl.opening, in.currency);
    rows << r;
  }
  // There is no check for a narrowed filter here: walletsStatementInputFor already sets the
  // opening to 0 in that case. An input filled in by other code has to do the same, or the running
  // balance would start from a figure that the shown rows do not continue.
  qint64 running = sl.opening;
  for (const WalletTransaction& tx : sl.rows) {
    QStringList r{day(tx.txDate())};
    if (c.colNote) {
      const bool personal = tx.sourceId() && in.personalIds.contains(*tx.sourceId());
      // The same rule as in walletStatementTable; the two must change together, or a note hidden
      // in one statement would appear in the other.
      const bool hide = tx.source() == u"entry" && in.entryScope &&
                        (!tx.sourceId() || !in.visibleEntryIds.contains(*tx.sourceId()));
      r << stmtNoteCell(pdfSafeText(tx.note().value_or(QString())), tx.source(), hide, personal);
    }
    if (c.stmtColAddedBy) r << in.names.value(tx.createdBy().value_or(QString()), QStringLiteral("-"));
    const bool inDir = tx.direction() == u"in";
    r << (inDir ? statementMoney(tx.amountPaisa(), in.currency) : QString()) << (inDir ? QString() : statementMoney(tx.amountPaisa(), in.currency));
    running += inDir ? tx.amountPaisa() : -tx.amountPaisa();
    if (balanceCol) r << statementMoney(running, in.currency);
    rows << r;
  }
  return rows;
}

// Prints a summary of all accounts first and then a section for each account that has entries. It
// loads the same "statement_wallet" settings as the single statement, so one set of switches
// governs both documents. The page header repeats no column headings, as the sections may differ
// in their columns.
QByteArray buildWalletsStatementPdfBytes(const ChromeInputs& chromeIn, const WalletsStatementInput& in) {
  const PdfChrome chrome = loadPdfChrome(chromeIn, QStringLiteral("statement_wallet"));
  const PdfDocConfig& c = chrome.config;
  const PageFormat fmt = paperFormat(c.paperSize);
  const double W = fmt.width - 48;
  const WalletsStatementSummary s = walletsStatementSummary(in);
  MultiPage doc;
  doc.format = {fmt.width, fmt.height, 24};
  doc.header = [chrome](const PageContext& p) { return chrome.headerFor(p); };
  doc.footer = [chrome](const PageContext& p) { return chrome.footerFor(p); };
  doc.content << stmtTitle(QStringLiteral("All Accounts Statement"), c.accent());
  doc.content << stmtCards(s.totalIn, s.totalOut, s.totalBalance, s.filtered, c, s.allBalances, in.currency);
  // The pairs wrap onto more lines when the "Showing" text is long.
  QList<BlockPtr> pairs;
  const auto pair = [&](const QString& label, const QString& value) {
    pairs << row({pdf::text(label + QStringLiteral("  "), 7.5, false, colors::grey), pdf::text(value, 8.5, true, colors::ink)},
                 Align::Center);
  };
  pair(QStringLiteral("Accounts"), QString::number(in.slices.size()));
  pair(QStringLiteral("Period"), s.period);
  if (!s.showing.isEmpty()) pair(QStringLiteral("Showing"), s.showing);
  BoxStyle filterBox;
  filterBox.fill = QColor(0xF0, 0xF6, 0xFA);
  filterBox.radius = 6;
  filterBox.padding = QMarginsF(10, 7, 10, 7);
  doc.content << vspace(10) << box(std::make_shared<WrapBlock>(pairs, 16, 3), filterBox) << vspace(12);
  UrduTableOptions so;
  so.columnWidths = pdfAutoColumnWidths(s.headers, s.rows);
  so.zebra = QColor(0xEB, 0xF3, 0xF7);
  // Picks out the "Total" row, which walletsStatementSummary adds last; it is there even with no
  // accounts, so the index is never negative.
  so.boldRows = {int(s.rows.size()) - 1};
  doc.content << pdfUrduTable(c.accent(), s.headers, {1, 2, 3}, s.rows, W, so);
  for (const WalletAccountSlice& sl : in.slices) {
    // An account without entries in the period gets no section, but its line in the summary still
    // shows it was included.
    if (sl.rows.isEmpty()) continue;
    QStringList headers;
    const QList<QStringList> rows = walletSliceRows(in, sl, c, &headers);
    QSet<int> numbers;
    // The amount columns run from this header to the end. The text must stay identical to the one
    // written by walletSliceRows, since the position is found by it.
    for (int i = headers.indexOf(QStringLiteral("In (+)")); i < headers.size(); ++i) numbers.insert(i);
    UrduTableOptions to;
    to.columnWidths = pdfAutoColumnWidths(headers, rows);
    to.zebra = QColor(0xEB, 0xF3, 0xF7);
    QList<BlockPtr> left{pdfUrduText(sl.name, W - 140, 12, UrduTextOptions{Qt::AlignLeft, true, colors::ink, 1})};
    // The same condition as in walletStatementAccountLabel: the detail follows the name if there
    // is a provider or there are last digits to show.
    if (!sl.wallet.providerName().value_or(QString()).trimmed().isEmpty() ||
        !sl.wallet.accountNoLast4().value_or(QString()).trimmed().isEmpty())
      left << hspace(6) << pdf::text(QStringLiteral("- ") + walletAccountSubEn(sl.wallet), 8.5, false, colors::grey);
    QList<BlockPtr> right;
    // The closing figure is shown by right, while the in and out sums below it are printed for
    // every viewer.
    if (sl.balanceAllowed)
      right << pdf::text(statementMoney(sl.closing(), in.currency), 11, true, sl.closing() < 0 ? colors::red : colors::green,
                         Qt::AlignRight);
    right << row({pdf::text(QStringLiteral("In "), 7.5, false, colors::grey),
                  pdf::text(statementMoney(sl.inSum(), in.currency), 7.5, false, colors::green),
                  pdf::text(QStringLiteral("  \u00B7  Out "), 7.5, false, colors::grey),
                  pdf::text(statementMoney(sl.outSum(), in.currency), 7.5, false, colors::red)},
                 Align::Start, MainAlign::End);
    const BlockPtr heading = row({flexed(row(left, Align::End)), column(right, Align::End)}, Align::End);
    // The heading and up to six rows are added as one block, so the title comes with the start of
    // its table. The opening row, when present, is one of the six.
    const QList<QStringList> first = rows.mid(0, 6);
    BlockPtr head = column({vspace(16), heading, vspace(3),
                            row({sized(box(empty(), BoxStyle{c.accent()}), 46, 2.2),
                                 flexed(sized(box(empty(), BoxStyle{QColor(0xE2, 0xEA, 0xEF)}), std::nullopt, 0.7))}),
                            vspace(6), pdfUrduTable(c.accent(), headers, numbers, first, W, to)});
    doc.content << head;
    // With 20 rows, 6 are in the block above and 14 follow here. The second table hides its header
    // and starts its stripes at offset 6, so the two read as one; both use widths measured over
    // all the rows to keep the columns aligned. The three sixes must change together.
    if (rows.size() > 6) {
      UrduTableOptions rest = to;
      rest.showHeader = false;
      rest.zebraOffset = 6;
      doc.content << pdfUrduTable(c.accent(), headers, numbers, rows.mid(6), W, rest);
    }
  }
  if (chrome.signature) doc.content << vspace(26) << aligned(chrome.signature, Qt::AlignRight);
  return renderPdf(doc, QStringLiteral("All Accounts Statement"));
}

// Gathers the shared lookups once and then one slice per wallet. Personal ids, visible entries and
// names are read for the first wallet's business, so the wallets passed in are expected to belong
// to the same one. An empty list skips these lookups and gives no slices.
WalletsStatementInput walletsStatementInputFor(ProviderContainer& c, const QList<Wallet>& wallets,
                                              const WalletTxFilter& filter, const std::optional<QString>& addedByLabel) {
  WalletsStatementInput in;
  AppDb& db = c.read(dbProvider);
  const Strings& s = currentStrings();
  in.currency = walletCurrencyOf(db, c.read(activeBusinessIdProvider).value());
  in.filter = filter;
  in.addedByLabel = addedByLabel;
  const WalletViewer& v = walletViewerOf(c);
  const bool canSeePersonal = v.hasPerm(QStringLiteral("view_personal_expenses"));
  const std::optional<QString> scope = c.read(assignedFilterUserIdProvider);
  if (!wallets.isEmpty()) {
    const QString biz = wallets.first().businessId();
    if (!canSeePersonal) in.personalIds = personalExpenseIdsOnce(db, biz);
    if (scope) {
      in.entryScope = true;
      in.visibleEntryIds = Phase1Queries(db).assignedEntryIdsOnce(biz, *scope);
    }
    const auto members = query::queryMapped<std::pair<QString, QString>>(
        db.connection(),
        QStringLiteral("SELECT user_id, permissions_json FROM business_members WHERE business_id = ? AND deleted_at IS NULL"),
        [](const sqlite::Statement& st) { return std::make_pair(st.text(0), st.text(1)); }, biz);
    for (const auto& [user, perms] : members)
      if (const auto name = walletEmployeeName(perms)) in.names.insert(user, *name);
  }
  const bool filtered = walletStatementNarrowed(filter);
  const WalletGroupPerms perms = walletBalancePermsOf(v);
  WalletRepo& repo = c.read(walletRepoProvider);
  for (const Wallet& w : wallets) {
    WalletAccountSlice sl{w, walletDisplayName(s, w)};
    sl.rows = repo.statementRows(w.id(), scope, filter, !canSeePersonal);
    // Under a narrowing filter the opening is 0, which walletSliceRows depends on for its running
    // balance. A filter by dates alone keeps the real balance before `from`.
    sl.opening = filtered ? 0 : repo.balanceBefore(w.id(), filter.from);
    // Decided wallet by wallet, so one document may show some balances and leave out others.
    sl.balanceAllowed = walletBalanceAllowed(w, w.businessId(), perms);
    in.slices << sl;
  }
  return in;
}

namespace {
// The parameters are by value so that the coroutine's frame owns them. The lambda that starts it
// may be gone by the time the body runs, and references into its captures would dangle.
QCoro::Task<QByteArray> buildAllTask(ChromeInputs chrome, WalletsStatementInput in) {
  co_return buildWalletsStatementPdfBytes(chrome, in);
}
}  // namespace

// Runs the combined statement from approval to history line. After each wait the guarded pointers
// are checked again, because the user can close the screen while the coroutine is suspended.
// Without an active business it ends before asking for approval.
QCoro::Task<> shareWalletsStatement(QPointer<QWidget> screen, QPointer<ProviderContainer> container,
                                    QList<Wallet> wallets, WalletTxFilter filter, std::optional<QString> addedByLabel,
                                    bool asPng) {
  if (!screen || !container) co_return;
  // Kept from before the waits, so the approval and the history line carry the same business id
  // even if another one becomes active meanwhile.
  const auto biz = container->read(activeBusinessIdProvider).value();
  if (!biz) co_return;
  const Strings& s = currentStrings();
  auto gate = docGenApprovalOk(screen, *container, QStringLiteral("statement_wallets"),
                               QStringLiteral("Statement for all accounts"), *biz);
  const bool ok = co_await gate;
  if (!ok || !screen || !container) co_return;
  // An open end is fixed once, after approval, so the row query and the printed period use the
  // same moment. With no start either, the filter is left alone and the period reads "All time".
  if (filter.from && !filter.to) filter.to = Clock::current().now();
  try {
    const WalletsStatementInput in = walletsStatementInputFor(*container, wallets, filter, addedByLabel);
    auto completing = completeChrome(walletChromeInputs(*container));
    const ChromeInputs chrome = co_await completing;
    if (!screen || !container) co_return;
    // The lambda holds copies of the chrome and the input, so the build does not reach back to the
    // screen or the container.
    std::function<QCoro::Task<QByteArray>()> build = [chrome, in] { return buildAllTask(chrome, in); };
    auto building = runWithProgress<QByteArray>(screen, build, s[Txt::creatingStatement]);
    const QByteArray bytes = co_await building;
    if (!screen || !container) co_return;
    auto presenting = presentPdf(walletPresentContext(screen), bytes, QStringLiteral("qirvane-all-accounts-statement.pdf"), asPng);
    co_await presenting;
    // From here on the container alone is required: the document has been presented, and the
    // history line should be written even if the screen has closed. An exception in an earlier
    // step jumps past this, so a failed build leaves no line.
    if (!container) co_return;
    AppDb& db = container->read(dbProvider);
    Payload after;
    after.set("all_wallets", true).set("accounts", qint64(wallets.size()));
    writeHistoryLineAfterDocument(db,
                                  {QStringLiteral("create"), currentActorId(), *biz, *biz, QStringLiteral("statement"), std::nullopt, after},
                                  QStringLiteral("all accounts statement"));
    requestSync(*container, screen);
  } catch (const std::exception& e) {
    // With the screen gone there is nowhere to show the message, and the failure ends here without
    // one.
    if (screen) showRefusalOrFailure(screen, e, QStringLiteral("all accounts statement"));
  }
}

// Bundles the callbacks through which the presenter reaches this screen. They share a guarded
// pointer rather than a raw one, since they can be called after the widget is destroyed; `mounted`
// lets the presenter ask, and the snack and progress callbacks then do nothing.
PresentContext walletPresentContext(QWidget* screen) {
  PresentContext ctx;
  QPointer<QWidget> guard = screen;
  ctx.strings = &currentStrings();
  ctx.mounted = [guard] { return !guard.isNull(); };
  ctx.snack = [guard](const QString& text) {
    if (guard) showSnack(guard, text);
  };
  // The strings are looked up at the time of the call, so the dialog follows the language current
  // at that moment.
  ctx.choose = [guard](const QString& fileName) -> QCoro::Task<DocChoice> {
    return docReadyDialog(guard, fileName, currentStrings());
  };
  ctx.offered = [guard] {
    if (guard) stepAsideRunningProgress(guard->window());
  };
  return ctx;
}

namespace {
QCoro::Task<QByteArray> buildStatementTask(ChromeInputs chrome, WalletStatementInput in) {
  co_return buildWalletStatementPdfBytes(chrome, in);
}
}  // namespace

// Follows the same steps as shareWalletsStatement for one wallet. The display name is taken once
// and serves the approval text, the title on the paper and the file name, so the three agree.
QCoro::Task<> shareWalletStatement(QPointer<QWidget> screen, QPointer<ProviderContainer> container, Wallet wallet,
                                   WalletTxFilter filter, std::optional<QString> addedByLabel, bool asPng) {
  if (!screen || !container) co_return;
  const Strings& s = currentStrings();
  const QString name = walletDisplayName(s, wallet);
  auto gate = docGenApprovalOk(screen, *container, QStringLiteral("statement_wallet"),
                               QStringLiteral("Statement for ") + name, wallet.id());
  const bool ok = co_await gate;
  if (!ok || !screen || !container) co_return;
  // Fixes an open end before the rows are read, so the printed end date and the query match.
  if (filter.from && !filter.to) filter.to = Clock::current().now();
  try {
    const WalletStatementInput in = walletStatementInputFor(*container, wallet, name, filter, addedByLabel);
    auto completing = completeChrome(walletChromeInputs(*container));
    const ChromeInputs chrome = co_await completing;
    if (!screen || !container) co_return;
    std::function<QCoro::Task<QByteArray>()> build = [chrome, in] { return buildStatementTask(chrome, in); };
    auto building = runWithProgress<QByteArray>(screen, build, s[Txt::creatingStatement]);
    const QByteArray bytes = co_await building;
    if (!screen || !container) co_return;
    auto presenting = presentPdf(walletPresentContext(screen), bytes, walletStatementFileName(wallet, name), asPng);
    co_await presenting;
    if (!container) co_return;
    AppDb& db = container->read(dbProvider);
    Payload after;
    // The amount recorded is the balance held by the wallet object that was passed in. It is not
    // the closing figure of the statement, which depends on the filter.
    after.set("wallet_id", wallet.id()).set("amount_paisa", wallet.balancePaisa());
    writeHistoryLineAfterDocument(db,
                                  {QStringLiteral("create"), currentActorId(), wallet.businessId(), wallet.id(),
                                   QStringLiteral("statement"), std::nullopt, after},
                                  QStringLiteral("account statement"));
    requestSync(*container, screen);
  } catch (const std::exception& e) {
    if (screen) showRefusalOrFailure(screen, e, QStringLiteral("account statement"));
  }
}

// Reads the business details and the sign-in state that the page chrome starts from. The sharing
// coroutines, the supplier statement's included, pass the result through completeChrome before
// building. With no active business, or no record for it, the business part keeps its default
// values.
ChromeInputs walletChromeInputs(ProviderContainer& c) {
  ChromeInputs in;
  AppDb& db = c.read(dbProvider);
  const auto biz = c.read(activeBusinessIdProvider).value();
  if (biz) {
    const auto rows = query::queryMapped<PdfBusinessInfo>(
        db.connection(),
        QStringLiteral("SELECT id, name, COALESCE(type, ''), COALESCE(address, ''), COALESCE(email, ''), "
                       "COALESCE(tax_number, ''), phones_json, settings_json, currency FROM businesses WHERE id = ?"),
        [](const sqlite::Statement& s) {
          // The numbers are positions in the SELECT list above, so a column added or moved there
          // has to be matched here. COALESCE turns a null type, address, email or tax number into
          // empty text.
          PdfBusinessInfo b;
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
        *biz);
    if (!rows.isEmpty()) in.business = rows.first();
  }
  in.signedIn = currentUserId().has_value();
  return in;
}

}  // namespace qirvane
