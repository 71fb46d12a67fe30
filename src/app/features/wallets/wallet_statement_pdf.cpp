/*
 * Turns a wallet's transactions into an account statement and presents it as a PDF or an image.
 * shareWalletStatement leads the way: approval, gathering the input, building behind a progress
 * display, presenting, then an edit log entry and a sync. walletStatementInputFor settles what the
 * viewer may see and stores it in a plain value, which the table and layout steps rely on instead
 * of asking again. Amounts stay whole paisa until they are formatted as text.
 */
#include "features/wallets/wallet_statement_pdf.h"

#include <QRegularExpression>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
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
#include "features/common/approval_gate.h"
#include "features/common/progress_runner.h"
#include "features/common/snack_bar.h"
#include "features/pdf/doc_ready_dialog.h"
#include "features/wallets/wallet_providers.h"
#include "features/wallets/wallet_screen_kit.h"
#include "features/wallets/wallet_screen_logic.h"

namespace qirvane {

using namespace pdf;
using db::Wallet;
using db::WalletTransaction;

// Fixed English labels that do not follow the app's language. A source missing from the table is
// printed as it is stored, so a new kind still shows something.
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

// The provider's name wins over the kind. With no provider, kind "bank" and last digits 4321 the
// line reads "Bank account **4321".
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

// The personal mark is tested first and hides both note and source. A hidden identity drops the
// note, which could name someone, and keeps the source label. Otherwise "rent" with source
// "manual" gives "rent - By hand".
QString stmtNoteCell(const QString& note, const QString& source, bool hideIdentity, bool isPersonal) {
  if (isPersonal) return QStringLiteral("Personal expense");
  const QString n = note.trimmed();
  if (!hideIdentity && !n.isEmpty()) return n + QStringLiteral(" - ") + walletSrcLabelEn(source);
  return walletSrcLabelEn(source);
}

// Keeps Latin letters and digits only: "Shop Cash" gives "qirvane-shop-cash-statement.pdf".
QString walletStatementFileName(const Wallet& w, const QString& displayName) {
  static const QRegularExpression others(QStringLiteral("[^A-Za-z0-9]+"));
  static const QRegularExpression dashes(QStringLiteral("-+"));
  QString part = displayName;
  part.replace(others, QStringLiteral("-"));
  part.replace(dashes, QStringLiteral("-"));
  part = part.toLower();
  // A name written wholly in another script leaves nothing but a dash; the wallet's kind then
  // stands in for it.
  if (QString(part).remove(QLatin1Char('-')).isEmpty()) part = w.kind();
  return QStringLiteral("qirvane-") + part + QStringLiteral("-statement.pdf");
}

// A date range does not count as narrowing: it leaves an unbroken run of rows, so a running
// balance still adds up. The filters tested here can drop rows from the middle.
bool walletStatementNarrowed(const WalletTxFilter& f) {
  return f.direction || f.source || f.minPaisa || f.maxPaisa || f.createdBy || !f.query.trimmed().isEmpty();
}

namespace {
QString money(qint64 paisa, const QString& currency) {
  // Swaps the Unicode minus sign for a plain hyphen in the statement's text.
  return formatPaisa(paisa, currency).replace(QChar(0x2212), QLatin1Char('-'));
}
QString day(const QDateTime& t) { return t.toLocalTime().toString(QStringLiteral("dd/MM/yyyy")); }
}  // namespace

// Does the sums and the wording without any layout. The rows in the input must already be filtered
// and in printing order, since the running balance follows them one by one.
WalletStatementTable walletStatementTable(const WalletStatementInput& in, const PdfDocConfig& c) {
  WalletStatementTable t;
  const WalletTxFilter& f = in.filter;
  t.narrowed = walletStatementNarrowed(f);
  // The balance column needs both the document setting and the viewer's right to see the balance.
  const bool balanceCol = c.colBalance && in.balanceAllowed;
  for (const WalletTransaction& tx : in.rows) {
    if (tx.direction() == u"in") t.totalIn += tx.amountPaisa();
    else t.totalOut += tx.amountPaisa();
  }
  // With opening 10000, in 5000 and out 2000 the closing is 13000. A narrowed list leaves the
  // opening out and gives 3000, the net of the shown rows alone.
  t.closing = t.totalIn - t.totalOut + (t.narrowed ? 0 : in.opening);
  const QDateTime now = in.now.isValid() ? in.now : Clock::current().now();
  // A missing start reads "Start" and a missing end is printed as today's date; only when both are
  // missing does it read "All time".
  if (!f.from && !f.to) t.period = QStringLiteral("All time");
  else t.period = (f.from ? day(*f.from) : QStringLiteral("Start")) + QStringLiteral(" - ") + day(f.to ? *f.to : now);
  QStringList showing;
  if (f.direction == u"in") showing << QStringLiteral("Money in only");
  if (f.direction == u"out") showing << QStringLiteral("Money out only");
  if (f.source) showing << walletSrcLabelEn(*f.source);
  // One missing limit leaves its side of the dash empty.
  if (f.minPaisa || f.maxPaisa)
    showing << (f.minPaisa ? money(*f.minPaisa, in.currency) : QString()) + QStringLiteral(" - ") +
                   (f.maxPaisa ? money(*f.maxPaisa, in.currency) : QString());
  if (f.createdBy) showing << (QStringLiteral("Added by ") + pdfSafeText(in.addedByLabel.value_or(QString()))).trimmed();
  if (!f.query.trimmed().isEmpty()) showing << QLatin1Char('"') + pdfSafeText(f.query.trimmed()) + QLatin1Char('"');
  t.showing = showing.join(QStringLiteral(" \u00B7 "));

  t.headers << QStringLiteral("Date");
  if (c.colNote) t.headers << QStringLiteral("Note");
  if (c.stmtColAddedBy) t.headers << QStringLiteral("Added by");
  // Amount columns begin after the optional text columns. With Note and Added by both on this is
  // 3, so columns 3 and 4 are numbers, and 5 too when Balance is shown.
  const int firstNumber = t.headers.size();
  t.headers << QStringLiteral("In (+)") << QStringLiteral("Out (-)");
  if (balanceCol) t.headers << QStringLiteral("Balance");
  for (int i = firstNumber; i < t.headers.size(); ++i) t.numberColumns.insert(i);

  // The opening row needs a column that can hold its amount: Balance, or Note when there is no
  // balance column. A narrowed list has no opening to start from.
  if (in.balanceAllowed && !t.narrowed && (balanceCol || c.colNote)) {
    t.openingRow = true;
    QStringList r;
    // Dated by the start of the period, else by the wallet's opening day, else left blank.
    r << (f.from ? day(*f.from) : in.wallet.openingAsOf() ? day(*in.wallet.openingAsOf()) : QString());
    if (c.colNote)
      r << (balanceCol ? QStringLiteral("Opening balance")
                       : QStringLiteral("Opening balance: ") + money(in.opening, in.currency));
    if (c.stmtColAddedBy) r << QString();
    // Blank In and Out cells keep the row as long as the headers; each optional cell has to follow
    // the same conditions and order as its header.
    r << QString() << QString();
    if (balanceCol) r << money(in.opening, in.currency);
    t.rows << r;
  }
  // Starts where the closing sum does, so the last row's balance equals it: 10000, then 15000
  // after 5000 in, then 13000 after 2000 out.
  qint64 running = t.narrowed ? 0 : in.opening;
  for (const WalletTransaction& tx : in.rows) {
    QStringList r;
    r << day(tx.txDate());
    if (c.colNote) {
      const bool personal = tx.sourceId() && in.personalIds.contains(*tx.sourceId());
      // For a viewer limited to assigned entries, an entry row hides its note unless its source id
      // is known to be among the visible ones; a missing id hides it too.
      const bool hide = tx.source() == u"entry" && in.entryScope &&
                        (!tx.sourceId() || !in.visibleEntryIds.contains(*tx.sourceId()));
      r << stmtNoteCell(pdfSafeText(tx.note().value_or(QString())), tx.source(), hide, personal);
    }
    // An author with no known name is printed as a dash.
    if (c.stmtColAddedBy) r << in.names.value(tx.createdBy().value_or(QString()), QStringLiteral("-"));
    const bool inDir = tx.direction() == u"in";
    r << (inDir ? money(tx.amountPaisa(), in.currency) : QString());
    r << (inDir ? QString() : money(tx.amountPaisa(), in.currency));
    running += inDir ? tx.amountPaisa() : -tx.amountPaisa();
    if (balanceCol) r << money(running, in.currency);
    t.rows << r;
  }
  return t;
}

namespace {

// The heading with a short accent bar under it; a thinner pale line fills the rest of the width.
BlockPtr stmtTitle(const QString& text, const QColor& accent) {
  return column({pdf::text(text, 15, true, colors::ink), vspace(4),
                 row({sized(box(empty(), BoxStyle{accent}), 70, 2.6),
                      flexed(sized(box(empty(), BoxStyle{QColor(0xE2, 0xEA, 0xEF)}), std::nullopt, 0.7))},
                     Align::Start)});
}

// Each card has its own setting, and the closing one also needs the right to see the balance. With
// none left the result is an empty block, without the space above.
BlockPtr stmtCards(const WalletStatementTable& t, const PdfDocConfig& c, bool balanceAllowed, const QString& currency) {
  struct Card {
    QString label;
    qint64 amount;
    QColor color;
  };
  QList<Card> cards;
  if (c.stmtShowIn) cards << Card{QStringLiteral("Total in"), t.totalIn, colors::green};
  if (c.stmtShowOut) cards << Card{QStringLiteral("Total out"), t.totalOut, colors::red};
  if (c.stmtShowClosing && balanceAllowed)
    cards << Card{t.narrowed ? QStringLiteral("Net of shown entries") : QStringLiteral("Closing balance"), t.closing,
                  t.closing < 0 ? colors::red : colors::green};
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
    // Flexed boxes share the row's width, so one, two or three cards fill the line.
    boxes << flexed(box(column({std::make_shared<TextBlock>(cards[i].label.toUpper(), label), vspace(2.5),
                                pdf::text(pdfSafeText(money(cards[i].amount, currency)), 11.5, true, cards[i].color)}),
                        st));
  }
  return column({vspace(10), row(boxes, Align::Start)});
}

}  // namespace

QByteArray buildWalletStatementPdfBytes(const ChromeInputs& chromeIn, const WalletStatementInput& in,
                                        std::optional<PdfDocConfig> configOverride) {
  ChromeOptions co;
  co.configOverride = std::move(configOverride);
  const PdfChrome chrome = loadPdfChrome(chromeIn, QStringLiteral("statement_wallet"), co);
  const PdfDocConfig& c = chrome.config;
  const PageFormat fmt = paperFormat(c.paperSize);
  // Takes off the 24 margin on both sides, which has to match the margin given to doc.format
  // below: a page 595 wide leaves 547.
  const double W = fmt.width - 48;
  const WalletStatementTable t = walletStatementTable(in, c);
  UrduTableOptions to;
  // Worked out once from all rows and used for both tables, so the headers repeated on later pages
  // line up with the columns.
  to.columnWidths = pdfAutoColumnWidths(t.headers, t.rows);
  to.zebra = QColor(0xEB, 0xF3, 0xF7);
  const BlockPtr table = pdfUrduTable(c.accent(), t.headers, t.numberColumns, t.rows, W, to);
  // The same table without rows, which leaves just its header line.
  const BlockPtr repeated = pdfUrduTable(c.accent(), t.headers, t.numberColumns, {}, W, to);
  MultiPage doc;
  doc.format = {fmt.width, fmt.height, 24};
  doc.header = [chrome, repeated](const PageContext& p) {
    BlockPtr head = chrome.headerFor(p);
    // The first page carries the real table with its own header in the content; later pages get
    // the repeated one under the page head.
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
  doc.content << stmtCards(t, c, in.balanceAllowed, in.currency);
  doc.content << vspace(10) << buildInfoCard(pdfSafeText(in.title), QStringLiteral("Statement for"), info, {}, W);
  doc.content << vspace(12) << table;
  if (chrome.signature) doc.content << vspace(26) << aligned(chrome.signature, Qt::AlignRight);
  return renderPdf(doc, QStringLiteral("Account Statement"));
}

// Collects everything the statement needs in one go, including what must be hidden from this
// viewer, so the builder makes no permission checks of its own.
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
  // Loaded only for viewers without the permission. An empty set therefore means that no row is to
  // be masked as personal.
  if (!canSeePersonal && biz) in.personalIds = watchPersonalExpenseIds(db, *biz)->value();
  // A set scope limits the viewer to the entries assigned to that user. It narrows the rows query
  // and also decides which entry notes stay readable.
  const std::optional<QString> scope = c.read(assignedFilterUserIdProvider);
  if (scope && biz) {
    in.entryScope = true;
    in.visibleEntryIds = Phase1Queries(db).assignedEntryIdsOnce(*biz, *scope);
  }
  WalletRepo& repo = c.read(walletRepoProvider);
  in.rows = repo.statementRows(wallet.id(), scope, filter, !canSeePersonal);
  // The balance just before the period starts, so that the rows continue from it.
  in.opening = repo.balanceBefore(wallet.id(), filter.from);
  if (biz) {
    const auto members = query::queryMapped<std::pair<QString, QString>>(
        db.connection(),
        QStringLiteral("SELECT user_id, permissions_json FROM business_members WHERE business_id = ? AND deleted_at IS NULL"),
        [](const sqlite::Statement& s) { return std::make_pair(s.text(0), s.text(1)); }, *biz);
    for (const auto& [user, perms] : members)
      if (const auto name = walletEmployeeName(perms)) in.names.insert(user, *name);
  }
  // Comes after the members, so it replaces the viewer's own name if one was added.
  if (const auto me = currentUserId()) in.names.insert(*me, QStringLiteral("Me"));
  return in;
}

// The callbacks can run long after the call, while a dialog is open, so they hold a guarded
// pointer; a message for a closed screen is dropped.
PresentContext walletPresentContext(QWidget* screen) {
  PresentContext ctx;
  QPointer<QWidget> guard = screen;
  ctx.strings = &currentStrings();
  ctx.mounted = [guard] { return !guard.isNull(); };
  ctx.snack = [guard](const QString& text) {
    if (guard) showSnack(guard, text);
  };
  ctx.choose = [guard](const QString& fileName) -> QCoro::Task<DocChoice> {
    return docReadyDialog(guard, fileName, currentStrings());
  };
  return ctx;
}

namespace {
// Takes its input by value: the coroutine frame then owns the copies, however long the build
// lasts.
QCoro::Task<QByteArray> buildStatementTask(ChromeInputs chrome, WalletStatementInput in) {
  co_return buildWalletStatementPdfBytes(chrome, in);
}
}  // namespace

// Arguments come by value because the caller may be gone at the first wait. Screen and container
// are guarded, and have to be tested again after each wait before they are used.
QCoro::Task<> shareWalletStatement(QPointer<QWidget> screen, QPointer<ProviderContainer> container, Wallet wallet,
                                   WalletTxFilter filter, std::optional<QString> addedByLabel, bool asPng) {
  if (!screen || !container) co_return;
  const Strings& s = currentStrings();
  const QString name = walletDisplayName(s, wallet);
  auto gate = docGenApprovalOk(screen, *container, QStringLiteral("statement_wallet"),
                               QStringLiteral("Statement for ") + name, wallet.id());
  const bool ok = co_await gate;
  if (!ok || !screen || !container) co_return;
  // Fixes an open end before the rows are read, so the query and the printed period share the same
  // end.
  if (filter.from && !filter.to) filter.to = Clock::current().now();
  try {
    const WalletStatementInput in = walletStatementInputFor(*container, wallet, name, filter, addedByLabel);
    const ChromeInputs chrome = walletChromeInputs(*container);
    // The task is made when the runner asks for it, from copies held by the lambda.
    std::function<QCoro::Task<QByteArray>()> build = [chrome, in] { return buildStatementTask(chrome, in); };
    auto building = runWithProgress<QByteArray>(screen, build, s[Txt::creatingStatement]);
    const QByteArray bytes = co_await building;
    if (!screen || !container) co_return;
    auto presenting = presentPdf(walletPresentContext(screen), bytes, walletStatementFileName(wallet, name), asPng);
    co_await presenting;
    // From here on only the container is needed: a closed screen does not stop the log entry.
    if (!container) co_return;
    AppDb& db = container->read(dbProvider);
    // Reached once presenting has ended without an exception, so a failed build or presentation
    // leaves no entry. The amount logged is the balance in the wallet copy passed in at the start.
    db.transaction([&] {
      Payload after;
      after.set("wallet_id", wallet.id()).set("amount_paisa", wallet.balancePaisa());
      OutboxTx(db).writeEditLog({QStringLiteral("create"), walletActor(), wallet.businessId(), wallet.id(),
                                 QStringLiteral("statement"), std::nullopt, after});
    });
    startWalletSync(*container, screen);
  } catch (const std::exception& e) {
    if (screen) showSnack(screen, errorText(e), SnackOptions{std::nullopt, true, {}});
  }
}

// Without an active business, or when its row is not found, the business part keeps its defaults.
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
          // The indexes follow the order of the columns in the SELECT, so both must change
          // together.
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
