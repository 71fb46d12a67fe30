/*
 * Gathers one day's account movements, lays them out as a PDF and presents the result. The day's
 * records are read first, into a single input object that also carries what the viewer may see.
 * The row and figure helpers work from that object and return plain tables, which the builder
 * turns into page blocks, so masking is settled before anything is drawn. Amounts stay whole paisa
 * until they are formatted. The sharing coroutine ties the stages together and checks between its
 * waits that the screen and the container still exist.
 */
#include "features/common/documents/journal_pdf.h"

#include <QHash>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/journal/journal_rules.h"
#include "core/l10n/language_notifier.h"
#include "core/pdf/pdf_images.h"
#include "core/pdf/pdf_layout.h"
#include "core/pdf/pdf_present.h"
#include "core/pdf/pdf_text.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/app_config_repo.h"
#include "core/repos/money_providers.h"
#include "core/repos/wallet_repo.h"
#include "core/util/errors.h"
#include "core/util/time_util.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/money/expense_privacy.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/documents/wallet_statement_pdf.h"
#include "features/common/kit/user_write.h"
#include "core/prefs/user_prefs.h"

namespace qirvane {

// A source missing from the table comes back unchanged, so a new kind prints its raw code rather
// than a blank.
QString rozSourceLabelEn(const QString& source) {
  using namespace pdf;
  static const QHash<QString, QString> labels{
      {QStringLiteral("manual"), QStringLiteral("Cash entry")},
      {QStringLiteral("adjust"), QStringLiteral("Balance correction")},
      {QStringLiteral("transfer"), QStringLiteral("Transfer")},
      {QStringLiteral("expense"), QStringLiteral("Expense")},
      {QStringLiteral("entry"), QStringLiteral("Khata entry")},
      {QStringLiteral("supplier_payment"), QStringLiteral("Supplier")},
      {QStringLiteral("counter_sale"), QStringLiteral("Counter sale")},
      {QStringLiteral("drawing"), QStringLiteral("Owner withdrawal")},
      {QStringLiteral("capital"), QStringLiteral("Owner investment")},
      {QStringLiteral("investor"), QStringLiteral("Investor")},
      {QStringLiteral("employee"), QStringLiteral("Employee")},
      {QStringLiteral("loan"), QStringLiteral("Loan")},
  };
  return labels.value(source, source);
}

// Decides for each leg what the viewer may read, then files it as received or spent. Masking
// replaces the text of a line but does not drop the line, so a personal expense keeps its time and
// account.
RozPdfLines rozPdfLines(const RoznamchaPdfInput& in, const Strings& s) {
  using namespace pdf;
  RozPdfLines out;
  QHash<QString, const RoznamchaAccountDay*> accounts;
  for (const RoznamchaAccountDay& a : in.day.accounts) accounts.insert(a.walletId, &a);
  for (const db::WalletTransaction& leg : in.legs) {
    ZaatiMask mask = ZaatiMask::none;
    // The mask is worked out only for a viewer without the personal expenses gate, which is also
    // the only case in which roznamchaPdfInputFor() fills personalIds.
    if (leg.source() == QLatin1String("expense") && !in.gates.personalExpenses)
      mask = zaatiMaskOf(false, in.personalIds, leg.source(), leg.sourceId());
    bool noteHidden = false;
    // For an assigned user the note of an entry shows only when its id is known to be among
    // theirs. A missing id or a missing id set hides the note, so a gap in the data conceals
    // rather than reveals.
    if (in.assignedUser && leg.source() == QLatin1String("entry"))
      noteHidden = !leg.sourceId() || !in.assignedEntryIds || !in.assignedEntryIds->contains(*leg.sourceId());
    RozPdfLine line;
    const QString note = leg.note().value_or(QString()).trimmed();
    // A personal expense gets a fixed phrase. A note is printed only when nothing masks it and it
    // is not blank; the other cases fall back to the source label, which names the kind of line
    // without quoting the note.
    if (mask == ZaatiMask::personal) line.detail = s[Txt::personalExpense];
    else if (mask == ZaatiMask::none && !noteHidden && !note.isEmpty()) line.detail = pdfSafeText(note);
    else line.detail = rozSourceLabelEn(leg.source());
    const RoznamchaAccountDay* acc = accounts.value(leg.walletId());
    if (!acc || !acc->wallet) line.account = QStringLiteral("-");
    else if (acc->wallet->isCashDefault()) line.account = pdfSafeText(s[Txt::cashInHand]);
    else if (isDrawerWallet(*acc->wallet)) line.account = pdfSafeText(s[Txt::cashInDrawer]);
    else line.account = pdfSafeText(acc->wallet->name());
    line.time = leg.createdAt().toLocalTime().toString(QStringLiteral("HH:mm"));
    // The number is kept even when the amount may not be shown and its text stays empty. The
    // running total, which reads the number, is switched off by the same gate.
    line.paisa = leg.amountPaisa();
    if (in.gates.entryAmounts) line.amount = formatPaisaAscii(leg.amountPaisa(), in.currency);
    // Money moved between own accounts is neither received nor spent, so it is summed apart and
    // skips both lists. Only the out leg counts: a move of 500 with an out and an in leg adds 500
    // and one move, not 1000 and two.
    if (leg.source() == QLatin1String("transfer")) {
      if (leg.direction() == QLatin1String("out")) {
        out.movePaisa += leg.amountPaisa();
        ++out.moveCount;
      }
      continue;
    }
    (leg.direction() == QLatin1String("in") ? out.received : out.spent) << line;
  }
  return out;
}

// Sets received and spent side by side in one grid, pairing them by position and not by time.
// Three received lines and one spent line give three rows, the last two blank on the right.
RozPdfTable rozPdfLineTable(const RozPdfLines& lines, const pdf::PdfDocConfig& c, bool amounts, const QString& currency) {
  using namespace pdf;
  RozPdfTable t;
  const bool running = amounts && c.rozShowRunning;
  // Heads and widths are pushed together so both lists stay the same length whichever columns are
  // switched off. The cells lambda below must add its values in this same order.
  const auto side = [&](const QString& amountHead) {
    QStringList h;
    QList<double> w;
    if (c.rozShowTime) h << QStringLiteral("Time"), w << 0.5;
    if (c.rozShowNote) h << QStringLiteral("Detail"), w << 1.9;
    if (c.rozShowAccount) h << QStringLiteral("Account"), w << 1.0;
    h << amountHead, w << 1.45;
    if (running) h << QStringLiteral("Total"), w << 1.2;
    return std::make_pair(h, w);
  };
  const auto [lh, lw] = side(QStringLiteral("RECEIVED"));
  const auto [rh, rw] = side(QStringLiteral("SPENT"));
  const int per = int(lh.size());
  // The narrow column without a heading separates the halves; its negative width marks a fixed
  // one, which jrWidths() turns into 6 points.
  t.headers = lh + QStringList{QString()} + rh;
  t.widths = lw + QList<double>{-6} + rw;
  // Finds the amount by counting from the end of a half, since the columns before it are optional.
  // With everything on, a half has 5 columns, the amount is at 3 and the total at 4; the right
  // half starts at 6, giving 9 and 10.
  const int amountAt = per - (running ? 2 : 1);
  for (int base : {0, per + 1}) {
    t.rightAligned.insert(base + amountAt);
    if (running) t.rightAligned.insert(base + amountAt + 1);
  }
  // A missing line yields as many blanks as a real one has cells, so the other half stays in its
  // columns. The total is passed by reference and grows from row to row: lines of 500 and 300 show
  // 500 and 800.
  const auto cells = [&](const RozPdfLine* line, qint64& total) {
    QStringList r;
    if (c.rozShowTime) r << (line ? line->time : QString());
    if (c.rozShowNote) r << (line ? line->detail : QString());
    if (c.rozShowAccount) r << (line ? line->account : QString());
    r << (line ? line->amount : QString());
    if (running) {
      if (line) total += line->paisa;
      r << (line ? formatPaisaAscii(total, currency) : QString());
    }
    return r;
  };
  qint64 inTotal = 0, outTotal = 0;
  const qsizetype n = std::max(lines.received.size(), lines.spent.size());
  for (qsizetype i = 0; i < n; ++i) {
    const RozPdfLine* l = i < lines.received.size() ? &lines.received[i] : nullptr;
    const RozPdfLine* r = i < lines.spent.size() ? &lines.spent[i] : nullptr;
    t.rows << (cells(l, inTotal) + QStringList{QString()} + cells(r, outTotal));
  }
  return t;
}

namespace {
QString jrAccountLabelEn(const Strings& s, const RoznamchaAccountDay& a) {
  using namespace pdf;
  if (!a.wallet) return QStringLiteral("Unknown account");
  QString label = walletDisplayName(s, *a.wallet);
  if (const auto sub = walletSubLine(s, *a.wallet)) label += QStringLiteral(" \u00B7 ") + *sub;
  return pdfSafeText(label);
}
// One cash account refused by the edge gate is enough to withhold the combined figure. Accounts
// without a wallet are passed over here.
bool jrEveryCashPasses(const RoznamchaPdfInput& in) {
  using namespace pdf;
  for (const RoznamchaAccountDay& a : in.day.accounts)
    if (a.wallet && a.wallet->kind() == QLatin1String("cash") && !in.edge(a.wallet, a.walletId)) return false;
  return true;
}
QString jrPlural(qint64 n, const char* word) {
  using namespace pdf;
  return QString::number(n) + QLatin1Char(' ') + QString::fromLatin1(word) + (n == 1 ? QString() : QStringLiteral("s"));
}
}  // namespace

// Returns nothing when the gate is closed, the day has no accounts or both balance columns are
// switched off in the settings. The builder then prints no table and reports any moves in a box
// instead.
std::optional<RozPdfTable> rozPdfAccountsTable(const RoznamchaPdfInput& in, const pdf::PdfDocConfig& c, const Strings& s) {
  using namespace pdf;
  if (!in.gates.accounts || in.day.accounts.isEmpty() || (!c.rozShowOpening && !c.rozShowClosing)) return std::nullopt;
  // One answer covers the whole table, so the balance columns appear for all accounts or for none.
  // Without them the table still shows In, Out and Day balance.
  const bool edges = rozEdgesEvery(in.day, in.edge);
  const bool startCol = c.rozShowOpening && edges, endCol = c.rozShowClosing && edges;
  RozPdfTable t;
  t.headers << QStringLiteral("Account");
  if (startCol) t.headers << QStringLiteral("Day start");
  t.headers << QStringLiteral("In") << QStringLiteral("Out") << QStringLiteral("Day balance");
  if (endCol) t.headers << QStringLiteral("At day end");
  t.widths << 2.1;
  for (int i = 1; i < t.headers.size(); ++i) t.widths << 1.0, t.rightAligned.insert(i);
  qint64 start = 0, inSum = 0, outSum = 0, end = 0;
  const QString& cur = in.currency;
  for (const RoznamchaAccountDay& a : in.day.accounts) {
    QStringList r{jrAccountLabelEn(s, a)};
    if (startCol) r << formatPaisaAscii(a.openingPaisa, cur);
    r << formatPaisaAscii(a.inPaisa, cur) << formatPaisaAscii(a.outPaisa, cur)
      << rozSignedAscii(a.inPaisa - a.outPaisa, cur);
    if (endCol) r << formatPaisaAscii(a.closingPaisa(), cur);
    // The sums run over hidden columns too; whether they are printed is decided below by the same
    // two flags as the headings, which keeps the cells in line.
    start += a.openingPaisa, inSum += a.inPaisa, outSum += a.outPaisa, end += a.closingPaisa();
    t.rows << r;
  }
  QStringList total{QStringLiteral("TOTAL")};
  if (startCol) total << formatPaisaAscii(start, cur);
  total << formatPaisaAscii(inSum, cur) << formatPaisaAscii(outSum, cur) << rozSignedAscii(inSum - outSum, cur);
  if (endCol) total << formatPaisaAscii(end, cur);
  // Taken before the total is appended, so the size is the total's index: with 3 accounts, 3.
  t.boldRow = int(t.rows.size());
  t.rows << total;
  return t;
}

// Builds the headline figures in reading order, each under its gate, so the list may be empty.
// Zero counts as not negative and is coloured green.
QList<RozBandFigure> rozPdfBand(const RoznamchaPdfInput& in, const Strings& s) {
  using namespace pdf;
  QList<RozBandFigure> out;
  const auto signColour = [](qint64 v) { return v < 0 ? colors::red : colors::green; };
  const RoznamchaDay& d = in.day;
  if (in.gates.startEnd) out << RozBandFigure{QStringLiteral("Day start"), d.openingPaisa(), colors::grey};
  if (in.gates.flow) {
    out << RozBandFigure{QStringLiteral("Total received"), d.inPaisa(), colors::green};
    out << RozBandFigure{QStringLiteral("Total spent"), d.outPaisa(), colors::red};
    out << RozBandFigure{QStringLiteral("Day balance"), d.netPaisa(), signColour(d.netPaisa())};
  }
  if (in.gates.startEnd) out << RozBandFigure{QStringLiteral("At day end"), d.closingPaisa(), signColour(d.closingPaisa())};
  // Either cash gate opens this figure, but the day must also have a cash account and
  // jrEveryCashPasses() must agree.
  if ((in.gates.cash || in.gates.drawer) && d.hasCashAccount() && jrEveryCashPasses(in))
    out << RozBandFigure{keyedText(s, "rozTotalCash", "Total cash"), d.cashInHandPaisa(),
                         signColour(d.cashInHandPaisa())};
  return out;
}

// Returns an empty string when there is nothing to report, which the builder takes as no box.
// Joining puts the divider in only when both parts are present.
QString rozPdfNonCashNote(const RoznamchaPdfInput& in, const pdf::PdfDocConfig& c) {
  using namespace pdf;
  if (!in.gates.udhaar || !c.rozShowNonCash) return {};
  QStringList parts;
  const RoznamchaNonCash& n = in.nonCash;
  if (n.gaveCount > 0)
    parts << QStringLiteral("Credit given today: ") + formatPaisaAscii(n.gavePaisa, in.currency) +
                 QStringLiteral(" in ") + jrPlural(n.gaveCount, "khata");
  if (n.receivedNoAccountCount > 0)
    parts << jrPlural(n.receivedNoAccountCount, "payment") + QStringLiteral(" with no account: ") +
                 formatPaisaAscii(n.receivedNoAccountPaisa, in.currency);
  return parts.join(QStringLiteral("   |   "));
}

namespace {
QList<pdf::ColumnWidth> jrWidths(const RozPdfTable& t) {
  using namespace pdf;
  QList<ColumnWidth> out;
  // For example, -6 becomes a fixed 6 points and 1.9 a flexible share of 1.9.
  for (double w : t.widths) out << (w < 0 ? ColumnWidth::points(-w) : ColumnWidth::flexible(w));
  return out;
}
pdf::BlockPtr jrSubHeading(const QString& text) {
  using namespace pdf;
  return std::make_shared<TextBlock>(pdfSafeText(text).toUpper(), TextStyle{7, false, colors::grey, 0.8});
}
pdf::BlockPtr jrNoteBox(const QString& text) {
  using namespace pdf;
  BoxStyle st;
  st.border = QColor(0xE2, 0xEA, 0xEF);
  st.borderWidth = 0.8;
  st.radius = 6;
  st.padding = QMarginsF(9, 6, 9, 6);
  return box(pdf::text(pdfSafeText(text), 8.5, false, colors::grey), st);
}
// Lays the figures out three to a row. Five figures make one full row and one with an empty
// flexible cell at the end, so its boxes do not stretch to fill the line.
pdf::BlockPtr jrBand(const QList<RozBandFigure>& figures, const QString& currency) {
  using namespace pdf;
  QList<BlockPtr> rows;
  for (qsizetype i = 0; i < figures.size(); i += 3) {
    QList<BlockPtr> cells;
    for (qsizetype j = i; j < i + 3; ++j) {
      if (j > i) cells << hspace(6);
      if (j >= figures.size()) {
        cells << flexed(empty());
        continue;
      }
      BoxStyle st;
      st.border = QColor(0xE2, 0xEA, 0xEF);
      st.borderWidth = 0.8;
      st.radius = 7;
      st.padding = QMarginsF(9, 7, 9, 7);
      cells << flexed(box(column({std::make_shared<TextBlock>(pdfSafeText(figures[j].label).toUpper(),
                                                              TextStyle{6.8, false, colors::grey, 0.4}),
                                  vspace(2.5),
                                  pdf::text(formatPaisaAscii(figures[j].paisa, currency), 11.5, true, figures[j].color)}),
                          st));
    }
    if (!rows.isEmpty()) rows << vspace(6);
    rows << row(cells, Align::Start);
  }
  return column(rows);
}
pdf::BlockPtr jrTotalBox(const QString& label, qint64 paisa, const QString& currency, QColor ink, QColor fill) {
  using namespace pdf;
  BoxStyle st;
  st.border = ink;
  st.borderWidth = 0.8;
  st.fill = fill;
  st.radius = 6;
  st.padding = QMarginsF(9, 7, 9, 7);
  return box(row({flexed(pdf::text(label, 8, true, ink)), pdf::text(formatPaisaAscii(paisa, currency), 10.5, true, ink,
                                                                       Qt::AlignRight)},
                 Align::Center),
             st);
}
}  // namespace

// Puts the page together from top to bottom. An optional section brings its own space above it, so
// one that is left out leaves no gap.
QByteArray buildRoznamchaPdfBytes(const pdf::ChromeInputs& chromeIn, const RoznamchaPdfInput& in,
                                  std::optional<pdf::PdfDocConfig> configOverride) {
  using namespace pdf;
  const Strings& s = currentStrings();
  ChromeOptions co;
  co.configOverride = std::move(configOverride);
  const PdfChrome chrome = loadPdfChrome(chromeIn, QStringLiteral("roznamcha"), co);
  const pdf::PdfDocConfig& c = chrome.config;
  const PageFormat fmt = paperFormat(c.paperSize);
  // Both tables: the paper's own available width (its width less its own margins) less 48 points.
  const double W = fmt.contentWidth() - 48;
  MultiPage doc;
  doc.format = {fmt.width, fmt.height, 24};
  // Header and footer hold their own copies of the chrome, so they do not depend on this
  // function's local variable.
  doc.header = [chrome](const PageContext& p) { return chrome.headerFor(p); };
  doc.footer = [chrome](const PageContext& p) { return chrome.footerFor(p); };
  const QDateTime when = localMidnight(in.date);
  doc.content << column({row({std::make_shared<TextBlock>(pdfSafeText(s[Txt::dayBook]).toUpper(),
                                                          TextStyle{15, true, colors::ink, 1.2}),
                              hspace(10), pdf::text(formatDate(when), 11, true, colors::ink)},
                             Align::End),
                         vspace(4),
                         row({sized(box(empty(), BoxStyle{c.accent()}), 70, 2.6),
                              flexed(sized(box(empty(), BoxStyle{QColor(0xE2, 0xEA, 0xEF)}), std::nullopt, 0.7))},
                             Align::Start)});
  const QList<RozBandFigure> band = rozPdfBand(in, s);
  if (!band.isEmpty()) doc.content << vspace(10) << jrBand(band, in.currency);
  const RozPdfLines lines = rozPdfLines(in, s);
  const std::optional<RozPdfTable> accounts = rozPdfAccountsTable(in, c, s);
  if (accounts) {
    UrduTableOptions o;
    o.cellFont = 8.5;
    o.headerFont = 9;
    o.cellPadding = 3.5;
    o.columnWidths = jrWidths(*accounts);
    o.boldRows = {accounts->boldRow};
    o.rowColors.insert(accounts->boldRow, QColor(0xEE, 0xF4, 0xF8));
    doc.content << vspace(16) << jrSubHeading(QStringLiteral("Accounts - where each one stood, and what moved"))
                << vspace(6) << pdfUrduTable(c.accent(), accounts->headers, accounts->rightAligned, accounts->rows, W, o);
    // The accounts' In and Out include moves while the day's totals leave them out, so the
    // difference is explained right under the table.
    if (in.gates.transfers && lines.movePaisa > 0)
      doc.content << vspace(5)
                  << pdf::text(pdfSafeText(QStringLiteral("In / Out above include ") +
                                           formatPaisaAscii(lines.movePaisa, in.currency) +
                                           QStringLiteral(" moved between your own accounts (") +
                                           jrPlural(lines.moveCount, "move") +
                                           QStringLiteral("). The day's totals at the top do not - that money never "
                                                          "left the shop.")),
                               7.5, false, colors::grey);
  }
  if (in.gates.entries) {
    // Without the amounts gate the amount columns stay, with empty cells, and the running totals
    // disappear.
    const RozPdfTable t = rozPdfLineTable(lines, c, in.gates.entryAmounts, in.currency);
    UrduTableOptions o;
    o.cellFont = 8;
    o.headerFont = 8.5;
    o.cellPadding = 3;
    o.columnWidths = jrWidths(t);
    doc.content << vspace(accounts ? 20 : 16) << jrSubHeading(QStringLiteral("The day, line by line")) << vspace(6)
                << pdfUrduTable(c.accent(), t.headers, t.rightAligned, t.rows, W, o);
    // These sums come from the day itself and not from the printed lines, and they need the flow
    // gate as well as the entries gate.
    if (in.gates.flow)
      doc.content << vspace(6)
                  << row({flexed(jrTotalBox(QStringLiteral("TOTAL RECEIVED"), in.day.inPaisa(), in.currency, colors::green,
                                          QColor(0xF0, 0xFA, 0xF3))),
                          hspace(8),
                          flexed(jrTotalBox(QStringLiteral("TOTAL SPENT"), in.day.outPaisa(), in.currency, colors::red,
                                          QColor(0xFE, 0xF2, 0xF2)))},
                         Align::Start);
  }
  // Stands in for the note under the accounts table, so moves are not mentioned twice on one page.
  if (in.gates.transfers && lines.moveCount > 0 && !accounts)
    doc.content << vspace(10)
                << jrNoteBox(QStringLiteral("Moved between own accounts (not counted above): ") +
                           formatPaisaAscii(lines.movePaisa, in.currency) + QStringLiteral(" - ") +
                           jrPlural(lines.moveCount, "move"));
  const QString nonCash = rozPdfNonCashNote(in, c);
  if (!nonCash.isEmpty()) doc.content << vspace(10) << jrNoteBox(nonCash);
  if (chrome.signature) doc.content << vspace(26) << aligned(chrome.signature, Qt::AlignRight);
  return renderPdf(doc, QStringLiteral("Day Book"));
}

// Reads what one printed day needs. The gates come first because the balance gate and the lookup
// of personal ids depend on them.
RoznamchaPdfInput roznamchaPdfInputFor(ProviderContainer& c, const QString& businessId, const QString& currency,
                                       const QDate& day) {
  using namespace pdf;
  RoznamchaPdfInput in;
  AppDb& db = c.read(dbProvider);
  const WalletViewer& v = walletViewerOf(c);
  in.businessId = businessId;
  in.currency = currency;
  in.date = day;
  in.gates = rozGatesOf(v, walletsFeatureOn(), AppConfigRepo::notifiers().roznamchaEnabled.value());
  in.edge = rozEdgeGate(businessId, in.gates);
  // The same wallet filter goes to the day's figures and to its rows, so both cover the same
  // accounts.
  const VisibleWallets only =
      rozOnlyWalletIds(v, businessId, c.read(walletRepoProvider).listWallets(businessId));
  RoznamchaRepo& repo = c.read(roznamchaRepoProvider);
  const QDateTime when = localMidnight(day);
  const auto [d, nonCash] = repo.dayOnce(businessId, when, only);
  in.day = d;
  in.nonCash = nonCash;
  in.legs = repo.dayRowsOnce(businessId, when, only);
  if (!in.gates.personalExpenses) in.personalIds = personalExpenseIdsOnce(db, businessId);
  in.assignedUser = c.read(assignedFilterUserIdProvider);
  // Left unset when there is no assigned user; rozPdfLines() consults it only when there is one.
  if (in.assignedUser) in.assignedEntryIds = Phase1Queries(db).assignedEntryIdsOnce(businessId, *in.assignedUser);
  return in;
}

namespace {
// Takes both inputs by value, so the coroutine has its own copies and does not rely on the lambda
// that starts it.
QCoro::Task<QByteArray> buildDayBookTask(pdf::ChromeInputs chrome, RoznamchaPdfInput in) {
  using namespace pdf;
  co_return buildRoznamchaPdfBytes(chrome, in);
}
}  // namespace

// Runs the whole job for one screen and ends quietly if the screen or container goes away. Both
// are QPointer, which turns null when its object is destroyed, so they are tested again after a
// wait before the next use.
QCoro::Task<> shareRoznamchaPdf(QPointer<QWidget> screen, QPointer<ProviderContainer> container, QString businessId,
                                QString currency, QDate day, bool asPng) {
  using namespace pdf;
  if (!screen || !container) co_return;
  const Strings& s = currentStrings();
  try {
    // Collected before the first wait, so the document reflects the records as they stood when it
    // was asked for.
    const RoznamchaPdfInput in = roznamchaPdfInputFor(*container, businessId, currency, day);
    auto completing = completeChrome(walletChromeInputs(*container));
    const ChromeInputs chrome = co_await completing;
    if (!screen || !container) co_return;
    std::function<QCoro::Task<QByteArray>()> build = [chrome, in] { return buildDayBookTask(chrome, in); };
    auto building = runWithProgress<QByteArray>(screen, build, s[Txt::dayBook]);
    const QByteArray bytes = co_await building;
    if (!screen || !container) co_return;
    auto presenting = presentPdf(walletPresentContext(screen), bytes, roznamchaFileName(day), asPng);
    co_await presenting;
  } catch (const std::exception& e) {
    // With the screen gone there is nowhere to show the message, so the failure is dropped.
    if (screen) showRefusalOrFailure(screen, e, QStringLiteral("day book document"));
  }
}

}  // namespace qirvane
