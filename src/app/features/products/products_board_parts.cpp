// The products board's shared words and access keys, and the painting of its table
// header and its summary card.
#include "core/l10n/count_text.h"
#include "features/products/products_screen.h"

#include "features/products/products_board_parts.h"

#include <QAbstractButton>
#include <QConcatenateTablesProxyModel>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <utility>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/engage/ads_pacing.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/folder_repo.h"
#include "core/stock/buy_list_hides.h"
#include "core/stock/folder_tree.h"
#include "features/common/stock/product_folder_glyph.h"
#include "features/common/stock/product_folder_icons.h"
#include "features/products/product_folder_convert_banner.h"
#include "features/products/product_folder_menu.h"
#include "features/common/stock/product_folder_picker.h"
#include "features/common/stock/product_folder_providers.h"
#include "features/common/stock/product_folder_section.h"
#include "core/responsive/window_class.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/time_util.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/button_text_align.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/home/home_tab_back.h"
#include "features/common/khata/khata_filter_chips.h"
#include "core/repos/product_repo.h"
#include "core/sync/request_sync.h"
#include "core/nav/nav_stack.h"
#include "core/util/async.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/in_feed_ads.h"
#include "features/common/stock/product_board_logic.h"
#include "features/products/product_board_scan.h"
#include "features/common/stock/product_bulk.h"
#include "features/products/product_view_providers.h"
#include "features/products/product_detail_screen.h"
#include "features/common/stock/product_hooks.h"
#include "features/products/product_trash.h"
#include "features/products/stock_export_sheet.h"
#include "features/common/stock/stock_move_hooks.h"
#include "features/common/stock/product_alerts_logic.h"
#include "features/common/stock/stock_in_picker_logic.h"
#include "features/common/stock/buy_list_hidden.h"
#include "features/common/stock/product_filter_page.h"
#include "features/products/product_form_screen.h"
#include "features/common/kit/product_page_aids.h"
#include "features/products/products_view_settings_screen.h"
#include "features/common/money/wallet_cards.h"


namespace qirvane {

using namespace controls;

const QStringList& productAccessKeys() {
  static const QStringList keys{QStringLiteral("view_products"), QStringLiteral("add_product"),    QStringLiteral("edit_product"),
                                QStringLiteral("delete_product"), QStringLiteral("manage_stock"), QStringLiteral("manage_offers"),
                                QStringLiteral("manage_showcase")};
  return keys;
}

// The pixmap is sized in device pixels but painted in logical ones: at a ratio of 1.5 the 88 wide
// tile holds 132 pixels, and setting the ratio before the painter opens keeps the coordinates
// below at 0 to 88.
QPixmap productsEmptyArt(const std::optional<db::ProductFolder>& folder, const SkyTokens& tokens, qreal dpr) {
  if (!folder) return IconRegistry::pixmap(QStringLiteral("outlined/inventory_2"), 72, tokens.muted, dpr);
  const auto [fg, bg] = folderLook(tokens, *folder);
  constexpr int side = 88;
  QPixmap tile(int(side * dpr), int(side * dpr));
  tile.setDevicePixelRatio(dpr);
  // A new pixmap holds undefined pixels, and the corners outside the rounded square are never
  // painted, so they must be cleared first.
  tile.fill(Qt::transparent);
  QPainter p(&tile);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(bg);
  p.drawRoundedRect(QRectF(0, 0, side, side), 22, 22);
  // An inset of 22 on each side centres the 44 wide icon in the 88 wide tile.
  IconRegistry::paint(&p, QRectF(22, 22, 44, 44), folderIconOf(folder->icon()), 44, fg);
  return tile;
}

// The language is looked up at each call, so a text kept by a caller stays in the old language
// until it is asked for again.
QString boardText(const char* key, const char* fallback) { return keyedText(currentStrings(), key, fallback); }

// The look is borrowed, not owned: it may be null, otherwise it has to outlive the header. It is
// read at paint time, so a change in it shows only after a repaint.
ProductTableHeader::ProductTableHeader(const ProductEntryLook* look, QWidget* parent) : QWidget(parent), look_(look) {
  setFixedHeight(34);
}

// The order must match the columns of kProductTableFlex, since paintEvent pairs the two by index.
QStringList ProductTableHeader::titles() {
  const Strings& s = currentStrings();
  return {s[Txt::productName].toUpper(), keyedText(s, "category", "Category").toUpper(),
          s[Txt::inStock].toUpper(), s[Txt::price].toUpper()};
}

ProductsSummaryCard::ProductsSummaryCard(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setFixedHeight(kHeight);
}

// The texts are stored already translated, so a change of language needs another call. Without
// valueText the stock value cell is left out and the other three share the full width; with it the
// width is split into 1 + 1 + 1 + 2 = 5 units. The low and out figures take the warning colour
// from 1 upwards.
void ProductsSummaryCard::setFigures(const ProductBoardSummary& sum, const std::optional<QString>& valueText) {
  head_ = boardText("boardShown", "What you are seeing");
  count_ = countKeyed(currentStrings(), sum.products, "itemsCount", "{n} item", "{n} items");
  cells_ = {{boardText("inStock", "In stock"), QString::number(sum.inStock)},
            {boardText("lowStock", "Low stock"), QString::number(sum.low), sum.low >= 1},
            {boardText("outOfStock", "Out of stock"), QString::number(sum.out), sum.out >= 1}};
  if (valueText) cells_ << Cell{boardText("stockValue", "Stock value"), *valueText, false, 2};
  update();
}

void ProductsSummaryCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const SkyTokens& t = sky();
  const QRectF card = QRectF(rect()).adjusted(16, 4, -16, -6);
  QPainterPath path;
  // The half pixel inset puts the 1 wide outline on whole pixels, so it stays sharp.
  path.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
  p.fillPath(path, t.card);
  p.setPen(QPen(t.line, 1));
  p.drawPath(path);
  const QRectF inner = card.adjusted(12, 8, -12, -8);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // The top row: the filter mark, what it is, and the count at the far end.
  const QFont headFont = fontPx(12.5, 700);
  // The count gets at most half the row, so a long one cannot push the heading out.
  const qreal countW = std::min(inner.width() / 2, textWidth(count_, headFont) + 2);
  const QRectF iconBox(rtl ? inner.right() - 16 : inner.left(), inner.top() + 1, 16, 16);
  IconRegistry::paint(&p, iconBox, QStringLiteral("round/filter_list"), 16, t.accent);
  // The heading takes what the icon and the count leave. Left to right, with 304 inside and a
  // count 60 wide, it starts at 22 and is 214 wide, so it ends at 236, 8 before the count at 244.
  // Right to left the count stands at the left edge and the icon at the right.
  const QRectF headBox = rtl ? QRectF(inner.left() + countW + 8, inner.top(), inner.width() - countW - 32, 18)
                             : QRectF(inner.left() + 22, inner.top(), inner.width() - countW - 30, 18);
  drawText(&p, headBox, head_, headFont, t.ink, 1, rtl ? Qt::AlignRight : Qt::AlignLeft);
  drawText(&p, rtl ? QRectF(inner.left(), inner.top(), countW, 18) : QRectF(inner.right() - countW, inner.top(), countW, 18), count_,
           headFont, t.muted, 1, rtl ? Qt::AlignLeft : Qt::AlignRight);
  // The cells: a small label over a bold figure, the value twice as wide.
  int units = 0;
  for (const Cell& c : cells_) units += c.span;
  // Before any figures are set there are no cells, and the unit below would be divided by zero.
  // The frame and top row are painted even so.
  if (units == 0) return;
  const qreal unit = inner.width() / units;
  // x is the edge where the next cell begins: its left edge, or its right edge in a right to left
  // layout, which is why the box there starts at x - w.
  qreal x = rtl ? inner.right() : inner.left();
  for (const Cell& c : cells_) {
    const qreal w = unit * c.span;
    // The 26 on top clears the 18 high top row and leaves 8 between; taking 6 off the width keeps
    // neighbouring cells apart.
    const QRectF cell(rtl ? x - w : x, inner.top() + 26, w - 6, inner.height() - 26);
    // Both lines shrink to fit instead of being cut.
    const auto fitted = [&](const QString& text, qreal size, int weight) {
      const qreal w = textWidth(text, fontPx(size, weight));
      // The size shrinks in proportion: a 15 px figure measuring 120 in a cell 90 wide is drawn at
      // 11.25 px. It stops at 7 px, so a very long text can still be too wide. The test for w > 0
      // prevents a division by zero when the text is empty and the cell's width has fallen below
      // zero.
      return w > cell.width() && w > 0 ? fontPx(std::max<qreal>(7, size * cell.width() / w), weight) : fontPx(size, weight);
    };
    drawText(&p, QRectF(cell.left(), cell.top(), cell.width(), 15), c.label, fitted(c.label, 11, 600), t.muted, 1,
             rtl ? Qt::AlignRight : Qt::AlignLeft);
    const QFont f = fitted(c.figure, 15, 800);
    drawText(&p, QRectF(cell.left(), cell.top() + 16, cell.width(), 20), c.figure, f, c.warn ? t.warn : t.ink, 1,
             rtl ? Qt::AlignRight : Qt::AlignLeft);
    // The step is the full w, gap included, so the cells together fill the inner width exactly.
    x += rtl ? -w : w;
  }
}

void ProductTableHeader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const SkyTokens& t = sky();
  const QRectF band = productTableBand(QRectF(rect()));
  p.fillRect(QRectF(band.left(), band.bottom() - 1, band.width(), 1), t.line);
  // While selecting, the titles start 34 further in and the columns share the narrower rest. A
  // null look counts as not selecting.
  qreal x = band.left() + 8 + (look_ && look_->selecting ? 34 : 0);
  // The flex values have to add up to 13 for the last column to end at the right padding. A band
  // 796 wide leaves 780 between the paddings, or 60 per unit.
  const qreal unit = (band.right() - 8 - x) / 13.0;
  const QStringList names = titles();
  const QFont f = fontPx(11.5, 700);
  for (int i = 0; i < 4; ++i) {
    const qreal w = unit * kProductTableFlex[i];
    // The last title is aligned right and uses its full width; the others give up 10 as a gap
    // before the next column. The height is one less to keep clear of the line at the bottom.
    drawText(&p, QRectF(x, 0, w - (i == 3 ? 0 : 10), height() - 1), names[i], f, t.muted, 1, i == 3 ? Qt::AlignRight : Qt::AlignLeading);
    x += w;
  }
}

}  // namespace qirvane
