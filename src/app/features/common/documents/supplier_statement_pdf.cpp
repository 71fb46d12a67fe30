/*
 * Turns one supplier's stored account, bills, payments and corrections into a printed statement
 * and hands it to the presenter. The data moves in stages: table records become signed rows with
 * an opening and a closing figure, the rows become text cells shaped by the document settings, and
 * the cells are laid out as pages. A positive change raises what is owed to the supplier and a
 * negative one lowers it, and the running balance rests on that sign. The sharing coroutine
 * rechecks its guarded pointers after waiting for the page chrome, because the widget or the
 * container can be destroyed meanwhile.
 */
#include "features/common/documents/supplier_statement_pdf.h"

#include <QRegularExpression>
#include <QWidget>

#include <algorithm>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/tables/money_supplier_rules.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/pdf/pdf_images.h"
#include "core/pdf/pdf_layout.h"
#include "core/pdf/pdf_present.h"
#include "core/pdf/pdf_text.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/util/clock.h"
#include "db/tables/supplier_accounts.h"
#include "db/tables/supplier_corrections.h"
#include "db/tables/supplier_payments.h"
#include "db/tables/supplier_purchases.h"
#include "features/common/documents/wallet_statement_pdf.h"
#include "core/prefs/user_prefs.h"

namespace qirvane {

namespace {

const QColor kSupStmtRed(0xDC, 0x26, 0x26);
const QColor kSupStmtGreen(0x15, 0x80, 0x3D);

// The sign is set here from the kind: a return of 500 gets -500 both as the change and as the
// purchased figure, so it lowers the balance and prints in brackets in the Purchased column. Any
// kind other than "return" counts as a purchase. A blank bill number is left out of the details.
SupplierStatementRow supStmtBill(const db::SupplierPurchase& b) {
  const bool ret = b.kind() == u"return";
  const qint64 a = b.amountPaisa();
  std::optional<QString> number;
  if (b.billNo() && !b.billNo()->trimmed().isEmpty()) number = QStringLiteral("Bill ") + b.billNo()->trimmed();
  SupplierStatementRow r;
  r.date = b.purchaseDate();
  r.id = b.id();
  r.deltaPaisa = ret ? -a : a;
  r.purchasedPaisa = ret ? -a : a;
  r.details = supplierStatementDetails({number, b.note()}, ret ? QStringLiteral("Return") : QStringLiteral("Purchase"));
  return r;
}

// Money going out lowers the debt and money coming in raises it. An outgoing payment of 300 gives
// a change of -300 and paid 300; a refund of 50 gives +50 and paid -50. The bonus tests come
// before the plain direction tests, or a bonus would be labelled as a refund or a payment.
SupplierStatementRow supStmtPayment(const db::SupplierPayment& p) {
  const qint64 a = p.amountPaisa();
  const bool in = p.direction() == u"in";
  const QString reason = p.reason().value_or(QString());
  SupplierStatementRow r;
  r.date = p.paymentDate();
  r.id = p.id();
  QString kind;
  // Here both amounts stay 0, so the row is listed with blank Purchased and Paid cells and leaves
  // the running balance alone. This test must come before the prefix test, which matches the same
  // reason and would book the amount.
  if (in && reason == u"bonus") {
    kind = QStringLiteral("Bonus");
  } else if (reason.startsWith(u"bonus")) {
    kind = QStringLiteral("Bonus");
    r.deltaPaisa = in ? a : -a;
    r.paidPaisa = in ? -a : a;
  } else if (in) {
    kind = QStringLiteral("Refund");
    r.deltaPaisa = a;
    r.paidPaisa = -a;
  } else {
    kind = QStringLiteral("Payment");
    r.deltaPaisa = -a;
    r.paidPaisa = a;
  }
  r.details = supplierStatementDetails({p.method(), p.refNo(), p.note()}, kind);
  return r;
}

// A missing bound is never crossed, so open-ended periods need no special case in the callers. The
// strict comparisons are what keep a row stamped exactly at `from` or `to` inside the period.
bool supStmtBefore(const QDateTime& d, const std::optional<QDateTime>& from) { return from && d < *from; }
bool supStmtAfter(const QDateTime& d, const std::optional<QDateTime>& to) { return to && d > *to; }

// Zero gives an empty cell, so a payment row shows nothing under Purchased. A negative amount
// loses its minus sign and goes in brackets. Balance cells do not pass through here and therefore
// do print a zero.
QString supStmtMoney(qint64 paisa, const QString& currency) {
  if (paisa == 0) return {};
  const QString text = formatPaisaAscii(paisa < 0 ? -paisa : paisa, currency);
  return paisa < 0 ? QStringLiteral("(") + text + QLatin1Char(')') : text;
}

pdf::BlockPtr supStmtTitle(const QString& text, const QColor& accent) {
  using namespace pdf;
  return column({pdf::text(text, 15, true, accent), vspace(4),
                 row({sized(box(empty(), BoxStyle{accent}), 70, 2.6),
                      flexed(sized(box(empty(), BoxStyle{QColor(0xE2, 0xEA, 0xEF)}), std::nullopt, 0.7))},
                     Align::Start)});
}

// The paid and purchased amounts arrive already net of refunds and returns. With all three cards
// switched off an empty block comes back, which also drops the gap above them.
pdf::BlockPtr supStmtCards(const pdf::PdfDocConfig& c, qint64 closing, const QString& currency, qint64 netPaid, qint64 netPurchased) {
  using namespace pdf;
  struct Card {
    QString label;
    qint64 amount;
    QColor color;
  };
  QList<Card> cards;
  if (c.stmtShowIn) cards << Card{QStringLiteral("Total purchased"), netPurchased, kSupStmtRed};
  if (c.stmtShowOut) cards << Card{QStringLiteral("Total paid"), netPaid, kSupStmtGreen};
  // A closing of -200 means the supplier holds an advance and is shown as 200 under that label, in
  // green. Zero keeps the payable label but is green too, as red needs a debt above zero.
  if (c.stmtShowClosing)
    cards << Card{closing < 0 ? QStringLiteral("Advance with supplier") : QStringLiteral("Closing balance (payable)"), closing < 0 ? -closing : closing,
                  closing > 0 ? kSupStmtRed : kSupStmtGreen};
  if (cards.isEmpty()) return empty();
  QList<BlockPtr> boxes;
  for (int i = 0; i < cards.size(); ++i) {
    if (i > 0) boxes << hspace(8);
    BoxStyle st;
    st.border = QColor(0xE2, 0xEA, 0xEF);
    st.borderWidth = 0.8;
    st.radius = 7;
    st.padding = QMarginsF(9, 7, 9, 7);
    TextStyle label{6.5, false, QColor(0x62, 0x70, 0x77), 0.4};
    boxes << flexed(box(column({std::make_shared<TextBlock>(pdfSafeText(cards[i].label.toUpper()), label), vspace(2.5),
                                pdf::text(pdfSafeText(formatPaisaAscii(cards[i].amount, currency)), 11.5, true, cards[i].color)}),
                        st));
  }
  return column({vspace(10), row(boxes, Align::Start)});
}

}  // namespace

// For example, "Bill 12", no value and " late " with the kind "Purchase" give "Bill 12 - late -
// Purchase".
QString supplierStatementDetails(const QList<std::optional<QString>>& parts, const QString& kind) {
  QStringList kept;
  for (const auto& p : parts)
    if (p && !p->trimmed().isEmpty()) kept << p->trimmed();
  if (kept.isEmpty()) return kind;
  return kept.join(QStringLiteral(" - ")) + QStringLiteral(" - ") + kind;
}

SupplierStatementData buildSupplierStatementData(AppDb& db, const QString& businessId, const QString& partyId,
                                                 const std::optional<QDateTime>& from, const std::optional<QDateTime>& to) {
  SupplierStatementData d;
  // A supplier without an account record starts from 0 with no opening date; the bills, payments
  // and corrections are still read.
  const auto account = Phase1Queries(db).getSupplierAccount(supplierAccountIdFor(businessId, partyId));
  const qint64 opening = account ? account->openingOwedPaisa() : 0;
  if (account) d.openingAsOf = account->openingAsOf();
  auto& c = db.connection();
  const auto corrections = query::queryList<db::SupplierCorrectionsTable>(
      c, QStringLiteral("SELECT * FROM supplier_corrections WHERE business_id = ? AND supplier_party_id = ? AND deleted_at IS NULL "
                        "ORDER BY corrected_on, id"),
      businessId, partyId);
  const auto bills = query::queryList<db::SupplierPurchasesTable>(
      c, QStringLiteral("SELECT * FROM supplier_purchases WHERE business_id = ? AND supplier_party_id = ? AND deleted_at IS NULL "
                        "ORDER BY purchase_date, id"),
      businessId, partyId);
  const auto payments = query::queryList<db::SupplierPaymentsTable>(
      c, QStringLiteral("SELECT * FROM supplier_payments WHERE business_id = ? AND supplier_party_id = ? AND deleted_at IS NULL "
                        "ORDER BY payment_date, id"),
      businessId, partyId);
  // `corr` sums the corrections of all dates and is taken out of the stored opening; `periodCorr`
  // sums those within the bounds and goes into the closing figure. Swapping them would misplace
  // corrections dated outside the period.
  qint64 corr = 0;
  qint64 periodCorr = 0;
  QList<SupplierStatementRow> all;
  for (const auto& b : bills) all << supStmtBill(b);
  for (const auto& p : payments) all << supStmtPayment(p);
  for (const auto& k : corrections) {
    corr += k.deltaPaisa();
    if (!supStmtBefore(k.correctedOn(), from) && !supStmtAfter(k.correctedOn(), to)) periodCorr += k.deltaPaisa();
    SupplierStatementRow r;
    r.date = k.correctedOn();
    r.id = k.id();
    r.deltaPaisa = k.deltaPaisa();
    r.details = supplierStatementDetails({k.note()}, QStringLiteral("Balance corrected"));
    all << r;
  }
  // The three lists are sorted one by one but joined end to end, so they must be merged by date
  // before a running balance makes sense. The id settles equal dates, which keeps the order the
  // same from one print to the next.
  std::stable_sort(all.begin(), all.end(), [](const SupplierStatementRow& a, const SupplierStatementRow& b) {
    return a.date != b.date ? a.date < b.date : a.id < b.id;
  });
  // Taking every correction out of the stored opening lets each one count on its own date instead.
  // With a stored 1000 and a +200 correction inside the period, the statement opens at 800 and the
  // correction's row brings it to 1000; without the subtraction the 200 would count twice. A
  // correction before `from` returns through the loop below, and one after `to` stays out.
  qint64 balance = opening - corr;
  for (const auto& r : all) {
    if (supStmtBefore(r.date, from))
      balance += r.deltaPaisa;
    else if (!supStmtAfter(r.date, to))
      d.rows << r;
  }
  d.totals = SupplierQueries(db).supplierTotals(businessId, partyId, from, to);
  d.openingPaisa = balance;
  // The closing comes from the totals and not from the rows. Opening 800, corrections 200,
  // purchased 500, returned 100, paid 300 and refunded 50 close at 1150. A new kind of row that
  // changes the balance must be added to this sum too, or the closing card will disagree with the
  // last running balance.
  d.closingPaisa = balance + periodCorr + d.totals.purchasedPaisa - d.totals.returnedPaisa - d.totals.paidPaisa + d.totals.refundedPaisa;
  return d;
}

// The settings decide which columns exist, and every row must add its cells under the same
// conditions and in the same order as the headers, or its values slip under the wrong heading.
SupplierStatementTable supplierStatementTable(const SupplierStatementData& data, const QString& currency, const std::optional<QDateTime>& from,
                                              const std::optional<QDateTime>& to, const pdf::PdfDocConfig& c, const QDateTime& now) {
  SupplierStatementTable t;
  if (from || to)
    t.period = (from ? formatDate(*from) : QStringLiteral("Start")) + QStringLiteral(" - ") + formatDate(to ? *to : now);
  else
    t.period = QStringLiteral("All time");
  t.headers << QStringLiteral("Date");
  if (c.colNote) t.headers << QStringLiteral("Details");
  // The index of the first money column, 1 or 2 depending on Details; everything from there on is
  // right-aligned.
  const int money = int(t.headers.size());
  t.headers << QStringLiteral("Purchased") << QStringLiteral("Paid");
  if (c.colBalance) t.headers << QStringLiteral("Balance");
  for (int i = money; i < t.headers.size(); ++i) t.rightAligned.insert(i);
  // The opening row needs a column that can hold its amount. Without a Balance column the amount
  // moves into the Details text, and with neither column the row is left out.
  if (c.colBalance || c.colNote) {
    QStringList row{from ? formatDate(*from) : data.openingAsOf ? formatDate(*data.openingAsOf) : QString()};
    if (c.colNote)
      row << (c.colBalance ? QStringLiteral("Opening balance") : QStringLiteral("Opening balance: ") + formatPaisaAscii(data.openingPaisa, currency));
    row << QString() << QString();
    if (c.colBalance) row << formatPaisaAscii(data.openingPaisa, currency);
    t.rows << row;
  }
  // Running starts at the opening even when the opening row is not printed: 800, then a bill of
  // 500 gives 1300, then a payment of 300 gives 1000.
  qint64 running = data.openingPaisa;
  for (const auto& r : data.rows) {
    running += r.deltaPaisa;
    QStringList row{formatDate(r.date)};
    if (c.colNote) row << pdf::pdfSafeText(r.details);
    row << supStmtMoney(r.purchasedPaisa, currency) << supStmtMoney(r.paidPaisa, currency);
    if (c.colBalance) row << formatPaisaAscii(running, currency);
    t.rows << row;
  }
  return t;
}

QByteArray buildSupplierStatementPdfBytes(AppDb& db, const pdf::ChromeInputs& chromeIn, const QString& currency, const db::Party& party,
                                          const std::optional<QDateTime>& from, const std::optional<QDateTime>& to,
                                          std::optional<pdf::PdfDocConfig> configOverride) {
  using namespace pdf;
  const SupplierStatementData data = buildSupplierStatementData(db, party.businessId(), party.id(), from, to);
  ChromeOptions co;
  co.configOverride = std::move(configOverride);
  const PdfChrome chrome = loadPdfChrome(chromeIn, QStringLiteral("statement_supplier"), co);
  const PdfDocConfig& c = chrome.config;
  const PageFormat fmt = paperFormat(c.paperSize);
  // The page margin is 24 on each side, hence 48 less than the paper width; change it together
  // with the 24 in the page format below.
  const double W = fmt.width - 48;
  const SupplierStatementTable t = supplierStatementTable(data, currency, from, to, c, Clock::current().now().toLocalTime());
  UrduTableOptions options;
  options.columnWidths = pdfAutoColumnWidths(t.headers, t.rows);
  options.zebra = QColor(0xEB, 0xF3, 0xF7);
  const BlockPtr table = pdfUrduTable(c.accent(), t.headers, t.rightAligned, t.rows, W, options);
  // The same headers and column widths with no rows give a bare heading strip. Sharing `options`
  // with the full table keeps its columns in line with the rows on later pages.
  const BlockPtr repeated = pdfUrduTable(c.accent(), t.headers, t.rightAligned, {}, W, options);
  MultiPage doc;
  doc.format = {fmt.width, fmt.height, 24};
  // The first page skips the strip because the table brings its own heading there. The captures
  // are copies, so the callbacks do not depend on this function's locals.
  doc.header = [chrome, repeated](const PageContext& p) {
    BlockPtr head = chrome.headerFor(p);
    if (p.index == 0) return head;
    return column({head, repeated, vspace(6)});
  };
  doc.footer = [chrome](const PageContext& p) { return chrome.footerFor(p); };
  QList<QPair<QString, QString>> info;
  const QString shop = party.shopName().value_or(QString()).trimmed();
  if (!shop.isEmpty()) info << qMakePair(QStringLiteral("Shop"), pdfSafeText(shop));
  info << qMakePair(QStringLiteral("Period"), t.period);
  const QList<db::PartyPhone> phones = Phase1Queries(db).phonesOfParty(party.id());
  const QString phone = phones.isEmpty() ? QString() : pdfSafeText(phones.first().phone());
  doc.content << supStmtTitle(QStringLiteral("Supplier Statement"), c.accent());
  doc.content << supStmtCards(c, data.closingPaisa, currency, data.totals.paidPaisa - data.totals.refundedPaisa,
                              data.totals.purchasedPaisa - data.totals.returnedPaisa);
  doc.content << vspace(10) << buildInfoCard(pdfSafeText(party.name()), QStringLiteral("Statement for"), info, {}, W, phone);
  doc.content << vspace(12) << table;
  if (chrome.signature) doc.content << vspace(26) << aligned(chrome.signature, Qt::AlignRight);
  return renderPdf(doc, QStringLiteral("Supplier Statement"));
}

QString supplierStatementFileName(const QString& name) {
  QString slug = name;
  slug.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
  slug.replace(QRegularExpression(QStringLiteral("-+")), QStringLiteral("-"));
  slug = slug.toLower();
  // This also holds for an empty string, where both counts are 0. "A & B Traders" becomes
  // "a-b-traders", while a name with no Latin letters or digits shrinks to "-" and takes the
  // fallback.
  if (slug.count(QLatin1Char('-')) == slug.size()) slug = QStringLiteral("supplier");
  return QStringLiteral("qirvane-") + slug + QStringLiteral("-supplier-statement.pdf");
}

// The parameters are taken by value because a coroutine outlives its caller's statement;
// references could dangle after the first wait. The guarded pointers turn null when their object
// is destroyed, which is what the checks rely on.
QCoro::Task<> shareSupplierStatementPdf(QPointer<ProviderContainer> container, QPointer<QWidget> context, QString currency, db::Party party,
                                        bool asPng, std::optional<QDateTime> from, std::optional<QDateTime> to) {
  if (!container || !context) co_return;
  auto completing = pdf::completeChrome(walletChromeInputs(*container));
  const pdf::ChromeInputs chrome = co_await completing;
  if (!container || !context) co_return;
  const QByteArray bytes = buildSupplierStatementPdfBytes(container->read(dbProvider), chrome, currency, party, from, to);
  if (!context) co_return;
  auto presenting = pdf::presentPdf(walletPresentContext(context), bytes, supplierStatementFileName(party.name()), asPng);
  co_await presenting;
}

}  // namespace qirvane
