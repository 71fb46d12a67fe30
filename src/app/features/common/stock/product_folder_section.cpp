/*
 * Draws one level of folders, or ready-made folder suggestions when there are none, as a single
 * painted widget, and turns presses on it into callbacks. setContent replaces the data and the
 * look together; layoutFor then works out a key and a rectangle for each entry, and sizing,
 * painting, keyboard places and hit tests all go through it, so what is drawn and what can be
 * tapped agree. Keys carry a prefix telling tile, row or suggestion, and the rest is the folder id
 * or label key. A press starts a hold timer, and the release opens the entry only if the timer has
 * not already opened the menu.
 */
#include "features/common/stock/product_folder_section.h"
#include "core/l10n/count_text.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/format/money_format.h"
#include "features/common/kit/pressed_by_keys.h"
#include "core/l10n/language_notifier.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"
#include "features/common/stock/product_folder_glyph.h"
#include "features/common/stock/product_folder_icons.h"

namespace qirvane {

using controls::drawText;
using controls::fontPx;
using controls::textWidth;
using controls::withAlpha;

namespace {
QString secText(const char* key, const char* english) { return keyedText(currentStrings(), key, english); }

// Fills first, then strokes a border 1 wide that is centred on the path, so half of it falls
// outside r. Callers that ask for a border pass a rectangle inset by 0.5 to keep the line within
// their entry.
void roundRect(QPainter* p, const QRectF& r, qreal radius, const QColor& fill, const std::optional<QColor>& border = std::nullopt) {
  QPainterPath path;
  path.addRoundedRect(r, radius, radius);
  p->fillPath(path, fill);
  if (border) {
    p->setPen(QPen(*border, 1));
    p->drawPath(path);
  }
}

// A missing or blank icon comes back as none, which leaves the choice to the glyph painter; any
// other key goes through folderIconOf.
std::optional<QString> glyphIcon(const db::ProductFolder& f) {
  const QString key = f.icon().value_or(QString()).trimmed();
  return key.isEmpty() ? std::nullopt : std::optional<QString>(folderIconOf(key));
}

// Cost worth, " / ", sale worth, shrunk to fit the width; never wraps.
void paintWorthLine(QPainter* p, const QRectF& r, const FolderWorthRecord& w, const QString& currency, qreal size,
                    Qt::Alignment align) {
  const QString sale = formatPaisa(w.salePaisa, currency);
  const QString buy = w.buyPaisa ? formatPaisa(*w.buyPaisa, currency) : QString();
  const QString sep = QStringLiteral(" / ");
  // Measures the whole line as it will be drawn: without a buy value the separator is not counted
  // either.
  const auto widthAt = [&](const QFont& f) { return textWidth(w.buyPaisa ? buy + sep + sale : sale, f); };
  QFont font = fontPx(size, 700);
  qreal total = widthAt(font);
  if (total > r.width() && total > 0) {
    // Scales the font by how far the text overshoots, but not below 7. At size 12 with 80 of width
    // for 120 of text the new size is 8. The total is then measured again because the start
    // position below depends on it.
    font = fontPx(std::max<qreal>(7, size * r.width() / total), 700);
    total = widthAt(font);
  }
  // The parts are drawn from left to right even when the line is right-aligned or centred, so the
  // alignment is settled once here by choosing where the first part starts.
  qreal x = align & Qt::AlignRight ? r.right() - total : align & Qt::AlignHCenter ? r.center().x() - total / 2 : r.left();
  const auto part = [&](const QString& text, const QColor& c) {
    const qreal pw = textWidth(text, font);
    // The rectangle is one wider than the measured text to leave room for rounding, while x moves
    // on by the measured width alone so that the parts stay joined.
    drawText(p, QRectF(x, r.top(), pw + 1, r.height()), text, font, c);
    x += pw;
  };
  if (w.buyPaisa) {
    part(buy, money().negative);
    part(sep, sky().muted);
  }
  part(sale, money().positive);
}

QString stockText(double qty) { return fill(secText("folderStockBadge", "Stock {n}"), {{QStringLiteral("{n}"), formatQty(qty)}}); }
}  // namespace

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const QList<FolderSuggestion>& readyFolderSuggestions() {
  static const QList<FolderSuggestion> list{
      {QStringLiteral("folderSuggestKiryana"), QStringLiteral("local_grocery_store")},
      {QStringLiteral("folderSuggestKapray"), QStringLiteral("checkroom")},
      {QStringLiteral("folderSuggestMobile"), QStringLiteral("smartphone")},
      {QStringLiteral("folderSuggestCosmetics"), QStringLiteral("brush")},
      {QStringLiteral("folderSuggestHardware"), QStringLiteral("handyman")},
      {QStringLiteral("folderSuggestMedical"), QStringLiteral("medical_services")},
  };
  return list;
}

QString folderSuggestionLabel(const FolderSuggestion& s) {
  // The empty fallback makes a missing text recognisable, so the key can be shown instead. The
  // temporary UTF-8 bytes live until the end of this statement, long enough for the call.
  const QString text = keyedText(currentStrings(), s.labelKey.toUtf8().constData(), "");
  return text.isEmpty() ? s.labelKey : text;
}

QList<FolderSuggestion> boardFolderSuggestions(bool topLevel, bool mayEdit, const QList<db::ProductFolder>& allFolders) {
  // allFolders must be the folders of the whole business, not of the level on show: a single
  // folder anywhere ends the offer. As the list is empty past this point, no existing name can
  // clash and the ready list goes back whole.
  if (!topLevel || !mayEdit || !allFolders.isEmpty()) return {};
  return readyFolderSuggestions();
}

double folderGridCellHeight(double width, int cols, bool reserveLine, double textScale) {
  const int n = std::max(1, cols);
  const double t = std::clamp(textScale, 1.0, 1.7);
  // The square face is as wide as the column, and only the text part grows with the text scale. A
  // width of 360 with 3 columns at scale 1 gives (360 - 20) / 3 = 113.3 for the face, plus 7 and
  // 50, about 170.3; the reserved line adds 15. The gaps of 10 must match those in layoutFor.
  return (width - (n - 1) * 10.0) / n + 7 + (50 + (reserveLine ? 15 : 0)) * t;
}

double folderRowHeight(double rowScale, double textScale) {
  // The square root lets rows grow more slowly than the text scale: at row scale 1 and text scale
  // 1.44 the height is 66 * 1.2 = 79.2, rounded to 79.
  return std::round(66 * rowScale * std::sqrt(std::clamp(textScale, 1.0, 1.7)));
}

// ---- layout ------------------------------------------------------------------------

struct ProductFolderSection::Layout {
  // In layout order with the heading first; hit tests take the first match.
  QList<std::pair<QString, QRectF>> items;  // key, rect
  QRectF head;
  QRectF readyText;
  // Includes the margin under the last entry; it stays 0 for an empty section, which then takes no
  // room.
  qreal height = 0;
};

ProductFolderSection::ProductFolderSection(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("productFolderSection"));
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Without this flag a parent layout would not ask heightForWidth, and the section could not grow
  // as its entries wrap to more rows.
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
  setCursor(Qt::PointingHandCursor);
  // Move events are needed with no button down, or the hover tint would only follow a drag.
  setMouseTracking(true);
  // The keys walk the folders and suggestions.
  new PlacesByKeys(this, [this] {
    QList<QRectF> out;
    // The heading is laid out as an item but is not a place to act on, so it is left out here just
    // as keyAt leaves it out.
    for (const auto& [key, r] : layoutFor(width()).items)
      if (key != u"folderSectionHead") out << QRectF(r);
    return out;
  });
  hold_ = new QTimer(this);
  hold_->setSingleShot(true);
  hold_->setInterval(500);
  connect(hold_, &QTimer::timeout, this, [this] {
    if (pressed_.isEmpty() || !onMenu) return;
    // Cuts at the first underscore, which ends the prefix, so an id that has underscores of its
    // own stays whole: "folderTile_a_b" gives "a_b".
    const QString id = pressed_.mid(pressed_.indexOf(u'_') + 1);
    if (pressed_.startsWith(u"folderSuggest_")) return;
    // Set before the callback runs, so that the release ending this press does not open the folder
    // as well.
    held_ = true;
    onMenu(id);
  });
}

void ProductFolderSection::setContent(QList<db::ProductFolder> folders, QHash<QString, qint64> counts,
                                      std::optional<QHash<QString, FolderWorthRecord>> worth,
                                      QList<FolderSuggestion> suggestions, FolderSectionLook look) {
  folders_ = std::move(folders);
  counts_ = std::move(counts);
  worth_ = std::move(worth);
  suggestions_ = std::move(suggestions);
  look_ = std::move(look);
  // New content can change the height at the same width, so the parent layout must ask again; a
  // repaint alone would keep the old size. The pressed and hovered entries are held by key rather
  // than by index, so they still fit their folder if the order changes.
  updateGeometry();
  update();
}

bool ProductFolderSection::isEmptySection() const {
  // Suggestions count only for a user who can manage folders, while existing folders count for
  // everyone.
  const bool offers = look_.canManage && !suggestions_.isEmpty();
  return folders_.isEmpty() && !offers;
}

// Rounded up so that a fraction of a pixel is not cut off the bottom.
int ProductFolderSection::heightForWidth(int width) const { return int(std::ceil(layoutFor(width).height)); }
QSize ProductFolderSection::sizeHint() const { return {360, heightForWidth(width() > 0 ? width() : 360)}; }

QList<std::pair<QString, QRectF>> ProductFolderSection::placed(int width) const { return layoutFor(width).items; }

// Computes everything afresh on each call from the content, the look and the width, so there is no
// stored layout to go stale. One of three forms is used: suggestion chips when there are no
// folders, otherwise a grid or rows.
ProductFolderSection::Layout ProductFolderSection::layoutFor(int width) const {
  Layout l;
  if (isEmptySection()) return l;
  const qreal t = std::clamp(look_.textScale, 1.0, 1.7);
  // Widths under 120 are laid out as 120, which keeps the cell and text widths below from
  // collapsing or turning negative in a very narrow parent.
  const qreal w = std::max(120, width);
  l.head = QRectF(2, 4, w - 2, 18);
  l.items << std::pair<QString, QRectF>{QStringLiteral("folderSectionHead"), l.head};
  qreal y = l.head.bottom() + 9;
  if (folders_.isEmpty()) {
    l.readyText = QRectF(2, y, w - 4, 40 * t);
    y = l.readyText.bottom() + 8;
    // Chips flow in rows.
    qreal x = 0;
    const qreal chipH = 36;
    const QFont f = fontPx(13.5, 700);
    for (const auto& s : suggestions_) {
      // The label plus 38 on each side, which is the margin of 12, the icon of 18 and the gap of
      // 8. paintEvent places the icons and the label by the same numbers, so both must change
      // together. A long label is capped at the full width.
      const qreal cw = std::min<qreal>(w, 12 + 18 + 8 + textWidth(folderSuggestionLabel(s), f) + 8 + 18 + 12);
      // The test on x keeps a chip that fills the whole width from wrapping off a row that is
      // still empty. With a width of 360 and chips of 150, 130 and 120, the third would start at
      // 296 and end at 416, so it moves to the next row, 44 lower.
      if (x > 0 && x + cw > w) {
        x = 0;
        y += chipH + 8;
      }
      l.items << std::pair<QString, QRectF>{QStringLiteral("folderSuggest_") + s.labelKey, QRectF(x, y, cw, chipH)};
      x += cw + 8;
    }
    // y is still the top of the last chip row here, so that row's height has to be added.
    l.height = y + chipH + 12;
    return l;
  }
  if (look_.grid) {
    const int n = std::max(1, look_.cols);
    const qreal cellW = (w - (n - 1) * 10.0) / n;
    const qreal cellH = folderGridCellHeight(w, n, look_.reserveLine, look_.textScale);
    for (int i = 0; i < folders_.size(); ++i) {
      const int r = i / n, c = i % n;
      // Right to left mirrors the columns: with a width of 360 and 3 columns, column 0 starts at
      // 360 - 113.3 = 246.7, and the last column ends up at 0.
      const qreal x = layoutDirection() == Qt::RightToLeft ? w - (c + 1) * cellW - c * 10.0 : c * (cellW + 10.0);
      l.items << std::pair<QString, QRectF>{QStringLiteral("folderTile_") + folders_[i].id(),
                                            QRectF(x, y + r * (cellH + 12), cellW, cellH)};
    }
    // Rounds up so a part-filled row counts: 7 folders in 3 columns give (7 + 2) / 3 = 3 rows.
    // There is one gap fewer than rows, and the final 12 is the bottom margin.
    const int rows = int((folders_.size() + n - 1) / n);
    l.height = y + rows * cellH + (rows - 1) * 12 + 12;
    return l;
  }
  const qreal rowH = folderRowHeight(look_.rowScale, look_.textScale);
  for (const auto& f : folders_) {
    l.items << std::pair<QString, QRectF>{QStringLiteral("folderRow_") + f.id(), QRectF(0, y, w, rowH)};
    y += rowH + 8;
  }
  // y already holds the gap of 8 after the last row, so 4 more gives the same bottom margin of 12
  // as the other two forms.
  l.height = y + 4;
  return l;
}

QString folderRowSubline(qint64 count, double stockQty, const FolderSectionLook& look) {
  QStringList parts;
  if (look.showCount) parts << countKeyed(currentStrings(), count, "itemsCount", "{n} item", "{n} items");
  // A count of zero is still shown, but a stock of zero or less is left out. With both parts off
  // or absent the result is empty, which the row painter takes as a sign to centre the name.
  if (look.showStock && stockQty > 0) parts << stockText(stockQty);
  return parts.join(QStringLiteral(" \u00B7 "));
}

QString ProductFolderSection::rowSubline(const QString& folderId) const {
  // A folder without a worth record is treated as having no stock, so only its count can appear.
  const double stock = worth_ && worth_->contains(folderId) ? worth_->value(folderId).stockQty : 0;
  return folderRowSubline(counts_.value(folderId), stock, look_);
}

void paintSelectedTileFace(QPainter* p, const QRectF& face) {
  const SkyTokens& t = sky();
  QPainterPath path;
  // The pen is 2 wide and centred on the path, so an inset of 1 keeps the whole border inside the
  // face.
  path.addRoundedRect(face.adjusted(1, 1, -1, -1), 14, 14);
  p->fillPath(path, withAlpha(t.selected, 0.55));
  p->setPen(QPen(t.accent, 2));
  p->drawPath(path);
}

// Draws from its arguments and the current theme alone, so any list can use it. The rectangle
// should come from the matching height function, as the text positions are fixed offsets within
// it.
void paintFolderEntry(QPainter* p, const QRectF& r, bool tile, const db::ProductFolder& f, qint64 count,
                      const std::optional<FolderWorthRecord>& worth, const FolderSectionLook& look, bool rtl,
                      qreal highlight) {
  const SkyTokens& t = sky();
  const MoneyColors& m = money();
  const bool dark = t.brightness == Brightness::dark;
  const Qt::Alignment start = rtl ? Qt::AlignRight : Qt::AlignLeft;
  const QString id = f.id();
  const qreal ts = std::clamp(look.textScale, 1.0, 1.7);
  const bool selected = look.selectedIds.contains(id);
  const double stock = worth ? worth->stockQty : 0;
  const QColor colour = folderGlyphColor(f, dark);
  if (tile) {
    // The face is a square as wide as the entry; the name and worth lines use the height left
    // below it.
    const QRectF face(r.left(), r.top(), r.width(), r.width());
    if (highlight > 0) roundRect(p, r, 14, withAlpha(t.selected, std::min<qreal>(highlight, 1)));
    paintFolderGlyph(*p, face, colour, dark, glyphIcon(f));
    // Painted after the glyph, which it tints, and before the mark and the pills, which must stay
    // readable on top.
    if (selected) paintSelectedTileFace(p, face);
    if (look.selecting) {
      const QRectF mark(rtl ? face.right() - 26 : face.left() + 4, face.top() + 4, 22, 22);
      IconRegistry::paint(p, mark, selected ? QStringLiteral("filled/check_circle") : QStringLiteral("round/radio_button_unchecked"), 22,
                          selected ? t.primary : t.muted);
    }
    if (look.showCount) {
      const QString n = QString::number(count);
      const QFont cf = fontPx(10.5, 700);
      const qreal pw = textWidth(n, cf) + 12;
      // The count sits in the top corner opposite the selection mark, so the two can show
      // together; right to left swaps them.
      const QRectF pill(rtl ? face.left() + 4 : face.right() - pw - 4, face.top() + 4, pw, 17);
      roundRect(p, pill, 8.5, t.card);
      drawText(p, pill, n, cf, t.ink, 1, Qt::AlignHCenter);
    }
    if (look.showStock && stock > 0) {
      const QString st = stockText(stock);
      const QFont sf = fontPx(9.5, 700);
      // Capped so that a long stock text stays within the face with 4 to spare on each side.
      const qreal pw = std::min(face.width() - 8, textWidth(st, sf) + 12);
      const QRectF pill(rtl ? face.right() - pw - 4 : face.left() + 4, face.bottom() - 21, pw, 17);
      roundRect(p, pill, 8.5, m.positiveSoft);
      drawText(p, pill.adjusted(6, 0, -4, 0), st, sf, m.positive);
    }
    qreal y = face.bottom() + 7;
    drawText(p, QRectF(r.left(), y, r.width(), 20 * ts), f.name(), fontPx(13.5, 700), t.ink, 1, Qt::AlignHCenter);
    y += 20 * ts;
    if (look.showWorth && worth) {
      // Works on a copy, as the caller's record may hold a buy value that this look must not show.
      FolderWorthRecord shown = *worth;
      if (!look.showBuy) shown.buyPaisa.reset();
      paintWorthLine(p, QRectF(r.left(), y, r.width(), 17 * ts), shown, look.currency, 12, Qt::AlignHCenter);
    }
    return;
  }
  // A row.
  const qreal s = look.rowScale;
  // Selection outranks the highlight: a selected row has the full selected colour whether or not
  // it is hovered, while others blend from the card colour towards it.
  roundRect(p, r.adjusted(0.5, 0.5, -0.5, -0.5), 14, selected ? t.selected : lerpColor(t.card, t.selected, std::min<qreal>(highlight, 1)),
            selected ? t.accent : t.line);
  // x is the distance used up from the reading edge, not a coordinate, so both directions can
  // share the same sums.
  qreal x = 10 * s;
  if (look.selecting) {
    const QRectF mark(rtl ? r.right() - x - 22 : r.left() + x, r.center().y() - 11, 22, 22);
    IconRegistry::paint(p, mark, selected ? QStringLiteral("filled/check_circle") : QStringLiteral("round/radio_button_unchecked"), 22,
                        selected ? t.primary : t.muted);
    x += 30;
  }
  const qreal gs = std::min(r.height() - 8, 48 * s);
  const QRectF glyph(rtl ? r.right() - x - gs : r.left() + x, r.center().y() - gs / 2, gs, gs);
  paintFolderGlyph(*p, glyph, colour, dark, glyphIcon(f));
  x += gs + 10;
  const qreal chevron = 28;
  // At scale 1 in a row 360 wide, x is 10 + 48 + 10 = 68, which leaves 360 - 68 - 28 = 264 for
  // text; the selection mark takes 30 more and leaves 234.
  qreal textW = r.width() - x - chevron;
  if (look.showWorth && worth) {
    FolderWorthRecord shown = *worth;
    if (!look.showBuy) shown.buyPaisa.reset();
    const QFont wf = fontPx(14 * s, 700);
    // The worth takes at most 45 percent of the text width, so at 264 it stops at 118.8 and the
    // name keeps the larger share. The width is measured from the sale value.
    const qreal ww = std::min<qreal>(textW * 0.45, textWidth(formatPaisa(shown.salePaisa, look.currency), wf) + 4);
    const QRectF block(rtl ? r.left() + chevron : r.right() - chevron - ww, r.center().y() - 19 * s, ww, 38 * s);
    drawText(p, QRectF(block.left(), block.top(), block.width(), 20 * s), formatPaisa(shown.salePaisa, look.currency), wf, m.positive,
             1, rtl ? Qt::AlignLeft : Qt::AlignRight);
    if (shown.buyPaisa)
      drawText(p, QRectF(block.left(), block.top() + 20 * s, block.width(), 16 * s), formatPaisa(*shown.buyPaisa, look.currency),
               fontPx(12 * s, 600), m.negative, 1, rtl ? Qt::AlignLeft : Qt::AlignRight);
    textW -= ww + 8;
  }
  const QString sub = folderRowSubline(count, stock, look);
  // One line is centred on the row; with a second line the name moves up by 10 more at scale 1 to
  // make room beneath it.
  const qreal nameTop = sub.isEmpty() ? r.center().y() - 10 * s : r.center().y() - 20 * s;
  const QRectF nameRect(rtl ? r.right() - x - textW : r.left() + x, nameTop, textW, 20 * s);
  drawText(p, nameRect, f.name(), fontPx(14.5 * s, 700), t.ink, 1, start);
  if (!sub.isEmpty()) drawText(p, nameRect.translated(0, 22 * s), sub, fontPx(12 * s, 500), t.muted, 1, start);
  IconRegistry::paint(p, QRectF(rtl ? r.left() + 6 : r.right() - 24, r.center().y() - 9, 18, 18),
                      rtl ? QStringLiteral("round/arrow_back") : QStringLiteral("round/chevron_right"), 18, t.muted);
}

// ---- painting ----------------------------------------------------------------------

void ProductFolderSection::paintEvent(QPaintEvent*) {
  const Layout l = layoutFor(width());
  if (l.items.isEmpty()) return;
  const SkyTokens& t = sky();
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const Qt::Alignment start = rtl ? Qt::AlignRight : Qt::AlignLeft;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);

  // Heading: the folder glyph and the upper-case word.
  {
    const QRectF icon(rtl ? l.head.right() - 16 : l.head.left(), l.head.top() + 1, 16, 16);
    IconRegistry::paint(&p, icon, QStringLiteral("outlined/folder"), 16, t.muted);
    const QRectF text = rtl ? l.head.adjusted(0, 0, -22, 0) : l.head.adjusted(22, 0, 0, 0);
    drawText(&p, text, secText("folders", "Folders").toUpper(), fontPx(12, 800), t.muted, 1, start);
  }
  if (folders_.isEmpty()) {
    drawText(&p, QRectF(l.readyText.left(), l.readyText.top(), l.readyText.width(), 18), secText("folderReadyAdd", "Ready to add"),
             fontPx(13.5, 700), t.muted, 1, start);
    drawText(&p, QRectF(l.readyText.left(), l.readyText.top() + 20, l.readyText.width(), 18),
             secText("folderReadyAddSub", "One tap makes it a folder. You can rename it later."), fontPx(12), t.muted, 1, start);
    for (const auto& [key, r] : l.items) {
      if (!key.startsWith(u"folderSuggest_")) continue;
      // The prefix "folderSuggest_" is 14 characters long, so this leaves the bare label key; tap
      // cuts it the same way.
      const QString labelKey = key.mid(14);
      const auto it = std::find_if(suggestions_.begin(), suggestions_.end(), [&](const FolderSuggestion& s) { return s.labelKey == labelKey; });
      if (it == suggestions_.end()) continue;
      roundRect(&p, r.adjusted(0.5, 0.5, -0.5, -0.5), r.height() / 2, t.fill, t.line);
      const QRectF lead(rtl ? r.right() - 30 : r.left() + 12, r.center().y() - 9, 18, 18);
      const QRectF trail(rtl ? r.left() + 12 : r.right() - 30, r.center().y() - 9, 18, 18);
      IconRegistry::paint(&p, lead, folderIconOf(it->iconKey), 18, t.accent);
      IconRegistry::paint(&p, trail, QStringLiteral("round/add"), 18, t.accent);
      drawText(&p, QRectF(r.left() + 38, r.top(), r.width() - 76, r.height()), folderSuggestionLabel(*it), fontPx(13.5, 700), t.ink, 1,
               Qt::AlignHCenter);
    }
    return;
  }

  // The pointers refer into folders_ and are good only for this paint, during which the list does
  // not change.
  QHash<QString, const db::ProductFolder*> byId;
  for (const auto& f : folders_) byId.insert(f.id(), &f);
  for (const auto& [key, r] : l.items) {
    const bool tile = key.startsWith(u"folderTile_");
    if (!tile && !key.startsWith(u"folderRow_")) continue;
    const QString id = key.mid(key.indexOf(u'_') + 1);
    const db::ProductFolder* f = byId.value(id);
    if (!f) continue;
    // None differs from a record of zeros: with none the worth line is not drawn at all, while
    // zeros would be printed as amounts.
    const std::optional<FolderWorthRecord> worth =
        worth_ && worth_->contains(id) ? std::optional<FolderWorthRecord>(worth_->value(id)) : std::nullopt;
    // The press tint wins when an entry is both pressed and hovered.
    const qreal highlight = key == pressed_ ? 1.0 : key == hovered_ ? 0.6 : 0.0;
    paintFolderEntry(&p, r, tile, *f, counts_.value(id), worth, look_, rtl, highlight);
  }
}

// ---- input ---------------------------------------------------------------------------

QString ProductFolderSection::keyAt(const QPointF& pos) const {
  // The gaps between entries and the heading match nothing and give an empty key, which the mouse
  // handlers treat as no entry.
  for (const auto& [key, r] : layoutFor(width()).items)
    if (key != u"folderSectionHead" && r.contains(pos)) return key;
  return {};
}

void ProductFolderSection::tap(const QString& key) {
  if (key.startsWith(u"folderSuggest_")) {
    const QString labelKey = key.mid(14);
    // The suggestion is looked up again by its key, and returning with the callback ends the loop
    // at once, so the list is not walked further after the callback has had a chance to replace
    // it.
    for (const auto& s : suggestions_)
      if (s.labelKey == labelKey && onSuggest) return onSuggest(s);
    return;
  }
  if ((key.startsWith(u"folderTile_") || key.startsWith(u"folderRow_")) && onOpen) onOpen(key.mid(key.indexOf(u'_') + 1));
}

void ProductFolderSection::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  pressed_ = keyAt(e->position());
  held_ = false;
  update();
  // A press on a suggestion starts the timer too, but the timeout ignores it, so a long press
  // there still ends as a tap.
  if (!pressed_.isEmpty() && onMenu && look_.canManage) hold_->start();
}

void ProductFolderSection::mouseReleaseEvent(QMouseEvent* e) {
  // Stopped before the button is checked, so the release of any button ends a pending hold.
  hold_->stop();
  if (e->button() != Qt::LeftButton) return;
  const QString key = keyAt(e->position());
  const bool held = held_;
  held_ = false;
  // All press state is cleared before tap, because the callback may bring in new content or leave
  // the screen.
  const QString was = std::exchange(pressed_, QString());
  update();
  // Opens only when press and release meet on the same entry: sliding off before letting go
  // cancels, and so does a menu already shown by the hold.
  if (held || key.isEmpty() || key != was) return;
  tap(key);
}

void ProductFolderSection::mouseMoveEvent(QMouseEvent* e) {
  QString key = keyAt(e->position());
  // Suggestions are drawn without a hover tint, so being over one counts as being over nothing and
  // causes no extra repaints.
  if (key.startsWith(u"folderSuggest_")) key.clear();
  if (key == hovered_) return;
  hovered_ = key;
  update();
}

void ProductFolderSection::leaveEvent(QEvent* e) {
  QWidget::leaveEvent(e);
  if (hovered_.isEmpty()) return;
  hovered_.clear();
  update();
}

void ProductFolderSection::contextMenuEvent(QContextMenuEvent* e) {
  // A right click or menu key during a hold must not be followed by the timer asking for the menu
  // a second time.
  hold_->stop();
  const QString key = keyAt(e->pos());
  if (!onMenu || !look_.canManage || key.isEmpty() || key.startsWith(u"folderSuggest_")) return;
  onMenu(key.mid(key.indexOf(u'_') + 1));
}

}  // namespace qirvane
