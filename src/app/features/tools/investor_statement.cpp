/*
 * Turns investors' ledger lines into printable statements and hands the finished PDF or page
 * images to the user. The two share functions drive the work: they ask for a filter, gather the
 * chrome inputs and data, build the bytes behind a progress dialog and then present them. Both PDF
 * builders rest on the same page frame, title, card and table helpers, and the ledger table is
 * built in one place for the single statement and for the per-investor details of the combined
 * one. The builders take all their data as arguments, so screen and container matter just to the
 * share and read steps. Those steps hold both as guarded pointers and test them again after
 * waiting, because either may be destroyed meanwhile.
 */
#include "features/tools/investor_statement.h"

#include <stdexcept>

#include <QRegularExpression>

#include <algorithm>

#include "core/db/app_db.h"
#include "core/db/long_job.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/pdf/pdf_images.h"
#include "core/pdf/pdf_layout.h"
#include "core/pdf/pdf_present.h"
#include "core/pdf/pdf_text.h"
#include "core/providers/provider_container.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/repos/money_providers.h"
#include "core/repos/repo_base.h"
#include "core/repos/wallet_repo.h"
#include "core/sync/request_sync.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/tools/investor_filter_pages.h"
#include "features/tools/investor_list_logic.h"
#include "features/common/money/tools_support.h"
#include "features/common/documents/wallet_statement_pdf.h"

namespace qirvane {

using namespace pdf;
using db::InvestorTxn;

namespace {
// The day is taken in local time, so a line stored late in the evening UTC can print under the
// next date.
QString stmtDay(const QDateTime& t) { return t.toLocalTime().toString(QStringLiteral("dd/MM/yyyy")); }
qint64 sizeOf(qint64 v) { return v < 0 ? -v : v; }
// Profit still owed: what was added, less what was paid out and what was moved into capital. With
// 1,000 added, 400 paid and 100 moved, 500 is due. The result goes below zero when more was paid
// than added.
qint64 dueOf(const InvestorTotals& t) { return t.profitAddedPaisa - t.profitPaidPaisa - t.profitToCapitalPaisa; }

// Strips the lines down to kind and amount, which is all investorTotals is given. Dates play no
// part, so a caller that wants a period must pick the lines first.
InvestorTotals totalsOf(const QList<InvestorTxn>& lines) {
  QList<InvestorLine> in;
  in.reserve(lines.size());
  for (const auto& l : lines) in.append({l.kind(), l.amountPaisa()});
  return investorTotals(in);
}

const QColor kBlue(0x03, 0x69, 0xA1), kGreen(0x15, 0x80, 0x3D), kRed(0xDC, 0x26, 0x26), kGrey(0x62, 0x70, 0x77);

struct StmtCard {
  QString label;
  qint64 amount;
  QColor color;
};

// Draws the heading over a short accent bar, with a thin grey rule that flexes to fill the rest of
// the width.
BlockPtr stmtTitle(const QString& text, const QColor& accent) {
  return column({pdf::text(text, 15, true, colors::ink), vspace(4),
                 row({sized(box(empty(), BoxStyle{accent}), 70, 2.6),
                      flexed(sized(box(empty(), BoxStyle{QColor(0xD8, 0xE2, 0xE7)}), std::nullopt, 0.7))},
                     Align::Start)});
}

// Lays the cards side by side in equal flexed boxes. With no cards it returns an empty block, so
// the 10 points of space above the row vanish too when the configuration switches every card off.
BlockPtr stmtCards(const QList<StmtCard>& cards, const QString& currency) {
  if (cards.isEmpty()) return empty();
  QList<BlockPtr> boxes;
  for (int i = 0; i < cards.size(); ++i) {
    // The gap goes before every card except the first, so three cards get two gaps and the row
    // stays flush with both edges.
    if (i > 0) boxes << hspace(8);
    BoxStyle st;
    st.border = QColor(0xD8, 0xE2, 0xE7);
    st.borderWidth = 0.8;
    st.radius = 7;
    st.padding = QMarginsF(9, 7, 9, 7);
    TextStyle label{6.5, false, kGrey, 0.4};
    boxes << flexed(box(column({std::make_shared<TextBlock>(pdfSafeText(cards[i].label.toUpper()), label), vspace(3),
                                pdf::text(formatPaisaAscii(cards[i].amount, currency), 11.5, true, cards[i].color)}),
                        st));
  }
  return column({vspace(10), row(boxes, Align::Start)});
}

BlockPtr stmtTable(const QColor& accent, const QStringList& headers, const QSet<int>& right,
                   const QList<QStringList>& rows, const QSet<int>& bold, double width) {
  UrduTableOptions o;
  // The widths come from the headers and all the rows. stmtFrame makes the same call with the same
  // 1.25 and 8; change one without the other and the repeated header no longer lines up with the
  // columns below it.
  o.columnWidths = pdfAutoColumnWidths(headers, rows, {}, 1.25, 8);
  o.zebra = QColor(0xEB, 0xF3, 0xF7);
  o.boldRows = bold;
  return pdfUrduTable(accent, headers, right, rows, width, o);
}

// The page frame: the chrome, the main table's header again from page 2 on, the footer.
MultiPage stmtFrame(const PdfChrome& chrome, const QStringList& headers, const QSet<int>& right,
                    const QList<QStringList>& rows, double width) {
  const PageFormat fmt = paperFormat(chrome.config.paperSize);
  UrduTableOptions head;
  // Measured against the full rows although the repeated table is built with none. Measuring the
  // headers alone would give other widths than the main table has.
  head.columnWidths = pdfAutoColumnWidths(headers, rows, {}, 1.25, 8);
  const BlockPtr repeated = pdfUrduTable(chrome.config.accent(), headers, right, {}, width, head);
  MultiPage doc;
  // The margin of 24 on both sides is what the builders subtract as 48 to get their content width.
  // The two numbers must change together.
  doc.format = {fmt.width, fmt.height, 24};
  // Chrome and the header block are captured by value, since the document is returned and its
  // header and footer run after this function's locals are gone.
  doc.header = [chrome, repeated](const PageContext& p) {
    BlockPtr h = chrome.headerFor(p);
    // Page index 0 gets the chrome alone, because the main table brings its own header row there.
    if (p.index == 0) return h;
    return column({h, repeated, vspace(6)});
  };
  doc.footer = [chrome](const PageContext& p) { return chrome.footerFor(p); };
  return doc;
}
}  // namespace

// Compares the stored kind exactly, case included. Labels are fixed English and do not go through
// the language strings.
QString investorKindLabelEn(const QString& kind) {
  if (kind == u"opening") return QStringLiteral("Starting money");
  if (kind == u"invest_in") return QStringLiteral("Money added");
  if (kind == u"invest_out") return QStringLiteral("Money returned");
  if (kind == u"profit_add") return QStringLiteral("Profit added");
  if (kind == u"profit_pay") return QStringLiteral("Profit paid");
  if (kind == u"profit_to_invest") return QStringLiteral("Profit kept as investment");
  if (kind == u"adjust") return QStringLiteral("Correction");
  return QStringLiteral("Entry");
}

// Builds headers, an optional brought-forward row, the filtered lines and a totals row. All four
// add their cells under the same configuration switches in the same order, so a new column must be
// added at the same position in each of them or the cells shift under the wrong headings.
InvestorKhataTable buildInvestorKhataTable(const QHash<QString, QString>& accountLines, const PdfDocConfig& c,
                                           const QString& currency, const InvestorTxnFilter& filter,
                                           const QList<InvestorTxn>& linesIn, bool withoutBroughtForward) {
  InvestorKhataTable t;
  t.headers << QStringLiteral("Date");
  if (c.istmColType) t.headers << QStringLiteral("Type");
  if (c.istmColNote) t.headers << QStringLiteral("Details");
  if (c.istmColAccount) t.headers << QStringLiteral("Account");
  // The money columns start after the text columns that are switched on. With Date, Type and
  // Account shown this is 3, and columns from 3 onward are right-aligned.
  const int firstMoney = int(t.headers.size());
  if (c.istmColIn) t.headers << QStringLiteral("In (+)");
  if (c.istmColOut) t.headers << QStringLiteral("Out (-)");
  if (c.istmColCapital) t.headers << QStringLiteral("Investment");
  if (c.istmColProfitDue) t.headers << QStringLiteral("Profit to pay");
  for (int i = firstMoney; i < t.headers.size(); ++i) t.rightAligned.insert(i);

  QList<InvestorTxn> lines = linesIn;
  // The running figures depend on this order. Lines with the same time are settled by id, so the
  // same ledger prints the same way whatever order the caller passes.
  std::stable_sort(lines.begin(), lines.end(), [](const InvestorTxn& a, const InvestorTxn& b) {
    return a.txDate() != b.txDate() ? a.txDate() < b.txDate() : a.id() < b.id();
  });
  const auto money = [&currency](qint64 v) { return formatPaisaAscii(v, currency); };

  // The figures of the lines before the first day, whatever their kind or amount.
  QList<InvestorTxn> earlier;
  if (!withoutBroughtForward && filter.from) {
    // The first day counts from local midnight, whatever time of day the filter carries. A filter
    // of 10 March 15:30 brings forward the lines before 10 March 00:00, and a line at 09:00 that
    // day is not among them.
    const QDateTime start = filter.from->toLocalTime().date().startOfDay();
    for (const auto& l : lines)
      if (l.txDate() < start) earlier.append(l);
  }
  const InvestorTotals before = totalsOf(earlier);
  // The running figures start from the earlier lines, even when the brought-forward row itself is
  // switched off. Without earlier lines both start at zero.
  qint64 capital = earlier.isEmpty() ? 0 : before.capitalPaisa;
  qint64 due = earlier.isEmpty() ? 0 : dueOf(before);

  // The row needs somewhere to show a figure, so it is left out when the Investment, Profit and
  // Details columns are all off. In that case the sums are still carried into the running figures.
  if (!withoutBroughtForward && c.istmShowOpening && !earlier.isEmpty() &&
      (c.istmColCapital || c.istmColProfitDue || c.istmColNote)) {
    QStringList r{stmtDay(*filter.from)};
    if (c.istmColType) r << QStringLiteral("Brought forward");
    // When the Investment column is off, the capital brought forward is written into the Details
    // text instead, so it is not lost from the page.
    if (c.istmColNote)
      r << (c.istmColCapital ? QStringLiteral("Everything before this day") : QStringLiteral("Brought forward: ") + money(capital));
    if (c.istmColAccount) r << QString();
    if (c.istmColIn) r << QString();
    if (c.istmColOut) r << QString();
    if (c.istmColCapital) r << money(capital);
    if (c.istmColProfitDue) r << money(due);
    t.rows << r;
  }

  qint64 inTotal = 0, outTotal = 0;
  for (const auto& l : lines) {
    // A line dropped by any of the next four tests changes neither the running figures nor the
    // totals. Under a group or amount filter, the running columns therefore follow the printed
    // lines and are not the investor's full balance.
    if (!investorInWindow(l.txDate(), filter.from, filter.to)) continue;
    if (!investorKindInGroup(l.kind(), filter.group)) continue;
    // Limits are compared with the size of the amount, ignoring its sign. A correction of -500
    // passes a minimum of 300, and both limits are inclusive.
    const qint64 size = sizeOf(l.amountPaisa());
    if (filter.minPaisa && size < *filter.minPaisa) continue;
    if (filter.maxPaisa && size > *filter.maxPaisa) continue;
    // A line can move capital and profit at once, and In or Out shows the net of the two. Take
    // effects (capital, profit) of (+1,000, 0), (0, +200) and (+200, -200): In shows 1,000, then
    // 200, then blank, while the running pair goes 1,000/0, 1,000/200, 1,200/0.
    const InvestorEffect e = effectOf(l.kind(), l.amountPaisa());
    const qint64 total = e.capitalPaisa + e.profitPaisa;
    capital += e.capitalPaisa;
    due += e.profitPaisa;
    QStringList r{stmtDay(l.txDate())};
    if (c.istmColType) r << investorKindLabelEn(l.kind());
    if (c.istmColNote) r << pdfSafeText(l.note().value_or(QString()).trimmed());
    if (c.istmColAccount) {
      // A line without a wallet and a wallet id that has no name in the map both end at constEnd
      // and print a hyphen.
      const auto it = l.walletId() ? accountLines.constFind(*l.walletId()) : accountLines.constEnd();
      r << (it == accountLines.constEnd() ? QStringLiteral("-") : pdfSafeText(*it));
    }
    // A net of zero leaves In and Out both blank. The totals below use the same tests, so they
    // match what the cells show.
    if (c.istmColIn) r << (total >= 1 ? money(total) : QString());
    if (c.istmColOut) r << (total < 0 ? money(-total) : QString());
    if (c.istmColCapital) r << money(capital);
    if (c.istmColProfitDue) r << money(due);
    if (total >= 1) inTotal += total;
    if (total < 0) outTotal += -total;
    t.rows << r;
  }

  // The check is on printed rows, so a brought-forward row alone is enough to get a totals row,
  // with zero In and Out. A wholly empty table gets none.
  if (c.istmTotalsRow && !t.rows.isEmpty()) {
    QStringList r{QString()};
    if (c.istmColType) r << QStringLiteral("Total");
    if (c.istmColNote) r << QString();
    if (c.istmColAccount) r << QString();
    // In and Out are sums of the printed lines and leave out what was brought forward. The
    // Investment and profit cells are the closing running figures, so they include it. With 5,000
    // capital brought forward and one capital line of +1,000, In is 1,000 and Investment is 6,000.
    if (c.istmColIn) r << money(inTotal);
    if (c.istmColOut) r << money(outTotal);
    if (c.istmColCapital) r << money(capital);
    if (c.istmColProfitDue) r << money(due);
    // The size before appending is the index the totals row is about to take, so this must come
    // before the append.
    t.boldRows.insert(int(t.rows.size()));
    t.rows << r;
  }
  return t;
}

QHash<QString, QString> investorAccountNames(WalletRepo& wallets, const QList<InvestorTxn>& lines) {
  QHash<QString, QString> out;
  QSet<QString> seen;
  for (const auto& l : lines) {
    // Ids are marked as seen before the lookup, so a wallet that is not found is also asked for
    // once rather than for every line that names it.
    if (!l.walletId() || seen.contains(*l.walletId())) continue;
    seen.insert(*l.walletId());
    if (const auto w = wallets.getWallet(*l.walletId())) out.insert(*l.walletId(), walletAccountSubEn(*w));
  }
  return out;
}

// Makes the part of a file name that comes from the investor. Every run of other characters
// becomes one hyphen and hyphens at the ends are kept, so "A. B. Shop!" gives "a-b-shop-".
QString investorSafeName(const QString& name) {
  static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9]+"));
  static const QRegularExpression hyphens(QStringLiteral("-+"));
  QString s = name;
  s.replace(other, QStringLiteral("-"));
  s.replace(hyphens, QStringLiteral("-"));
  s = s.toLower();
  // A name written wholly in a non-Latin script collapses to a single hyphen, which would say
  // nothing in a file name.
  if (s.isEmpty() || s.count(QLatin1Char('-')) == s.size()) return QStringLiteral("investor");
  return s;
}

QString investorPeriodText(const std::optional<QDateTime>& from, const std::optional<QDateTime>& to) {
  if (!from && !to) return QStringLiteral("All time");
  const QString a = from ? stmtDay(*from) : QStringLiteral("Start");
  // The open end is printed as today's date from the app clock, so the same open filter gives a
  // different text on another day.
  const QString b = stmtDay(to ? *to : Clock::current().now());
  return a + QStringLiteral(" - ") + b;
}

// Builds the single statement. The cards and the share describe the whole ledger, while the table
// follows the filter, so the two can differ on the same page.
QByteArray buildInvestorStatementPdfBytes(const ChromeInputs& chromeIn, const QList<InvestorCalcRecord>& calculations,
                                          const QString& currency, const InvestorTxnFilter& filter,
                                          const db::Investor& investor, const QList<InvestorTxn>& lines,
                                          qint64 totalCapital, const QHash<QString, QString>& accountLines,
                                          std::optional<PdfDocConfig> configOverride) {
  ChromeOptions co;
  co.configOverride = std::move(configOverride);
  const PdfChrome chrome = loadPdfChrome(chromeIn, QStringLiteral("statement_investor"), co);
  const PdfDocConfig& c = chrome.config;
  // The content width is the paper width less the frame's margin of 24 on both sides.
  const double W = paperFormat(c.paperSize).width - 48;

  const InvestorTotals totals = totalsOf(lines);
  // An investor with no ledger lines falls back to the amount stored on his own record. Once there
  // are lines, they alone decide, even if they sum to zero.
  const qint64 capital = totals.lines > 0 ? totals.capitalPaisa : investor.amountPaisa();
  // A narrowed filter turns the brought-forward part off: earlier lines of every kind would
  // otherwise be mixed into running figures that follow just some of the lines. The account names
  // are passed along just when their column prints.
  const InvestorKhataTable table = buildInvestorKhataTable(c.istmColAccount ? accountLines : QHash<QString, QString>{}, c,
                                                           currency, filter, lines, filter.narrowed());
  const qint64 shareBp = capitalShareBp(capital, totalCapital);
  // As soon as the table covers less than everything, the cards are marked as all-time figures, so
  // that a reader does not try to match them with the table's totals.
  const bool marked = filter.narrowed() || filter.from || filter.to;
  const QString allTime = marked ? QStringLiteral(" (all time)") : QString();

  QList<StmtCard> cards;
  if (c.istmShowCapital) cards << StmtCard{QStringLiteral("Investment") + allTime, capital, kBlue};
  if (c.istmShowProfitAdded) cards << StmtCard{QStringLiteral("Profit added") + allTime, totals.profitAddedPaisa, kGreen};
  if (c.istmShowProfitPaid) cards << StmtCard{QStringLiteral("Profit paid") + allTime, totals.profitPaidPaisa, kGrey};
  if (c.istmShowProfitDue) {
    const qint64 due = dueOf(totals);
    // Grey when nothing is due. Any other amount is red, including a negative one.
    cards << StmtCard{QStringLiteral("Profit to pay") + allTime, due, due == 0 ? kGrey : kRed};
  }

  QList<QPair<QString, QString>> info;
  if (c.istmShowDetails) {
    const QString shop = investor.shopName().value_or(QString()).trimmed();
    const QString phone = investor.phone().value_or(QString()).trimmed();
    if (!shop.isEmpty()) info << qMakePair(QStringLiteral("Shop"), pdfSafeText(shop));
    if (!phone.isEmpty()) info << qMakePair(QStringLiteral("Phone"), pdfSafeText(phone));
    info << qMakePair(QStringLiteral("Partner"), investorKindOf(investor.kind()) == InvestorKind::working
                                                     ? QStringLiteral("Working partner")
                                                     : QStringLiteral("Sleeping partner"));
    // The share needs a positive total to be measured against, so the row is left out otherwise.
    if (totalCapital > 0)
      info << qMakePair(QStringLiteral("Share"), percentText(shareBp) + QStringLiteral("% of all investment"));
  }
  info << qMakePair(QStringLiteral("Period"), investorPeriodText(filter.from, filter.to));
  QStringList showing;
  switch (filter.group) {
    case InvestorKindGroup::all: break;
    case InvestorKindGroup::investment: showing << QStringLiteral("Investment lines only"); break;
    case InvestorKindGroup::profit: showing << QStringLiteral("Profit lines only"); break;
    case InvestorKindGroup::moneyIn: showing << QStringLiteral("Money in only"); break;
    case InvestorKindGroup::moneyOut: showing << QStringLiteral("Money out only"); break;
  }
  // A missing limit leaves its side of the dash blank: a minimum alone prints as the amount
  // followed by " - ".
  if (filter.minPaisa || filter.maxPaisa)
    showing << (filter.minPaisa ? formatPaisaAscii(*filter.minPaisa, currency) : QString()) + QStringLiteral(" - ") +
                   (filter.maxPaisa ? formatPaisaAscii(*filter.maxPaisa, currency) : QString());
  if (!showing.isEmpty()) info << qMakePair(QStringLiteral("Showing"), showing.join(QStringLiteral(" | ")));

  // The frame must get the same headers, rows and width as the main table below, since its
  // repeated header is measured from them.
  MultiPage doc = stmtFrame(chrome, table.headers, table.rightAligned, table.rows, W);
  doc.content << stmtTitle(QStringLiteral("Investor Statement"), c.accent());
  doc.content << stmtCards(cards, currency);
  doc.content << vspace(10) << buildInfoCard(pdfSafeText(investor.name()), QStringLiteral("Statement for"), info, {}, W);
  doc.content << vspace(12)
              << stmtTable(c.accent(), table.headers, table.rightAligned, table.rows, table.boldRows, W);
  // Calculations are printed as passed in; the statement's filter is not applied to them.
  if (c.istmShowCalcs && !calculations.isEmpty()) {
    QList<QStringList> rows;
    for (const auto& k : calculations)
      rows << QStringList{stmtDay(k.calculatedAt), k.note.isEmpty() ? QStringLiteral("-") : pdfSafeText(k.note),
                          percentText(k.shareBp) + QStringLiteral("%"), formatPaisaAscii(k.sharePaisa, currency)};
    const QStringList headers{QStringLiteral("Date"), QStringLiteral("Calculation"), QStringLiteral("Share"),
                              QStringLiteral("His money")};
    doc.content << vspace(16) << stmtTitle(QStringLiteral("Calculations he was in"), c.accent()) << vspace(8)
                << stmtTable(c.accent(), headers, {2, 3}, rows, {}, W);
  }
  // The signature is optional and comes last, after whichever tables were printed.
  if (chrome.signature) doc.content << vspace(26) << aligned(chrome.signature, Qt::AlignRight);
  return renderPdf(doc, QStringLiteral("Investor Statement"));
}

// Builds the combined statement in one of two shapes. Without dates it shows standing figures:
// investment, share, profit given, paid and due. With a first or last day it shows what moved in
// that period. Headers, cells, totals row and cards all branch on the same flag and must stay in
// step.
QByteArray buildAllInvestorsStatementPdfBytes(const ChromeInputs& chromeIn, const QString& currency,
                                              const QList<InvestorSheetRow>& rows, const InvestorListFilter& filter,
                                              const QStringList& showing, const QHash<QString, QString>& accountLines,
                                              std::optional<PdfDocConfig> configOverride) {
  ChromeOptions co;
  co.configOverride = std::move(configOverride);
  const PdfChrome chrome = loadPdfChrome(chromeIn, QStringLiteral("statement_investor"), co);
  const PdfDocConfig& c = chrome.config;
  const double W = paperFormat(c.paperSize).width - 48;
  const bool period = filter.from || filter.to;
  const auto money = [&currency](qint64 v) { return formatPaisaAscii(v, currency); };

  qint64 invest = 0, in = 0, out = 0, given = 0, paid = 0, due = 0;
  for (const auto& r : rows) {
    invest += r.capitalPaisa;
    in += r.period.moneyInPaisa;
    out += r.period.moneyOutPaisa;
    // Profit given is the one figure printed in both shapes, so its source switches with the
    // period. Paid and due always come from the whole ledger and are printed just when no period
    // is set.
    given += period ? r.period.profitAddedPaisa : r.totals.profitAddedPaisa;
    paid += r.totals.profitPaidPaisa;
    due += dueOf(r.totals);
  }

  QStringList headers{QStringLiteral("Investor")};
  if (c.istmAllColShop) headers << QStringLiteral("Shop");
  if (c.istmAllColPhone) headers << QStringLiteral("Phone");
  if (c.istmAllColType) headers << QStringLiteral("Partner");
  const int firstMoney = int(headers.size());
  // The three period columns are fixed; the switches for share and for profit given, paid and due
  // apply to the other shape.
  if (period) {
    headers << QStringLiteral("Money in") << QStringLiteral("Profit given") << QStringLiteral("Money out");
  } else {
    headers << QStringLiteral("Investment");
    if (c.istmAllColShare) headers << QStringLiteral("Share");
    if (c.istmAllColProfitGiven) headers << QStringLiteral("Profit given");
    if (c.istmAllColProfitPaid) headers << QStringLiteral("Profit paid");
    if (c.istmAllColProfitDue) headers << QStringLiteral("Profit to pay");
  }
  QSet<int> right;
  for (int i = firstMoney; i < headers.size(); ++i) right.insert(i);

  QList<QStringList> table;
  for (const auto& r : rows) {
    const db::Investor& i = r.investor;
    QStringList cells{pdfSafeText(i.name())};
    if (c.istmAllColShop) cells << pdfSafeText(i.shopName().value_or(QString()).trimmed());
    if (c.istmAllColPhone) cells << pdfSafeText(i.phone().value_or(QString()).trimmed());
    if (c.istmAllColType)
      cells << (i.kind() == u"working" ? QStringLiteral("Working partner") : QStringLiteral("Sleeping partner"));
    if (period) {
      cells << money(r.period.moneyInPaisa) << money(r.period.profitAddedPaisa) << money(r.period.moneyOutPaisa);
    } else {
      cells << money(r.capitalPaisa);
      // The share is measured against the sum of the printed rows, not the whole business. With
      // two investors of 30,000 and 90,000 on the page, the first is measured against 120,000 even
      // if others were filtered out.
      if (c.istmAllColShare) cells << percentText(capitalShareBp(r.capitalPaisa, invest)) + QStringLiteral("%");
      if (c.istmAllColProfitGiven) cells << money(r.totals.profitAddedPaisa);
      if (c.istmAllColProfitPaid) cells << money(r.totals.profitPaidPaisa);
      if (c.istmAllColProfitDue) cells << money(dueOf(r.totals));
    }
    table << cells;
  }
  QSet<int> bold;
  if (c.istmAllTotalsRow && !rows.isEmpty()) {
    QStringList cells{QStringLiteral("Total")};
    if (c.istmAllColShop) cells << QString();
    if (c.istmAllColPhone) cells << QString();
    if (c.istmAllColType) cells << QString();
    if (period) {
      cells << money(in) << money(given) << money(out);
    } else {
      cells << money(invest);
      // The totals row leaves Share blank but still adds the cell, so the profit totals after it
      // stay under their own headings.
      if (c.istmAllColShare) cells << QString();
      if (c.istmAllColProfitGiven) cells << money(given);
      if (c.istmAllColProfitPaid) cells << money(paid);
      if (c.istmAllColProfitDue) cells << money(due);
    }
    bold.insert(int(table.size()));
    table << cells;
  }

  QList<StmtCard> cards;
  if (period) {
    if (c.istmShowCapital) cards << StmtCard{QStringLiteral("Money in"), in, kGreen};
    if (c.istmShowProfitAdded) cards << StmtCard{QStringLiteral("Profit given"), given, kBlue};
    // Money out replaces both the paid and the due card, so either switch is enough to show it.
    if (c.istmShowProfitPaid || c.istmShowProfitDue) cards << StmtCard{QStringLiteral("Money out"), out, kRed};
  } else {
    if (c.istmShowCapital) cards << StmtCard{QStringLiteral("Total investment"), invest, kBlue};
    if (c.istmShowProfitAdded) cards << StmtCard{QStringLiteral("Profit given"), given, kGreen};
    if (c.istmShowProfitPaid) cards << StmtCard{QStringLiteral("Profit paid"), paid, kGrey};
    if (c.istmShowProfitDue) cards << StmtCard{QStringLiteral("Profit to pay"), due, due == 0 ? kGrey : kRed};
  }

  QList<QPair<QString, QString>> info;
  info << qMakePair(QStringLiteral("Investors"), QString::number(rows.size()));
  info << qMakePair(QStringLiteral("Period"), investorPeriodText(filter.from, filter.to));
  if (period) info << qMakePair(QStringLiteral("Figures"), QStringLiteral("Only what moved in this period"));
  if (!showing.isEmpty()) info << qMakePair(QStringLiteral("Showing"), pdfSafeText(showing.join(QStringLiteral(" | "))));

  MultiPage doc = stmtFrame(chrome, headers, right, table, W);
  doc.content << stmtTitle(QStringLiteral("All Investors"), c.accent());
  doc.content << stmtCards(cards, currency);
  doc.content << vspace(10) << buildInfoCard(QStringLiteral("All investors"), QStringLiteral("Statement of"), info, {}, W);
  doc.content << vspace(12) << stmtTable(c.accent(), headers, right, table, bold, W);
  if (c.istmAllDetail) {
    // Just the dates are copied, because the list filter chose investors and not lines. The
    // ledgers therefore keep their brought-forward figures.
    InvestorTxnFilter lf;
    lf.from = filter.from;
    lf.to = filter.to;
    const QHash<QString, QString> accounts = c.istmColAccount ? accountLines : QHash<QString, QString>{};
    for (const auto& r : rows) {
      if (r.lines.isEmpty()) continue;
      const InvestorKhataTable k = buildInvestorKhataTable(accounts, c, currency, lf, r.lines, false);
      // Drops an investor with nothing to print for the period. One whose lines are all earlier
      // stays when his brought-forward row is printed.
      if (k.rows.isEmpty()) continue;
      doc.content << vspace(14) << stmtTitle(pdfSafeText(r.investor.name()), c.accent()) << vspace(6)
                  << stmtTable(c.accent(), k.headers, k.rightAligned, k.rows, k.boldRows, W);
    }
  }
  if (chrome.signature) doc.content << vspace(26) << aligned(chrome.signature, Qt::AlignRight);
  return renderPdf(doc, QStringLiteral("All Investors"));
}

// Puts two views of the same ledger in one row: totals and capital over all the lines, and the
// period figures for the filter's dates. An investor without lines gets an empty list, and still
// gets his row.
QList<InvestorSheetRow> investorSheetRows(const QList<db::Investor>& investors, const InvestorLinesById& lines,
                                          const InvestorListFilter& filter) {
  QList<InvestorSheetRow> out;
  out.reserve(investors.size());
  for (const auto& i : investors) {
    const QList<InvestorTxn> his = lines.value(i.id());
    out.append({i, his, totalsFor(lines, i.id()), capitalOf(lines, i), investorPeriodFor(his, filter.from, filter.to)});
  }
  return out;
}

QCoro::Task<QList<InvestorSheetRow>> readInvestorSheetRows(QPointer<ProviderContainer> container, QString businessId,
                                                           QList<db::Investor> shown, InvestorListFilter filter) {
  // Throws rather than returning an empty list, so a vanished container is not mistaken for a
  // business without investors.
  if (!container) throw std::runtime_error("cancelled");
  // The result is held by a shared pointer because the background read fills it through its own
  // copy of the pointer. It must not be read until the wait below has ended.
  auto rows = std::make_shared<QList<InvestorSheetRow>>();
  auto reading = container->read(dbProvider).runBackgroundRead(
      [rows, businessId, shown, filter](sqlite::Connection& conn, const LongJobControl&) {
        const InvestorLinesById lines = investorBookQuery(businessId)(conn).lines;
        // The filter's figures are worked out once for each investor up front, so the filter can
        // ask for them by id without going through the ledger again.
        QHash<QString, InvestorFilterRow> byId;
        for (const auto& i : shown) byId.insert(i.id(), investorFilterRowOf(lines, i));
        const QList<db::Investor> kept = applyInvestorListFilter<db::Investor>(
            shown, filter, [&byId](const db::Investor& i) { return byId.value(i.id()); });
        *rows = investorSheetRows(kept, lines, filter);
      });
  co_await reading;
  co_return *rows;
}

// Partner kind comes first, then status; a filter that narrows neither gives an empty list, and
// the statement then has no Showing row.
QStringList investorShowingLabels(const Strings& s, const InvestorListFilter& filter) {
  QStringList out;
  if (filter.workingOnly) out << (*filter.workingOnly ? s[Txt::shopkeeper] : s[Txt::sleepingPartner]);
  if (filter.status != InvestorListStatus::all) out << investorStatusLabel(s, filter.status);
  return out;
}

namespace {
// The arguments are taken by value so that they live in the coroutine's own frame. Nothing in the
// body waits, so the build runs in one go once started.
QCoro::Task<QByteArray> buildOneTask(ChromeInputs chrome, QList<InvestorCalcRecord> calcs, QString currency,
                                     InvestorTxnFilter filter, db::Investor investor, QList<InvestorTxn> lines,
                                     qint64 totalCapital, QHash<QString, QString> accounts) {
  co_return buildInvestorStatementPdfBytes(chrome, calcs, currency, filter, investor, lines, totalCapital, accounts);
}
// The account lines are looked up only while the business prints the Account column.
bool wantsAccounts(const ChromeInputs& chrome) {
  // Without a business there are no settings to read, and the answer is no.
  return chrome.business &&
         pdfDocConfig(chrome.business->settingsJson, QStringLiteral("statement_investor")).istmColAccount;
}
// Every line of the business is read behind the progress dialog, on a read connection
// off the UI thread; the rows are made there too.
QCoro::Task<QByteArray> readAndBuildAllTask(QPointer<ProviderContainer> container, QString biz, QList<db::Investor> shown,
                                            InvestorListFilter f, ChromeInputs chrome, QString currency,
                                            QStringList showing) {
  auto reading = readInvestorSheetRows(container, biz, shown, f);
  const auto rows = std::make_shared<QList<InvestorSheetRow>>(co_await reading);
  // The container may have gone during the read, and the wallet lookup below needs it.
  if (!container) throw std::runtime_error("cancelled");
  QHash<QString, QString> accounts;
  if (wantsAccounts(chrome)) {
    QList<InvestorTxn> all;
    for (const auto& r : *rows) all += r.lines;
    accounts = investorAccountNames(container->read(walletRepoProvider), all);
  }
  // The filter goes along a second time for its dates, which decide the shape of the document; the
  // rows are already narrowed and ordered.
  co_return buildAllInvestorsStatementPdfBytes(chrome, currency, *rows, f, showing, accounts);
}
}  // namespace

// Runs the combined statement from filter page to presentation. A closed screen, a cancelled
// filter page or a missing business ends it quietly; exceptions after the filter page go to the
// snack bar.
QCoro::Task<> shareAllInvestorsStatement(QPointer<QWidget> screen, QPointer<ProviderContainer> container,
                                         QList<db::Investor> shown, InvestorListFilter filter, bool asPng) {
  if (!screen || !container) co_return;
  const Strings& s = currentStrings();
  // The statement's own copy of the filter: the screen's stays as it is.
  auto chosen = std::make_shared<InvestorListFilter>(filter);
  // The page's callback writes through its own share of the pointer, so the choice outlasts the
  // page and can be read after the wait.
  auto asking = showInvestorListFilterPage(screen, filter, [chosen](const InvestorListFilter& f) { *chosen = f; },
                                           keyedText(s, "invStatement", "Statement"));
  const bool ok = co_await asking;
  if (!ok || !screen || !container) co_return;
  try {
    const InvestorListFilter f = *chosen;
    const auto biz = toolsBusinessOf(*container);
    if (!biz) co_return;
    const QStringList showing = investorShowingLabels(s, f);
    const QString currency = toolsCurrency(*container);
    auto completing = completeChrome(walletChromeInputs(*container));
    const ChromeInputs chrome = co_await completing;
    if (!screen || !container) co_return;
    // Every line of the business is read behind the progress dialog, on a read
    // connection off the UI thread; the rows are made there too.
    std::function<QCoro::Task<QByteArray>()> build = [container, biz = *biz, shown, f, chrome, currency, showing] {
      // The lambda calls a separate coroutine and passes copies. If it were a coroutine itself,
      // its captures would live in the function object and could be gone when the work resumed.
      return readAndBuildAllTask(container, biz, shown, f, chrome, currency, showing);
    };
    auto building = runWithProgress<QByteArray>(screen, build, keyedText(s, "invStatement", "Statement"));
    const QByteArray bytes = co_await building;
    // From here on just the screen is needed; the container has done its part inside the build.
    if (!screen) co_return;
    auto presenting = presentPdf(walletPresentContext(screen), bytes,
                                 QStringLiteral("qirvane-all-investors-statement.pdf"), asPng);
    co_await presenting;
  } catch (const std::exception& e) {
    // An exception can arrive after the screen has closed, and then there is nowhere to show it.
    if (screen) showRefusalOrFailure(screen, e, QStringLiteral("all investors statement"));
  }
}

QCoro::Task<> shareInvestorStatement(QPointer<QWidget> screen, QPointer<ProviderContainer> container,
                                     db::Investor investor, QList<InvestorTxn> lines, InvestorTxnFilter filter,
                                     qint64 totalCapital, bool asPng) {
  if (!screen || !container) co_return;
  const Strings& s = currentStrings();
  // Actor and currency are read before the first wait, so the document and its history line use
  // the values from when the user asked.
  const QString actor = toolsActor();
  const QString currency = toolsCurrency(*container);
  auto chosen = std::make_shared<InvestorTxnFilter>(filter);
  auto asking = showInvestorTxnFilterPage(screen, currency, filter, [chosen](const InvestorTxnFilter& f) { *chosen = f; },
                                          keyedText(s, "invStatement", "Statement"));
  const bool ok = co_await asking;
  if (!ok || !screen || !container) co_return;
  try {
    const InvestorTxnFilter f = *chosen;
    QList<InvestorCalcRecord> calcs;
    const auto history = container->read(investorRepoProvider).watchInvestorHistory(investor.id())->value();  // a copy: the watch is a temporary
    for (const auto& h : history)
      calcs.append({h.split.calculatedAt(), h.split.note().value_or(QString()).trimmed(), h.share.shareBp(),
                    h.share.sharePaisa()});
    auto completing = completeChrome(walletChromeInputs(*container));
    const ChromeInputs chrome = co_await completing;
    if (!screen || !container) co_return;
    // Names are looked up here, before the build, so the build works on plain copies and does not
    // touch the container.
    const QHash<QString, QString> accounts = wantsAccounts(chrome)
                                                 ? investorAccountNames(container->read(walletRepoProvider), lines)
                                                 : QHash<QString, QString>{};
    std::function<QCoro::Task<QByteArray>()> build = [chrome, calcs, currency, f, investor, lines, totalCapital, accounts] {
      return buildOneTask(chrome, calcs, currency, f, investor, lines, totalCapital, accounts);
    };
    auto building = runWithProgress<QByteArray>(screen, build, keyedText(s, "invStatement", "Statement"));
    const QByteArray bytes = co_await building;
    if (!screen || !container) co_return;
    auto presenting = presentPdf(walletPresentContext(screen), bytes,
                                 QStringLiteral("qirvane-") + investorSafeName(investor.name()) +
                                     QStringLiteral("-statement.pdf"),
                                 asPng);
    co_await presenting;
    // The history line comes after presentation. An exception while building or presenting jumps
    // to the catch and leaves no line for a statement that failed.
    if (!container) co_return;
    AppDb& db = container->read(dbProvider);
    writeHistoryLineAfterDocument(db,
                                  {QStringLiteral("create"), actor, investor.businessId(), investor.id(), QStringLiteral("statement"),
                                   std::nullopt, std::nullopt},
                                  QStringLiteral("investor statement"));
    // Asked for after the history line is written, so that the line is already there when the sync
    // is requested.
    requestSync(*container, screen);
  } catch (const std::exception& e) {
    if (screen) showRefusalOrFailure(screen, e, QStringLiteral("investor statement"));
  }
}

}  // namespace qirvane
