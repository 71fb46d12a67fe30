/*
 * Turns account records into label and value pairs, a plain text message and a PDF. The message
 * and the PDF take the name on top, the holder line and the number grouping from the same small
 * helpers, so they agree on them. The PDF is a column of blocks: header, titles, one card or slim
 * row per account, then signature and footer. It is rendered twice, first on a tall page to find
 * where the content ends, then at the height measured. Where a layout pointer is taken, null means
 * that nothing is hidden.
 */
#include "features/wallets/wallet_details.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

#include "core/format/khata_phone.h"
#include "core/pdf/pdf_khata_docs.h"
#include "core/pdf/pdf_layout.h"
#include "core/pdf/pdf_text.h"
#include "core/repos/wallet_fields.h"
#include "features/common/money/wallet_providers.h"

namespace qirvane {

QList<WalletDetailRow> walletDetailRows(const db::Wallet& w, const Strings& s) {
  QList<WalletDetailRow> rows;
  // Null and blank values leave no row, so an empty result means there is nothing to show.
  const auto add = [&](const QString& label, const std::optional<QString>& value) {
    const QString v = value.value_or(QString()).trimmed();
    if (!v.isEmpty()) rows.append({label, v});
  };
  add(s[Txt::accountHolderName], w.accountTitle());
  add(QStringLiteral("IBAN"), w.iban());
  add(QStringLiteral("Branch code"), w.branchCode());
  add(s[Txt::branchName], w.branchName());
  for (const WalletField& f : decodeWalletFields(w.customFieldsJson())) {
    // A photo field gives no row even when it holds a value, so an account with photos alone
    // counts as having no details.
    if (f.type == u"photo" || f.value.trimmed().isEmpty()) continue;
    rows.append({f.label.trimmed().isEmpty() ? QStringLiteral("\u2022") : f.label, f.value.trimmed()});
  }
  return rows;
}

bool walletHasDetails(const db::Wallet& w, const Strings& s) {
  // A single row is enough, the holder's title included, so an account without a number can still
  // count. The layout switches play no part here, only the stored data.
  return !w.accountNo().value_or(QString()).trimmed().isEmpty() || !walletDetailRows(w, s).isEmpty();
}

QString prettyAccountNo(const QString& accountNo) {
  const QString t = accountNo.trimmed();
  if (t.isEmpty()) return t;
  QString digits;
  for (const QChar c : t) {
    // One character that is neither digit, blank nor hyphen ends the grouping, and the text comes
    // back as typed apart from the trimming. An entry with letters in it therefore keeps its own
    // spacing.
    if (c.isDigit()) digits += c;
    else if (!c.isSpace() && c != u'-') return t;
  }
  // "1234-567" has only 7 digits and keeps its hyphen.
  if (digits.size() < 8) return t;
  QStringList groups;
  // Groups are cut from the left and the last may be shorter: "01234-56789" becomes "0123 4567
  // 89".
  for (int i = 0; i < digits.size(); i += 4) groups << digits.mid(i, 4);
  return groups.join(QLatin1Char(' '));
}

QString walletTopName(const db::Wallet& w, const QString& shownName) {
  const QString provider = w.providerName().value_or(QString()).trimmed();
  return provider.isEmpty() ? shownName : provider;
}

QString walletHolderOnce(const db::Wallet& w, const QString& shownName, const pdf::PdfDocConfig* config) {
  if (config && !config->walletShowTitle) return {};
  const QString title = w.accountTitle().value_or(QString()).trimmed();
  if (!title.isEmpty()) return title;
  // With provider "Bank A" and shown name "Savings", the top reads "Bank A" and "Savings" is
  // returned for the holder line. Without a provider "Savings" is already on top, so the result is
  // empty and the name isn't printed twice.
  return shownName == walletTopName(w, shownName) ? QString() : shownName;
}

// Unlike walletDetailRows this leaves out the account title, because the callers print it on a
// line of its own through walletHolderOnce. Adding it here would show it twice.
QList<WalletDetailRow> walletCardRows(const db::Wallet& w, const Strings& s, const pdf::PdfDocConfig* config) {
  QList<WalletDetailRow> rows;
  const auto add = [&](bool on, const QString& label, const std::optional<QString>& value) {
    const QString v = value.value_or(QString()).trimmed();
    if (on && !v.isEmpty()) rows.append({label, v});
  };
  add(!config || config->walletShowIban, QStringLiteral("IBAN"), w.iban());
  add(!config || config->walletShowBranch, QStringLiteral("Branch code"), w.branchCode());
  // Branch code and branch name hang on the same switch, so they appear or vanish together.
  add(!config || config->walletShowBranch, s[Txt::branchName], w.branchName());
  if (!config || config->walletShowCustom)
    for (const WalletField& f : decodeWalletFields(w.customFieldsJson())) {
      if (f.type == u"photo" || f.value.trimmed().isEmpty()) continue;
      // A field without a label gets a bullet in its place, so the value still has something in
      // front of it.
      rows.append({f.label.trimmed().isEmpty() ? QStringLiteral("\u2022") : f.label, f.value.trimmed()});
    }
  return rows;
}

QList<db::Wallet> walletShareCandidates(const QList<db::Wallet>& wallets, const Strings& s) {
  QList<db::Wallet> out;
  for (const db::Wallet& w : wallets)
    if (!w.isCashDefault() && walletHasDetails(w, s)) out.append(w);
  return out;
}

QString walletDetailsText(const pdf::PdfDocConfig& config, const Strings& s, const std::optional<QString>& businessName,
                          const QList<db::Wallet>& accounts, const QString& webAddress) {
  const QString separator = QStringLiteral("- - - - - - - - - - - - - - -");
  QStringList lines;
  const QString biz = businessName.value_or(QString()).trimmed();
  if (!biz.isEmpty()) lines << QStringLiteral("\U0001F3EA ") + biz;
  lines << s[Txt::sendMoneyTo];
  for (const db::Wallet& w : accounts) {
    const QString name = walletDisplayName(s, w);
    // The separator comes before each account and once more before the footer, so neighbouring
    // accounts have exactly one between them.
    lines << separator;
    const QString provider = w.providerName().value_or(QString()).trimmed();
    lines << QStringLiteral("\U0001F3E6 ") + (provider.isEmpty() ? name : provider);
    const QString holder = walletHolderOnce(w, name, &config);
    if (!holder.isEmpty()) lines << s[Txt::accountHolderName] + QStringLiteral(": ") + holder;
    // The number is printed whenever there is one; the layout isn't asked, unlike for the holder
    // and the pairs below.
    const QString number = prettyAccountNo(w.accountNo().value_or(QString()));
    if (!number.isEmpty()) lines << s[Txt::accountNumber] + QStringLiteral(": ") + number;
    for (const auto& [label, value] : walletCardRows(w, s, &config)) lines << label + QStringLiteral(": ") + value;
  }
  lines << separator << QString() << qirvaneShareFooter(s, webAddress);
  // Only the end is trimmed. With a blank footer the empty line before it goes too, and the
  // message ends on the last separator.
  QString text = lines.join(QLatin1Char('\n'));
  while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
  return text;
}

namespace {

using namespace pdf;

// Blue is cut less than red and green, which tilts the shade towards blue: (200, 100, 50) becomes
// about (124, 62, 36). The result is opaque, as the alpha isn't carried over.
QColor darken(const QColor& c) {
  return QColor::fromRgbF(std::clamp(c.redF() * 0.62, 0.0, 1.0), std::clamp(c.greenF() * 0.62, 0.0, 1.0),
                          std::clamp(c.blueF() * 0.72, 0.0, 1.0));
}

// A card with a diagonal gradient from the lower left to the upper right.
class GradientCard : public Block {
 public:
  GradientCard(BlockPtr child, QColor from, QColor to) : child_(std::move(child)), from_(from), to_(to) {}
  // The 26 here is the 13 on the left plus the 13 on the right taken off in paint(), and the 23 in
  // heightFor() is its 11 above plus 12 below. Change them together, or the content no longer fits
  // the height reserved for it.
  double naturalWidth() const override { return child_->naturalWidth() + 26; }
  double heightFor(double width) const override { return child_->heightFor(width - 26) + 23; }
  void paint(QPainter& p, const QRectF& r) const override {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(r.bottomLeft(), r.topRight());
    g.setColorAt(0, from_);
    g.setColorAt(1, to_);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(r, 11, 11);
    // Restored before the child paints, so the gradient brush and the missing pen don't carry over
    // into its drawing.
    p.restore();
    const QRectF inner = r.adjusted(13, 11, -13, -12);
    // The child gets the height it asks for at this width, not the rest of the card, so a taller
    // rectangle leaves room below instead of stretching it.
    child_->paint(p, QRectF(inner.topLeft(), QSizeF(inner.width(), child_->heightFor(inner.width()))));
  }

 private:
  BlockPtr child_;
  QColor from_, to_;
};

QString kindTag(const db::Wallet& w) {
  if (w.kind() == u"cash") return QStringLiteral("CASH");
  if (w.kind() == u"bank") return QStringLiteral("BANK");
  if (w.kind() == u"mobile_wallet") return QStringLiteral("WALLET");
  return QStringLiteral("ACCOUNT");
}

BlockPtr smallLabel(const QString& text, QColor color) {
  return std::make_shared<TextBlock>(pdfSafeText(text).toUpper(), TextStyle{5.5, false, color, 0.5});
}

// The kind tag: its word in `color` inside an outline of `outline` (the word's colour
// when none is given).
BlockPtr tag(const QString& text, QColor color, double size, std::optional<QColor> outline = std::nullopt) {
  BoxStyle st;
  st.border = outline.value_or(color);
  st.borderWidth = 0.7;
  st.radius = 5;
  st.padding = QMarginsF(4, 1.5, 4, 1.5);
  return box(pdf::text(text, size, true, color), st);
}

// `inner` is the width in points left for content once the page margins and the card's padding are
// gone. The widths worked out below are shares of it.
BlockPtr card(const db::Wallet& w, const QString& name, const Strings& s, const PdfDocConfig& c, double inner) {
  const QColor white(255, 255, 255);
  const QColor soft(255, 255, 255, 200);
  QList<BlockPtr> col;
  // The name is set 40 points narrower than the card to leave room for the tag beside it.
  col << row({flexed(pdfUrduText(walletTopName(w, name), inner - 40, 13, UrduTextOptions{Qt::AlignLeft, true, white, 2})),
              tag(kindTag(w), white, 6)},
             Align::Start);
  const QString holder = walletHolderOnce(w, name, &c);
  if (!holder.isEmpty())
    col << vspace(8) << smallLabel(s[Txt::accountHolderName], soft) << vspace(1.5)
        << pdfUrduText(holder, inner, 9.5, UrduTextOptions{Qt::AlignLeft, true, white, 1});
  const QString number = prettyAccountNo(w.accountNo().value_or(QString()));
  if (!number.isEmpty())
    col << vspace(8) << smallLabel(QStringLiteral("Account number"), soft) << vspace(1.5)
        << std::make_shared<TextBlock>(pdfSafeText(number), TextStyle{14, true, white, 1.2});
  const auto pairs = walletCardRows(w, s, &c);
  if (!pairs.isEmpty()) {
    col << vspace(8) << sized(box(empty(), BoxStyle{white}), std::nullopt, 0.7) << vspace(6);
    QList<BlockPtr> line;
    double used = 0;
    const auto flush = [&] {
      if (!line.isEmpty()) col << row(line, Align::Start) << vspace(5);
      line.clear();
      used = 0;
    };
    for (const auto& [label, value] : pairs) {
      // A value of up to 14 characters takes half the card less half the gap. With `inner` at
      // 166.76 that is 76.38, and two of them plus the gap of 14 fill the width exactly; the 0.1
      // in the next test keeps rounding from splitting such a pair.
      const double width = value.size() <= 14 ? (inner - 14) / 2 : inner;
      if (used > 0 && used + 14 + width > inner + 0.1) flush();
      if (used > 0) line << hspace(14);
      line << sized(column({smallLabel(label, soft), pdfUrduText(value, width, 8.5, UrduTextOptions{Qt::AlignLeft, true, white, 2})}),
                    width, std::nullopt);
      used += (used > 0 ? 14 : 0) + width;
    }
    // Inside the loop a line is closed only when the next pair doesn't fit, so the last one is
    // still open here.
    flush();
  }
  return std::make_shared<GradientCard>(column(col), c.accent(), darken(c.accent()));
}

BlockPtr slimRow(const db::Wallet& w, const QString& name, const Strings& s, const PdfDocConfig& c, bool last) {
  // All but the name and the number goes into one run of text split by middle dots, in the order
  // holder, branch code, branch name, IBAN, extra fields.
  QStringList parts;
  const QString holder = walletHolderOnce(w, name, &c);
  if (!holder.isEmpty()) parts << holder;
  if (c.walletShowBranch) {
    for (const auto& v : {w.branchCode(), w.branchName()})
      if (!v.value_or(QString()).trimmed().isEmpty()) parts << v->trimmed();
  }
  if (c.walletShowIban && !w.iban().value_or(QString()).trimmed().isEmpty())
    parts << s[Txt::iban] + QLatin1Char(' ') + w.iban()->trimmed();
  if (c.walletShowCustom)
    for (const WalletField& f : decodeWalletFields(w.customFieldsJson()))
      if (f.type != u"photo" && !f.value.trimmed().isEmpty()) parts << f.label + QStringLiteral(": ") + f.value.trimmed();
  const QColor dark(0x14, 0x25, 0x2F);
  QList<BlockPtr> col{row({flexed(pdfUrduText(walletTopName(w, name), 126.76, 9.5, UrduTextOptions{Qt::AlignLeft, true, dark, 1})),
                           tag(kindTag(w), colors::grey, 5.5, QColor(0xE2, 0xEA, 0xEF))},
                          Align::Start)};
  const QString number = prettyAccountNo(w.accountNo().value_or(QString()));
  if (!number.isEmpty())
    col << vspace(2) << std::make_shared<TextBlock>(pdfSafeText(number), TextStyle{10.5, true, darken(c.accent()), 1});
  if (!parts.isEmpty())
    col << vspace(2) << pdfUrduText(parts.join(QStringLiteral(" \u00B7 ")), 160.76, 6.5, UrduTextOptions{Qt::AlignLeft, false, colors::grey, 3});
  BoxStyle st;
  st.padding = QMarginsF(9, 7, 9, 7);
  QList<BlockPtr> r{sized(box(empty(), BoxStyle{c.accent(), {}, 0, 2}), 3, 26), hspace(8), flexed(column(col))};
  BlockPtr body = box(row(r, Align::Start), st);
  // The last row has no rule under it, since the list's own border closes it.
  if (last) return body;
  return column({body, sized(box(empty(), BoxStyle{QColor(0xE2, 0xEA, 0xEF)}), std::nullopt, 0.7)});
}

}  // namespace

QByteArray buildWalletDetailsPdfBytes(const ChromeInputs& chromeIn, const Strings& s, const QList<db::Wallet>& wallets,
                                      std::optional<PdfDocConfig> configOverride) {
  ChromeOptions co;
  co.compact = true;
  // Moved from here on, so the code below must read the layout from the loaded chrome and not from
  // this parameter.
  co.configOverride = std::move(configOverride);
  const PdfChrome chrome = loadPdfChrome(chromeIn, QStringLiteral("wallet_details"), co);
  const PdfDocConfig& c = chrome.config;
  const bool rows = c.walletCompactStyle == u"rows";
  // Millimetres to points: 6 mm is 17.01 and 80 mm is 226.77, so `inner` is 226.77 - 34.02 - 26,
  // about 166.76. The 26 is the side padding of GradientCard.
  const double margin = 6 * 72 / 25.4;
  const double pageW = 80 * 72 / 25.4;
  const double inner = pageW - 2 * margin - 26;
  QList<BlockPtr> body{chrome.headerFor(PageContext{}),
                       std::make_shared<TextBlock>(pdfSafeText(s[Txt::sendMoneyTo]).toUpper(), TextStyle{7, false, colors::grey}),
                       vspace(1.5), pdf::text(QStringLiteral("Account details"), 12, true, colors::ink), vspace(8)};
  if (rows) {
    QList<BlockPtr> list;
    for (int i = 0; i < wallets.size(); ++i)
      list << slimRow(wallets[i], walletDisplayName(s, wallets[i]), s, c, i == wallets.size() - 1);
    BoxStyle st;
    st.border = QColor(0xE2, 0xEA, 0xEF);
    st.borderWidth = 0.8;
    st.radius = 9;
    body << box(column(list), st);
  } else {
    for (int i = 0; i < wallets.size(); ++i) {
      if (i > 0) body << vspace(10);
      body << card(wallets[i], walletDisplayName(s, wallets[i]), s, c, inner);
    }
  }
  if (chrome.signature) body << vspace(6) << aligned(chrome.signature, Qt::AlignRight);
  if (chrome.hasFooter && chrome.footer) body << vspace(8) << chrome.footer;
  SinglePage page;
  // The trial page grows with the number of accounts: one gives 1120, raised to 1200; three give
  // 1560; from 40 on it stays at 9500.
  const double first = std::clamp(wallets.size() * 220.0 + 900, 1200.0, 9500.0);
  page.format = {pageW, first, margin};
  page.body = column(body);
  const QByteArray trial = renderSinglePage(page, QStringLiteral("Account details"));
  const double bottom = pdfMeasureContentBottomPt(trial, first - 20).value_or(700);
  // Only the height changes between the two renderings. The width and margin stay the same, so
  // lines break as they did when measured. If nothing could be measured, the bottom is taken as
  // 700.
  page.format.height = bottom + margin + 4;
  return renderSinglePage(page, QStringLiteral("Account details"));
}

}  // namespace qirvane
