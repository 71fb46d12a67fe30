/*
 * Builds the header, footer, signature and card blocks of a document and combines them for one
 * document type. loadPdfChrome settles the configuration first, then makes the header, the footer
 * column and the signature from it; the resulting PdfChrome hands out the block that belongs on a
 * given page. Widths and font sizes come in fixed sets chosen by the compact and is58 flags, so a
 * change to one layout leaves the others alone. Optional parts are dropped together with their
 * spacing, and empty() stands in where a caller still needs a block to place.
 */
#include "core/pdf/pdf_chrome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QRegularExpression>

#include "core/format/date_format.h"
#include "core/pdf/pdf_qr.h"
#include "core/pdf/pdf_stamps.h"
#include "core/pdf/pdf_text.h"
#include "core/util/clock.h"

namespace qirvane::pdf {

namespace {
BlockPtr plain(const QString& t, double size, bool bold, QColor c, Qt::Alignment a = Qt::AlignLeft) {
  return std::make_shared<TextBlock>(pdfSafeText(t), TextStyle{size, bold, c, 0}, a);
}
UrduTextOptions urdu(QColor c, bool bold = false, bool tight = false, Qt::Alignment a = Qt::AlignLeft) {
  UrduTextOptions o;
  o.color = c;
  o.bold = bold;
  o.tight = tight;
  o.align = a;
  return o;
}
}  // namespace

// Runs at either end also turn into a dash, so "Ali & Sons (Pvt)" gives "Ali-Sons-Pvt-", and a
// name written wholly in Urdu script gives just "-". An empty name stays empty.
QString fileNamePart(const QString& name) {
  static const QRegularExpression runs(QStringLiteral("[^A-Za-z0-9]+"));
  QString out = name;
  out.replace(runs, QStringLiteral("-"));
  return out;
}

QStringList decodePhones(const QString& phonesJson) {
  // An empty string counts as an empty list. Text that does not parse gives a null document, which
  // is not an array, so it ends in an empty list as well.
  const QJsonDocument d = QJsonDocument::fromJson((phonesJson.isEmpty() ? QStringLiteral("[]") : phonesJson).toUtf8());
  if (!d.isArray()) return {};
  QStringList out;
  // Going through QVariant turns numbers into text too, where QJsonValue::toString() would give an
  // empty string for them.
  for (const auto& v : d.array()) out << v.toVariant().toString();
  return out;
}

// There are three layouts: full width, compact, and compact on 58 mm paper. is58 has an effect
// only together with compact, since the full layout returns before it is looked at.
BlockPtr buildPdfHeader(QColor accent, const QString& address, const PdfHeaderConfig& h, bool compact, const QString& email,
                        bool is58, const QImage& logo, const QString& name, const QStringList& phones, const QString& tax,
                        BlockPtr trailing, const QString& type) {
  const bool logoShown = h.showLogo && !logo.isNull();
  const double S = compact ? 7.5 : 9;
  const double Wi = compact ? 105 : 200;
  QList<BlockPtr> info;
  auto addUrduOr = [&](const QString& t) {
    // Blank texts never enter info, so the separators and the spacing that depend on info being
    // non-empty do not appear for them.
    const QString tt = t.trimmed();
    if (!tt.isEmpty()) info << pdfUrduText(tt, Wi, S, urdu(colors::grey, false, true));
  };
  if (h.showType) addUrduOr(type);
  if (h.showPhones && !phones.isEmpty()) {
    const QString joined = phones.join(QStringLiteral("  \u00B7  "));
    if (!joined.trimmed().isEmpty()) info << plain(joined, S, false, colors::grey);
  }
  if (h.showAddress) addUrduOr(address);
  if (h.showEmail && !email.trimmed().isEmpty()) info << plain(email.trimmed(), S, false, colors::grey);
  if (h.showTax && !tax.trimmed().isEmpty()) info << plain(QStringLiteral("Tax / NTN: ") + tax.trimmed(), S, false, colors::grey);
  const BlockPtr nameEl = pdfUrduText(name, compact ? 105 : 320, compact ? 11.5 : 18, urdu(accent, true, true));
  auto dotted = [&](double runSpacing, Qt::Alignment a) {
    QList<BlockPtr> items;
    // The dots are items of their own between the entries, so three entries make five items, and
    // the block can wrap before or after a dot.
    for (int i = 0; i < info.size(); ++i) {
      if (i > 0) items << plain(QStringLiteral("\u00B7"), S, false, colors::rule);
      items << info[i];
    }
    return std::make_shared<WrapBlock>(items, 4, runSpacing, a);
  };
  if (!compact) {
    QList<BlockPtr> first;
    if (logoShown) {
      BoxStyle st;
      st.margin = QMarginsF(0, 0, 11, 0);
      st.border = colors::rule;
      st.borderWidth = 0.8;
      st.radius = 8;
      st.width = 46;
      st.height = 46;
      first << box(std::make_shared<ImageBlock>(logo, 46, 46, ImageBlock::Fit::Cover, false, 8), st);
    }
    QList<BlockPtr> col{nameEl};
    if (!info.isEmpty()) col << vspace(2) << dotted(2, Qt::AlignLeft);
    first << flexed(column(col, Align::Start));
    if (trailing) first << trailing;
    // The accent covers the first 70 units of the bar and is painted second, over the full-width
    // rule colour. The colour is captured by value because painting happens after this function
    // has returned.
    auto bar = std::make_shared<CustomBlock>(0, 1.4,
                                             [accent](QPainter& p, const QRectF& r) {
                                               p.fillRect(r, colors::rule);
                                               p.fillRect(QRectF(r.left(), r.top(), 70, r.height()), accent);
                                             },
                                             true);
    return column({row(first, Align::Start), vspace(6), bar});
  }
  if (!is58) {
    QList<BlockPtr> first;
    if (logoShown) first << padded(std::make_shared<ImageBlock>(logo, 28, 28, ImageBlock::Fit::Cover, true), QMarginsF(0, 0, 6, 0));
    QList<BlockPtr> col{nameEl};
    // Here each detail gets its own line under the name instead of sharing dotted lines, and the
    // trailing block still sits to the right.
    for (const auto& l : info) col << vspace(1) << l;
    first << flexed(column(col, Align::Start));
    if (trailing) first << trailing;
    return column({row(first, Align::Start), vspace(5), rule(1, colors::rule)});
  }
  // On 58 mm paper everything is centred, and the trailing block goes below the rule because there
  // is no room for it beside the name.
  QList<BlockPtr> top;
  if (logoShown) top << padded(std::make_shared<ImageBlock>(logo, 22, 22, ImageBlock::Fit::Cover, true), QMarginsF(0, 0, 5, 0));
  top << nameEl;
  QList<BlockPtr> col{aligned(std::make_shared<RowBlock>(top, Align::Center), Qt::AlignHCenter)};
  if (!info.isEmpty()) col << vspace(2) << dotted(1, Qt::AlignHCenter);
  col << vspace(5) << rule(1, colors::rule);
  if (trailing) col << vspace(4) << trailing;
  return column(col);
}

BlockPtr buildPdfFooter(const PdfFooterConfig& f, bool compact, bool entryInvoice, bool is58, const QImage& logo) {
  // A disabled footer is an empty block rather than a null pointer, so callers can put the result
  // into a column unchecked.
  if (!f.enabled) return empty();
  const QString qrData = f.qrData.value_or(QString());
  const bool qrShown = f.showQr && !qrData.trimmed().isEmpty();
  std::optional<QString> download;
  // Google Play wins when both addresses are set. Only the fact that an address is present matters
  // here; the address itself is not printed. The compact layout leaves this line out and shows the
  // website alone.
  if (f.playStoreUrl) download = QStringLiteral("Download free on Google Play");
  else if (f.appStoreUrl) download = QStringLiteral("Download on the App Store");
  QStringList link;
  if (download) link << *download;
  if (!f.website.isEmpty()) link << f.website;
  if (compact) {
    // The texts stand on the left when the QR code takes the right side, and are centred when they
    // have the whole width.
    const Qt::Alignment a = qrShown ? Qt::AlignLeft : Qt::AlignHCenter;
    QList<BlockPtr> titleRow;
    if (!logo.isNull()) titleRow << padded(std::make_shared<ImageBlock>(logo, 11, 11, ImageBlock::Fit::Contain, true), QMarginsF(0, 0, 3, 0));
    // On 58 mm paper the title takes the width the logo leaves and shrinks into it, and the
    // tagline shrinks to the column; neither wraps there.
    if (!f.title.isEmpty())
      titleRow << (is58 ? flexed(pdfShrinkToFitText(f.title, 6.5, true, colors::brandBlue)) : plain(f.title, 7.5, true, colors::brandBlue));
    QList<BlockPtr> col{aligned(std::make_shared<RowBlock>(titleRow, Align::Center), a)};
    if (!f.tagline.isEmpty())
      col << vspace(1) << (is58 ? pdfShrinkToFitText(f.tagline, 5.2, false, colors::ink, a) : plain(f.tagline, 6, false, colors::ink, a));
    if (!f.website.isEmpty()) col << vspace(0.8) << plain(f.website, 6, false, colors::grey, a);
    BlockPtr body;
    if (qrShown) {
      const BlockPtr qr = column({pdfQrCode(qrData, 30, colors::brandBlue), vspace(1),
                                  plain(QStringLiteral("Scan to install"), 4.8, false, colors::grey, Qt::AlignHCenter)},
                                 Align::Center);
      // The text column is flexed, so it gets what remains after the 8 unit gap and the QR column.
      body = row({flexed(column(col, Align::Start)), hspace(8), qr}, Align::Center);
    } else {
      body = column(col);
    }
    return column({rule(1, colors::rule), vspace(4), body});
  }
  QList<BlockPtr> left;
  if (!logo.isNull()) left << padded(std::make_shared<ImageBlock>(logo, 30, 30, ImageBlock::Fit::Contain, true), QMarginsF(0, 0, 9, 0));
  QList<BlockPtr> texts;
  if (!f.title.isEmpty()) texts << plain(f.title, 12, true, colors::brandBlue);
  if (!f.tagline.isEmpty()) texts << vspace(1) << plain(f.tagline, entryInvoice ? 7.5 : 9, false, colors::ink);
  if (!link.isEmpty()) texts << vspace(1) << plain(link.join(QStringLiteral("  \u00B7  ")), 8.5, false, colors::grey);
  left << flexed(column(texts, Align::Start));
  if (qrShown) {
    // Entry invoices get a smaller code, just as their tagline above is set at 7.5 instead of 9.
    const double side = entryInvoice ? 34 : 44;
    left << plain(QStringLiteral("Scan to\ninstall app"), 8, false, colors::grey, Qt::AlignRight) << hspace(6)
         << pdfQrCode(qrData, side, colors::brandBlue);
  }
  BoxStyle st;
  st.fill = colors::cardFill;
  st.border = colors::rule;
  st.borderWidth = 0.6;
  st.radius = 8;
  st.padding = QMarginsF(12, 9, 12, 9);
  st.margin = QMarginsF(0, 6, 0, 0);
  return box(row(left, Align::Center), st);
}

BlockPtr buildSignatureBlock(bool compact, const QImage& signature, double width) {
  const double h = compact ? 24 : 34;
  // Without an image, a blank space of the same size is kept, so the line and its caption stay at
  // the same height and there is room to sign by hand.
  BlockPtr img = signature.isNull() ? BlockPtr(std::make_shared<SpaceBlock>(width, h))
                                    : sized(std::make_shared<ImageBlock>(signature, width, h), width, h, Qt::AlignBottom | Qt::AlignHCenter);
  return column({sized(img, width, h), std::make_shared<SpaceBlock>(width, 0.8, colors::grey), vspace(2),
                 plain(QStringLiteral("Authorised signature"), compact ? 7.5 : 9, false, colors::grey, Qt::AlignHCenter)},
                Align::Center);
}

BlockPtr buildInfoCard(const QString& name, const QString& label, const QList<QPair<QString, QString>>& rows,
                       const QString& address, std::optional<double> availWidthPt, const QString& phone) {
  const bool narrow = availWidthPt && *availWidthPt < 300;
  // 24 is the left and right padding of 12 each set on the box at the end; change them together.
  // With 280 available, inner is 256, the identity texts get 230, and a row value gets 256 - 34 -
  // 6 = 216. With 200 available, inner is 176 and the value gets 136. A given width must exceed
  // 64, or nothing is left for the values. Without a width the wide layout is used.
  const double inner = availWidthPt ? *availWidthPt - 24 : 0;
  const double Wt = availWidthPt ? std::min(inner, 230.0) : 230;
  const double L = narrow ? 34 : 50;
  QList<BlockPtr> rowEls;
  for (const auto& [l, v] : rows) {
    // A row without a value is left out along with its label and spacer. If that empties the list,
    // the gap before the rows goes too.
    if (v.trimmed().isEmpty()) continue;
    const BlockPtr value = pdfUrduText(v, narrow ? inner - L - 6 : 150, 9.5, urdu(colors::ink));
    rowEls << vspace(2)
           << std::make_shared<RowBlock>(
                  QList<BlockPtr>{sized(plain(l, 9.5, false, colors::grey, narrow ? Qt::AlignLeft : Qt::AlignRight), L, std::nullopt,
                                        narrow ? Qt::AlignLeft : Qt::AlignRight),
                                  hspace(narrow ? 6 : 8), value},
                  Align::Start);
  }
  QList<BlockPtr> id{plain(label, 9, true, colors::grey), vspace(2), pdfUrduText(name, Wt, 12, urdu(colors::ink, true))};
  if (!phone.trimmed().isEmpty()) id << plain(phone, 10, false, colors::ink);
  if (!address.trimmed().isEmpty()) id << pdfUrduText(address, Wt, 9, urdu(colors::grey));
  BlockPtr content;
  // Narrow cards stack the rows under the identity, with left-aligned labels; wide ones put them
  // at the right edge with the labels right-aligned against the values.
  if (narrow) {
    QList<BlockPtr> col{column(id, Align::Start)};
    if (!rowEls.isEmpty()) col << vspace(6) << column(rowEls, Align::Start);
    content = column(col);
  } else {
    QList<BlockPtr> r{flexed(column(id, Align::Start))};
    if (!rowEls.isEmpty()) r << hspace(12) << column(rowEls, Align::End);
    content = row(r, Align::Start);
  }
  BoxStyle st;
  st.fill = colors::cardFill;
  st.border = colors::rule;
  st.borderWidth = 0.6;
  st.radius = 8;
  st.padding = QMarginsF(12, 10, 12, 10);
  st.margin = QMarginsF(0, 0, 0, 12);
  return box(content, st);
}

BlockPtr pdfDocMeta(const QString& title, const QStringList& lines, bool compact) {
  QList<BlockPtr> col{plain(title, compact ? 11 : 17, true, colors::titleBlue, Qt::AlignRight)};
  for (const QString& l : lines) col << plain(l, compact ? 7.5 : 9.5, false, colors::grey, Qt::AlignRight);
  return std::make_shared<ColumnBlock>(col, Align::End);
}

BlockPtr pageNumberText(const PageContext& ctx) {
  // index counts from 0, so index 1 of 3 pages prints "Page 2 of 3".
  return padded(plain(QStringLiteral("Page %1 of %2").arg(ctx.index + 1).arg(ctx.count), 8, false, colors::grey, Qt::AlignRight),
                QMarginsF(0, 6, 0, 0));
}

BlockPtr PdfChrome::headerFor(const PageContext& ctx) const {
  if (ctx.index == 0) return column({header, vspace(8)});
  return empty();
}

BlockPtr PdfChrome::footerFor(const PageContext& ctx) const {
  // The first page shows no number even in a document of several pages; use pageNumberFooterFor
  // where each page should carry one.
  if (ctx.index == 0) return footer;
  return pageNumberText(ctx);
}

BlockPtr PdfChrome::pageNumberFooterFor(const PageContext& ctx) const {
  BlockPtr inner = ctx.count > 1 ? plain(QStringLiteral("Page %1 of %2").arg(ctx.index + 1).arg(ctx.count), 8, false, colors::grey, Qt::AlignRight)
                                 : empty();
  // The box keeps its height of 10 and top margin of 6 even when a single page leaves it blank, so
  // the space taken at the bottom does not depend on the page count.
  BoxStyle st;
  st.margin = QMarginsF(0, 6, 0, 0);
  st.height = 10;
  return box(inner, st);
}

PdfChrome loadPdfChrome(const ChromeInputs& in, const QString& docType, const ChromeOptions& o) {
  // Null when no business is given. Each later use checks for that and falls back to empty values,
  // except the name, which becomes "Qirvane".
  const PdfBusinessInfo* biz = in.business ? &*in.business : nullptr;
  PdfChrome c;
  // An override replaces the stored settings as a whole; the two are not merged.
  c.config = o.configOverride ? *o.configOverride : pdfDocConfig(biz ? biz->settingsJson : QString(), docType);
  const PdfDocConfig& cfg = c.config;
  // forceNoSignature overrides the configured mode here, and further down it also suppresses the
  // stamp and the "Generated by" line.
  const QString mode = o.forceNoSignature ? QStringLiteral("none") : cfg.signatureMode;
  const bool is58 = cfg.paperSize == u"58mm";
  // Both switches must be on: the one in the footer settings and the one in the document's own
  // configuration.
  const bool promoShown = in.footer.enabled && cfg.showQirvaneFooter;
  QImage signature;
  // The profile's own signature wins whenever the profile names one: one that cannot be
  // read leaves the place blank rather than printing the business's signature instead.
  const bool fromProfile = in.signedIn && (in.userSignatureSet || !in.userSignature.isNull());
  // The image is picked only in digital mode. In the other modes it stays null, which
  // buildSignatureBlock turns into blank space.
  if (mode == u"digital") signature = fromProfile ? in.userSignature : (biz ? biz->signature : QImage());
  c.header = buildPdfHeader(cfg.accent(), biz ? biz->address : QString(), cfg.header, o.compact, biz ? biz->email : QString(), is58,
                            (cfg.header.showLogo && biz) ? biz->logo : QImage(), biz ? biz->name : QStringLiteral("Qirvane"),
                            biz ? decodePhones(biz->phonesJson) : QStringList(), biz ? biz->taxNumber : QString(), o.headerTrailing,
                            biz ? biz->type : QString());
  const BlockPtr promo = promoShown ? buildPdfFooter(in.footer, o.compact, docType == u"entry_invoice", is58, in.footer.logo) : empty();
  const double m = o.compact ? 5.5 : 6.5;
  const QDateTime now = in.now.isValid() ? in.now : qirvane::now();
  BlockPtr generatedOn, generatedBy;
  if (cfg.footerShowGeneratedOn)
    generatedOn = padded(plain(QStringLiteral("Generated on ") + formatDate(now), m, false, colors::grey, Qt::AlignHCenter), QMarginsF(0, 3, 0, 0));
  if (cfg.footerShowGeneratedBy && !o.forceNoSignature && in.signedIn && !in.generatedByName.trimmed().isEmpty()) {
    UrduTextOptions uo = urdu(colors::grey);
    // The label and the name are separate blocks in a centred row because the name goes through
    // pdfUrduText while the label is plain text.
    generatedBy = padded(aligned(std::make_shared<RowBlock>(QList<BlockPtr>{plain(QStringLiteral("Generated by "), m, false, colors::grey),
                                                                           pdfUrduText(in.generatedByName.trimmed(), 240, m, uo)},
                                                            Align::Center),
                                 Qt::AlignHCenter),
                         QMarginsF(0, 3, 0, 0));
  }
  const QString note = cfg.footerNote.trimmed();
  const bool noteShown = cfg.footerShowNote && !note.isEmpty();
  // The order from the top is note, promotion, "Generated by", "Generated on". The two pointers
  // are null when their line is not wanted, so they serve as the conditions as well.
  if (noteShown || generatedBy || generatedOn) {
    QList<BlockPtr> col;
    if (noteShown) {
      col << rule(1, colors::rule) << vspace(5)
          << aligned(pdfUrduText(note, o.compact ? 180 : 420, o.compact ? 7 : 8.5, urdu(colors::grey, false, false, Qt::AlignHCenter)),
                     Qt::AlignHCenter)
          << vspace(6);
    }
    col << promo;
    if (generatedBy) col << generatedBy;
    if (generatedOn) col << generatedOn;
    c.footer = column(col);
  } else {
    c.footer = promo;
  }
  BlockPtr sig;
  // Any mode but "none" gets a block. "line" passes a null image, and so does a digital signature
  // that is absent, which leaves the line and caption with blank space above.
  if (mode != u"none") sig = buildSignatureBlock(o.compact, mode == u"line" ? QImage() : signature, o.compact ? 120 : 150);
  BlockPtr stamp;
  // The stamp needs a digital signature and a business, and its look is read from the business
  // settings; when no look comes back, the signature stands alone.
  if (!o.forceNoSignature && cfg.showStamp && mode == u"digital" && biz) {
    if (auto look = StampDesign::of(biz->settingsJson))
      stamp = customStampPdfWidget(*look, o.compact ? 40 : 54, o.compact ? 78 : 104);
  }
  if (sig && stamp) {
    // The signature is set against the right edge and the stamp against the left. In the full
    // layout the signature starts 174 - 150 = 24 units in, in compact 138 - 120 = 18, so a stamp
    // wider than that overlaps it. sigW must equal the width given to buildSignatureBlock above.
    const double W = o.compact ? 138 : 174, H = o.compact ? 43 : 58;
    const double sigW = o.compact ? 120 : 150;
    const double lift = o.compact ? 2 : 3;
    // Copying the shared pointers into the lambda keeps both blocks alive until the page is
    // painted, after this function has returned.
    c.signature = std::make_shared<CustomBlock>(W, H, [sig, stamp, W, H, sigW, lift](QPainter& p, const QRectF& r) {
      p.save();
      p.setClipRect(r);
      const double sh = sig->heightFor(sigW);
      // Placed by its bottom edge, using the height it really needs at this width; the clip set
      // above cuts off whatever rises beyond the block.
      sig->paint(p, QRectF(r.left() + W - sigW, r.top() + H - sh, sigW, sh));
      const double stW = stamp->naturalWidth(), stH = stamp->heightFor(stW);
      // Painted after the signature, so the stamp lies on top where they overlap. lift raises it 2
      // or 3 units off the bottom edge.
      stamp->paint(p, QRectF(r.left(), r.top() + H - lift - stH, stW, stH));
      p.restore();
    });
  } else {
    c.signature = sig;
  }
  // footer is never null here, because it may hold just an empty block, so this flag is what tells
  // whether there is anything to show.
  c.hasFooter = promoShown || noteShown || generatedBy || generatedOn;
  return c;
}

}  // namespace qirvane::pdf
