/*
 * Turns a saved profit split and its shares into something to hand out: a plain-text receipt, or a
 * one-page PDF for an 80 mm roll that can also go out as an image. showProfitSplitShareSheet
 * offers the choices; its PDF and image actions both run shareProfitSplitDoc, which completes the
 * header inputs, builds the bytes under a progress display and passes them to the presenter. The
 * text is composed before the sheet opens. Both forms print the stored amounts and work out only
 * sums and differences, so the division itself is never recalculated here.
 */
#include "features/tools/profit_split_doc.h"

#include <QPointer>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/format/date_format.h"
#include "core/format/khata_phone.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/pdf/pdf_doc_config.h"
#include "core/pdf/pdf_images.h"
#include "core/pdf/pdf_layout.h"
#include "core/pdf/pdf_present.h"
#include "core/pdf/pdf_text.h"
#include "core/platform/facades.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/app_config_repo.h"
#include "core/tools/investor_math.h"
#include "core/util/async.h"
#include "core/util/errors.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/money/tools_support.h"
#include "features/common/documents/wallet_statement_pdf.h"
#include "core/prefs/user_prefs.h"

namespace qirvane {

// The trimmed, lowercased query is looked for as a substring, so " Ali " also finds "Khalid". A
// blank query returns the list untouched, and matches keep their order. A split with no entry in
// sharesBySplit can still match by its note or date.
QList<db::ProfitSplit> filterSplits(const QList<db::ProfitSplit>& splits,
                                    const QHash<QString, QList<db::ProfitSplitShare>>& sharesBySplit,
                                    const QString& query) {
  const QString q = query.trimmed().toLower();
  if (q.isEmpty()) return splits;
  QList<db::ProfitSplit> out;
  for (const db::ProfitSplit& sp : splits) {
    bool hit = sp.note().value_or(QString()).toLower().contains(q) || formatDate(sp.calculatedAt()).contains(q);
    // The test at the top ends the loop both when the note or date has already matched and after
    // the first matching share.
    for (const db::ProfitSplitShare& sh : sharesBySplit.value(sp.id())) {
      if (hit) break;
      hit = sh.investorName().toLower().contains(q) || sh.investorShopName().value_or(QString()).toLower().contains(q);
    }
    if (hit) out << sp;
  }
  return out;
}

QString splitSharePercent(qint64 shareBp) { return percentText(shareBp) + u'%'; }

// The day is the local one: a split calculated at 21:00 UTC on 4 March is named 05-03 in a UTC+5
// zone. Splits of the same day share one name.
QString profitSplitFilename(const db::ProfitSplit& split) {
  return QStringLiteral("profit-split-") + split.calculatedAt().toLocalTime().toString(QStringLiteral("dd-MM-yyyy")) +
         QStringLiteral(".pdf");
}

// Builds the receipt line by line: heading, amount to divide, numbered people, total, footer. A
// blank business name, note or shop name drops out together with its line or brackets, so no empty
// labels appear.
QString receiptText(const QString& currency, const Strings& s, const QList<db::ProfitSplitShare>& shares,
                    const QString& businessName, const db::ProfitSplit& split, const QString& webAddress) {
  const QString rule = QStringLiteral("- - - - - - - - - - - - - - -");
  QStringList lines;
  const QString biz = businessName.trimmed();
  if (!biz.isEmpty()) lines << QStringLiteral("\U0001F3EA ") + biz;
  lines << s[Txt::investorProfit] + QStringLiteral(" · ") + formatDate(split.calculatedAt());
  const QString note = split.note().value_or(QString()).trimmed();
  if (!note.isEmpty()) lines << note;
  lines << rule;
  lines << (split.profitPaisa() < 0 ? s[Txt::lossToDivide] : s[Txt::profitToDivide]) + QStringLiteral(": ") +
               formatPaisa(split.profitPaisa(), currency);
  // With 100000 paisa of profit and a work total of 20000, the second line shows 80000. Without a
  // work total both lines go, because what is left would only repeat the profit.
  if (split.workTotalPaisa() != 0) {
    lines << s[Txt::workShare] + QStringLiteral(": ") + formatPaisa(split.workTotalPaisa(), currency);
    lines << s[Txt::leftToDivide] + QStringLiteral(": ") +
                 formatPaisa(split.profitPaisa() - split.workTotalPaisa(), currency);
  }
  lines << rule;
  // Summed from the shares rather than copied from the split's profit, so the total agrees with
  // the lines printed above it.
  qint64 total = 0;
  for (int i = 0; i < shares.size(); ++i) {
    const db::ProfitSplitShare& sh = shares.at(i);
    total += sh.sharePaisa();
    QString who = QString::number(i + 1) + QStringLiteral(". ") + sh.investorName();
    const QString shop = sh.investorShopName().value_or(QString()).trimmed();
    if (!shop.isEmpty()) who += QStringLiteral(" (") + shop + u')';
    lines << who;
    const QString pct = splitSharePercent(sh.shareBp());
    // sharePaisa already contains the work part. A share of 50000 with 20000 for work and 25%
    // prints 50000 first, then the work share of 20000 "+ 25%" in brackets; the percentage
    // accounts for the other 30000.
    const QString detail = sh.workSharePaisa() != 0 ? s[Txt::workShare] + u' ' + formatPaisa(sh.workSharePaisa(), currency) +
                                                          QStringLiteral(" + ") + pct
                                                    : pct;
    lines << QStringLiteral("   ") + formatPaisa(sh.sharePaisa(), currency) + QStringLiteral("  (") + detail + u')';
  }
  lines << rule;
  lines << s[Txt::expTotal] + QStringLiteral(": ") + formatPaisa(total, currency);
  // The empty string makes a blank line before the footer.
  lines << QString() << qirvaneShareFooter(s, webAddress);
  // Whitespace at the end is cut off; the emptiness test must come first, since back() is not
  // allowed on an empty string.
  QString text = lines.join(u'\n');
  while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
  return text;
}

namespace {

using namespace pdf;

// Print colours are fixed here instead of coming from the screen theme, so the document does not
// change with it.
const QColor kPsRed(0xB3, 0x26, 0x1E);
const QColor kPsGreen(0x0B, 0x7A, 0x3B);
const QColor kPsBlue(0x03, 0x69, 0xA1);
const QColor kPsGrey(0x62, 0x70, 0x77);
const QColor kPsHair(0xD8, 0xE2, 0xE7);
const QColor kPsBand(0xE0, 0xF0, 0xFA);

QString psMoney(qint64 paisa, const QString& currency) { return pdfSafeText(formatPaisaAscii(paisa, currency)); }

// The flexed label takes the spare width and so pushes the amount to the right edge. Only the
// label goes through pdfSafeText here; the amount must arrive ready to print, as psMoney returns
// it.
BlockPtr psLabelAmount(const QString& label, const QString& amount, double size, bool bold, QColor color = QColor(0, 0, 0)) {
  return row({flexed(pdf::text(pdfSafeText(label), size, false, kPsGrey)), hspace(6), pdf::text(amount, size, bold, color)},
             Align::Center);
}

BlockPtr psHairline() { return rule(0.6, kPsHair); }

}  // namespace

// Collects the page as a column of blocks and measures it only at the end, because the height of
// the roll depends on the content. Shares are printed in the order given; an empty list still
// yields a page, with a total of 0.
QByteArray buildProfitSplitPdfBytes(const ChromeInputs& chromeIn, const QString& currency, const Strings& s,
                                    const QList<db::ProfitSplitShare>& shares, const db::ProfitSplit& split) {
  // The split uses the settings of "entry_invoice", and the same key is passed to loadPdfChrome
  // below. Without a business the settings are an empty string.
  PdfDocConfig config =
      pdfDocConfig(chromeIn.business ? chromeIn.business->settingsJson : QString(), QStringLiteral("entry_invoice"));
  // Replaces whatever paper size was saved, because the widths below are fixed for this roll. The
  // changed config goes in as the override so that the header and footer are made for the same
  // paper.
  config.paperSize = QStringLiteral("80mm");
  ChromeOptions co;
  co.compact = true;
  co.configOverride = config;
  co.headerTrailing = pdfDocMeta(QStringLiteral("PROFIT"), {formatDate(split.calculatedAt())}, true);
  const PdfChrome chrome = loadPdfChrome(chromeIn, QStringLiteral("entry_invoice"), co);
  // In points: 226.77 is 80 mm and 17.01 is 6 mm, which leaves 192.75 for the content. These must
  // change together with the paper size set above.
  const double pageW = 226.77, margin = 17.01;
  const double inner = pageW - 2 * margin;
  // totalInvestment is also a switch: when it is 0, the page shows no capital amounts and no
  // percentages.
  qint64 totalInvestment = 0, totalShared = 0;
  for (const auto& sh : shares) {
    totalInvestment += sh.capitalPaisa();
    totalShared += sh.sharePaisa();
  }
  const bool loss = split.profitPaisa() < 0;
  QList<BlockPtr> body;
  body << chrome.header << vspace(7);
  const QString note = split.note().value_or(QString()).trimmed();
  // Notes, names and shop names are typed by users and may be in Urdu, so they go through
  // pdfUrduText with a width to fit into; the fixed labels use pdfSafeText.
  if (!note.isEmpty()) {
    UrduTextOptions o;
    o.align = Qt::AlignHCenter;
    o.color = kPsGrey;
    body << aligned(pdfUrduText(note, inner, 8, o), Qt::AlignHCenter) << vspace(6);
  }
  // The summary box.
  {
    QList<BlockPtr> col;
    col << std::make_shared<TextBlock>(pdfSafeText((loss ? s[Txt::lossToDivide] : s[Txt::profitToDivide]).toUpper()),
                                       TextStyle{6.8, true, kPsGrey, 0.4});
    col << vspace(2) << pdf::text(psMoney(split.profitPaisa(), currency), 17, true, loss ? kPsRed : kPsGreen);
    // The hairline is drawn only if at least one line will follow it; a split with neither work
    // share nor capital shows just the amount.
    if (split.workTotalPaisa() != 0 || totalInvestment > 0) {
      col << vspace(5) << psHairline() << vspace(4);
      if (split.workTotalPaisa() != 0) {
        col << psLabelAmount(s[Txt::workShare], psMoney(split.workTotalPaisa(), currency), 7.5, true) << vspace(2);
        col << psLabelAmount(s[Txt::leftToDivide], psMoney(split.profitPaisa() - split.workTotalPaisa(), currency), 7.5, true)
            << vspace(2);
      }
      if (totalInvestment > 0)
        col << psLabelAmount(s[Txt::totalInvestment], psMoney(totalInvestment, currency), 7.5, true);
    }
    BoxStyle st;
    st.fill = QColor(0xF4, 0xF8, 0xFA);
    st.border = kPsHair;
    st.borderWidth = 0.6;
    st.radius = 6;
    st.padding = QMarginsF(9, 8, 9, 8);
    body << box(column(col), st) << vspace(8);
  }
  // The people table.
  {
    QList<BlockPtr> col;
    BoxStyle head;
    head.fill = kPsBand;
    head.padding = QMarginsF(7, 4, 7, 4);
    col << box(row({flexed(std::make_shared<TextBlock>(QStringLiteral("INVESTORS"), TextStyle{6.8, true, kPsBlue, 0.4})),
                    std::make_shared<TextBlock>(pdfSafeText(s[Txt::share].toUpper()), TextStyle{6.8, true, kPsBlue, 0.4})},
                   Align::Center),
               head);
    for (int i = 0; i < shares.size(); ++i) {
      const db::ProfitSplitShare& sh = shares.at(i);
      if (i > 0) col << psHairline();
      const bool working = sh.investorKind() == QLatin1String("working");
      // The percentage is printed once: under the amount when there is no work part, otherwise in
      // the label of the breakdown below.
      const bool pctUnder = sh.workSharePaisa() == 0 && totalInvestment > 0;
      QList<BlockPtr> left;
      UrduTextOptions nameOpt;
      nameOpt.bold = true;
      nameOpt.maxLines = 2;
      // The name gets 100 of the 192.75 points across, which leaves room for the amount beside it;
      // a longer name wraps to a second line.
      left << pdfUrduText(sh.investorName(), 100, 8.5, nameOpt);
      const QString shop = sh.investorShopName().value_or(QString()).trimmed();
      // The line under the name exists only if it has a shop name or a shopkeeper tag to carry, so
      // other people get no empty gap.
      if (!shop.isEmpty() || working) {
        QList<BlockPtr> tagLine;
        if (!shop.isEmpty()) {
          UrduTextOptions so;
          so.color = kPsGrey;
          so.maxLines = 1;
          tagLine << pdfUrduText(shop, 100, 6.8, so) << hspace(4);
        }
        if (working) {
          BoxStyle tag;
          tag.fill = kPsBand;
          tag.radius = 3;
          tag.padding = QMarginsF(3, 1, 3, 1);
          tagLine << box(std::make_shared<TextBlock>(pdfSafeText(s[Txt::shopkeeper].toUpper()), TextStyle{5.6, true, kPsBlue, 0.3}),
                         tag);
        }
        left << vspace(1.5) << row(tagLine, Align::Center);
      }
      QList<BlockPtr> right;
      right << std::make_shared<TextBlock>(psMoney(sh.sharePaisa(), currency),
                                           TextStyle{10, true, sh.sharePaisa() < 0 ? kPsRed : kPsGreen}, Qt::AlignRight);
      if (pctUnder)
        right << std::make_shared<TextBlock>(splitSharePercent(sh.shareBp()), TextStyle{6.8, false, kPsGrey}, Qt::AlignRight);
      QList<BlockPtr> entry;
      entry << row({flexed(column(left)), hspace(6), column(right, Align::End)}, Align::Start);
      // The breakdown of the amount on the right. For a share of 50000 with 20000 for work and
      // 25%, it lists the capital, 20000 as work share and 30000 as "25%"; the last two add up to
      // the amount. The third line is needed only when there is a work part to separate from it.
      QList<std::pair<QString, qint64>> parts;
      if (totalInvestment > 0) parts << std::pair{s[Txt::investmentAmount], sh.capitalPaisa()};
      if (sh.workSharePaisa() != 0) parts << std::pair{s[Txt::workShare], sh.workSharePaisa()};
      if (sh.workSharePaisa() != 0 && totalInvestment > 0)
        parts << std::pair{s[Txt::share] + u' ' + splitSharePercent(sh.shareBp()), sh.sharePaisa() - sh.workSharePaisa()};
      // Empty when nobody has capital and this person has no work part; the tinted box is then
      // left out.
      if (!parts.isEmpty()) {
        QList<BlockPtr> lines;
        for (const auto& [label, amount] : parts) lines << psLabelAmount(label, psMoney(amount, currency), 6.8, true);
        BoxStyle pst;
        pst.fill = QColor(0xF6, 0xF9, 0xFB);
        pst.radius = 3;
        pst.padding = QMarginsF(5, 3, 5, 3);
        entry << vspace(4) << box(column(lines), pst);
      }
      BoxStyle est;
      est.padding = QMarginsF(7, 6, 7, 6);
      col << box(column(entry), est);
    }
    // Shows the sum of the printed shares, not the split's profit, and turns red when that sum is
    // below 0.
    BoxStyle totalBand;
    totalBand.fill = QColor(0xF4, 0xF8, 0xFA);
    totalBand.padding = QMarginsF(7, 5, 7, 5);
    col << psHairline()
        << box(row({flexed(pdf::text(pdfSafeText(s[Txt::expTotal]), 8.5, true)),
                    pdf::text(psMoney(totalShared, currency), 9.5, true, totalShared < 0 ? kPsRed : kPsGreen)},
                   Align::Center),
               totalBand);
    // The heading and total bands have square corners, so the frame clips them to its rounded
    // ones.
    BoxStyle frame;
    frame.border = kPsHair;
    frame.borderWidth = 0.6;
    frame.radius = 5;
    frame.clip = true;
    body << box(column(col), frame);
  }
  if (chrome.signature) body << vspace(10) << aligned(chrome.signature, Qt::AlignRight);
  if (chrome.hasFooter && chrome.footer) body << vspace(8) << chrome.footer;
  // Lay out first, then the roll takes the content's height.
  SinglePage page;
  page.body = column(body);
  // The height starts at 0 because contentHeight needs the width and margins first. Content 400
  // points high gives a page of 434.02 with both margins, and kMaxPagePt limits very long lists.
  page.format = {pageW, 0, margin};
  page.format.height = std::min(contentHeight(page.format, page.body) + 2 * margin, kMaxPagePt);
  return renderSinglePage(page, QStringLiteral("Profit split"));
}

// The string stays the same while the split, its business, the currency and the shares' ids,
// amounts and order do. One share "a" of 500 without a business ends in "|-|-|1|a:500"; the dashes
// keep the number of parts before the shares constant. Times carry milliseconds so that two edits
// within one second still differ.
QString profitSplitSignature(const db::ProfitSplit& split, const QList<db::ProfitSplitShare>& shares,
                             const QString& currency, const std::optional<QString>& businessId,
                             const std::optional<QDateTime>& businessUpdatedAt) {
  QStringList parts{split.id(), split.updatedAt().toString(Qt::ISODateWithMs), currency, businessId.value_or(QStringLiteral("-")),
                    businessUpdatedAt ? businessUpdatedAt->toString(Qt::ISODateWithMs) : QStringLiteral("-"),
                    QString::number(shares.size())};
  for (const auto& sh : shares) parts << sh.id() + u':' + QString::number(sh.sharePaisa());
  return parts.join(u'|');
}

// Up to 8 shares get the full resolution. From 9 on it is halved, which quarters the pixels for
// the same area, because each further share makes the page longer.
double profitSplitPreviewDpi(int shareCount) { return shareCount > 8 ? 183.75 : 367.5; }

namespace {
// Takes everything by value so that the coroutine owns its data and does not depend on the lambda
// that started it. The language is read when the build runs, not when the share was chosen.
QCoro::Task<QByteArray> psBuild(ChromeInputs chrome, QString currency, QList<db::ProfitSplitShare> shares,
                                db::ProfitSplit split) {
  co_return buildProfitSplitPdfBytes(chrome, currency, currentStrings(), shares, split);
}

QCoro::Task<> psShareText(QString text) {
  auto sharing = Share().shareText(text);
  co_await sharing;
}
}  // namespace

// PDF and image are built from the same bytes; asPng changes only the progress text and the
// presenting step. The widget can disappear during each wait, so it is tested again after the
// first two, and the work then stops silently. The container is used only before the first wait.
QCoro::Task<> shareProfitSplitDoc(QPointer<QWidget> context, QPointer<ProviderContainer> container, bool asPng,
                                  QList<db::ProfitSplitShare> shares, db::ProfitSplit split) {
  if (!context || !container) co_return;
  const QString currency = toolsCurrency(*container);
  try {
    auto completing = completeChrome(walletChromeInputs(*container));
    const ChromeInputs chrome = co_await completing;
    if (!context) co_return;
    // Holds copies, because it is called by runWithProgress rather than here and must not rely on
    // references.
    std::function<QCoro::Task<QByteArray>()> build = [chrome, currency, shares, split] {
      return psBuild(chrome, currency, shares, split);
    };
    auto building = runWithProgress<QByteArray>(context, build,
                                                asPng ? QStringLiteral("Creating image") : QStringLiteral("Creating PDF"));
    const QByteArray bytes = co_await building;
    if (!context) co_return;
    auto presenting = presentPdf(walletPresentContext(context), bytes, profitSplitFilename(split), asPng);
    co_await presenting;
  } catch (const std::exception& e) {
    if (context) showRefusalOrFailure(context, e, QStringLiteral("profit split document"));
  }
}

QCoro::Task<> showProfitSplitShareSheet(QPointer<QWidget> context, QPointer<ProviderContainer> container,
                                        QList<db::ProfitSplitShare> shares, db::ProfitSplit split) {
  if (!context || !container) co_return;
  const Strings& s = currentStrings();
  const QString currency = toolsCurrency(*container);
  QString bizName;
  // The name is needed only for the text receipt. No business, or no row for it, leaves it empty,
  // and receiptText then omits the line.
  if (const auto biz = toolsBusinessOf(*container))
    bizName = query::scalarOpt<QString>(container->read(dbProvider).connection(),
                                        QStringLiteral("SELECT name FROM businesses WHERE id = ?"), *biz)
                  .value_or(QString());
  QList<SheetAction> actions;
  SheetAction pdfAction;
  pdfAction.icon = QStringLiteral("outlined/picture_as_pdf");
  pdfAction.label = s[Txt::shareAsPdf];
  pdfAction.key = QStringLiteral("psSharePdf");
  // A plain callback cannot wait for a coroutine, so spawn starts it. The captures are copies and
  // guarded pointers, and the context is tested when the action runs, not when the sheet was
  // built.
  pdfAction.onSelect = [context, container, shares, split] {
    if (context) spawn(shareProfitSplitDoc(context, container, false, shares, split), context, QStringLiteral("split pdf"));
  };
  actions << pdfAction;
  // The image choice appears only where the platform can make one; PDF and text are offered in
  // either case.
  if (docPngSupported()) {
    SheetAction png;
    png.icon = QStringLiteral("outlined/photo_library");
    png.label = s[Txt::shareAsImage];
    png.key = QStringLiteral("psShareImage");
    png.onSelect = [context, container, shares, split] {
      if (context) spawn(shareProfitSplitDoc(context, container, true, shares, split), context, QStringLiteral("split image"));
    };
    actions << png;
  }
  SheetAction textAction;
  textAction.icon = QStringLiteral("round/text_fields");
  textAction.label = s[Txt::shareAsText];
  textAction.key = QStringLiteral("psShareText");
  // Composed before the sheet opens, so the action needs only the finished text and not the
  // container.
  const QString text = receiptText(currency, s, shares, bizName, split, QString::fromLatin1(AppConfigRepo::kProductSite));
  textAction.onSelect = [context, text] {
    if (context) spawn(psShareText(text), context, QStringLiteral("split text"));
  };
  actions << textAction;
  auto showing = showActionSheet(context, actions);
  // Waits for the action sheet only; a share started from it runs on its own and reports its own
  // errors.
  co_await showing;
}

}  // namespace qirvane
