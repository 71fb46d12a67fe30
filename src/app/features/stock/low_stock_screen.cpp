/*
 * Shows a buy list of products at or under their stock alert as hand-painted rows under group
 * headings, and turns it into quantities, picks, shared text, a document or a stock-in bill.
 * rebuildWatches() folds business, filter, search, hides and permissions into one key; a
 * background watch runs readBuyListView() for that key, showView() stores the result and render()
 * brings the widgets in line with it. The delegate keeps no state: it reads groups, picks and
 * quantities back from the screen, and its painting and hit testing share the same zone functions.
 * Picks, changed quantities and added products are kept by product id apart from the rows, so a
 * new read does not lose them. Actions on the whole list or on a heading first call
 * settleSearch(), so that a search typed a moment ago already counts.
 */
#include "features/stock/low_stock_screen.h"
#include "core/l10n/count_text.h"

#include "features/common/stock/item_pick_doors.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QToolTip>
#include <QHelpEvent>
#include <QVBoxLayout>

#include <tuple>

#include "core/auth/permission_providers.h"
#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/pdf/pdf_images.h"
#include "core/pdf/pdf_present.h"
#include "core/pdf/pdf_stock.h"
#include "core/platform/facades.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/stock/buy_list_hides.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/account/approval_gate.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/outside_links.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/user_write.h"
#include "features/common/stock/buy_list_hidden.h"
#include "features/stock/buy_list_filter_page.h"
#include "features/common/stock/stock_labels.h"
#include "features/common/stock/stock_in_bill.h"
#include "features/common/stock/stock_move_hooks.h"
#include "features/common/stock/stock_paint.h"
#include "features/common/stock/stock_sheet_kit.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/documents/wallet_statement_pdf.h"
#include "core/media/upload_service.h"
#include "features/stock/buy_list_photos.h"

namespace qirvane {

namespace {
// The widest the centred column grows, in pixels; a narrower window gives it less.
constexpr int kBuyDeskWidth = 900;
// The tall heading has to hold the action zones of headerZones(): they start 46 px down and the
// icons end at 76, inside 84. The plain heading ends with the subtitle, whose box runs from 28 to
// 44, inside 48. Moving a zone means checking these heights too.
constexpr int kHeaderHeight = 84;
constexpr int kHeaderPlainHeight = 48;
constexpr int kRowHeight = 62;

QString blText(const char* key, const char* fallback) { return keyedText(currentStrings(), key, fallback); }

// Zones of one painted line, right to left.
struct RowZones {
  // A zone that is not offered stays a null rectangle. That one value serves both sides: paint()
  // skips a null zone, and a null QRect contains no point, so hitAt() cannot return it.
  QRect pick, plus, qty, minus;
};
// Works from the right edge inwards, so the controls keep their place whatever the name's length.
// In a list 400 px wide the inset row ends at x 387: pick starts at 343, plus at 303, the quantity
// at 255 and minus at 223. Without the pick box plus moves out to 343, the quantity to 295 and
// minus to 263.
RowZones rowZones(const QRect& r, bool withPick) {
  RowZones z;
  int x = r.right() - 12;
  if (withPick) {
    z.pick = QRect(x - 32, r.center().y() - 16, 32, 32);
    x = z.pick.left() - 8;
  }
  // The three boxes touch one another with no gap, so a tap between plus and minus lands in the
  // quantity box, which hitAt() treats as a tap on the row itself.
  z.plus = QRect(x - 32, r.center().y() - 16, 32, 32);
  z.qty = QRect(z.plus.left() - 48, r.center().y() - 16, 48, 32);
  z.minus = QRect(z.qty.left() - 32, r.center().y() - 16, 32, 32);
  return z;
}

struct HeaderZones {
  QRect select, whatsapp, share;
};
// Expects the heading's rectangle already inset by 12 px on both sides. The select button sits at
// the left; share takes the right corner and WhatsApp the place beside it, or the corner itself
// when share is not offered. With a right edge of 387, share starts at 343 and WhatsApp at 303, or
// at 343 when it is alone.
HeaderZones headerZones(const QRect& r, bool select, bool whatsapp, bool share) {
  HeaderZones z;
  const int y = r.top() + 46;
  int x = r.left() + 14;
  if (select) {
    z.select = QRect(x, y, 96, 28);
    x += 104;
  }
  int right = r.right() - 12;
  if (share) {
    z.share = QRect(right - 32, y - 2, 32, 32);
    right -= 40;
  }
  if (whatsapp) z.whatsapp = QRect(right - 32, y - 2, 32, 32);
  return z;
}

QString stockInLabel(int n) {
  return countKeyed(currentStrings(), n, "siFooterStockIn", "Stock in {n} item", "Stock in {n} items");
}
}  // namespace

// ---- Painting -----------------------------------------------------------------------------

BuyListDelegate::BuyListDelegate(const LowStockScreen* screen, QObject* parent)
    : QStyledItemDelegate(parent), screen_(screen) {}

// Heights follow the same three conditions that decide the heading's zones, so room for buttons is
// kept just when at least one of them is drawn. A group without a title has no heading to show and
// shrinks to an 8 px gap.
QSize BuyListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The cast is unchecked: the view must show the WatchedListModel directly, with no proxy model
  // in between.
  const auto* model = static_cast<const WatchedListModel<BuyEntry>*>(index.model());
  const BuyEntry& e = model->rowAt(index.row());
  if (e.row) return {option.rect.width(), kRowHeight};
  const BuyGroup& g = screen_->groups()[e.group];
  if (g.title.isEmpty()) return {option.rect.width(), 8};
  const bool actions = screen_->stockInAllowed() || g.phone || screen_->docsAllowed();
  return {option.rect.width(), actions ? kHeaderHeight : kHeaderPlainHeight};
}

// The rectangle must be the row's own, inset by 12 px left and right as in paint(), or taps land
// beside what is drawn. On a product row whatever is not a control opens the product, the quantity
// number included. On a heading the rest does nothing.
BuyHit BuyListDelegate::hitAt(const QRect& rect, const BuyEntry& e, const QPoint& pos) const {
  if (e.row) {
    const RowZones z = rowZones(rect, screen_->stockInAllowed());
    if (z.pick.contains(pos)) return BuyHit::pick;
    if (z.plus.contains(pos)) return BuyHit::plus;
    if (z.minus.contains(pos)) return BuyHit::minus;
    return BuyHit::open;
  }
  const BuyGroup& g = screen_->groups()[e.group];
  if (g.title.isEmpty()) return BuyHit::none;
  const HeaderZones z = headerZones(rect, screen_->stockInAllowed(), g.phone.has_value(), screen_->docsAllowed());
  if (z.select.contains(pos)) return BuyHit::selectGroup;
  if (z.whatsapp.contains(pos)) return BuyHit::whatsapp;
  if (z.share.contains(pos)) return BuyHit::sharePdf;
  return BuyHit::none;
}

// Called while painting, so it has to answer at once from memory. A picture that was found is kept
// by its reference and saves the next lookup; a miss is not recorded, so a later paint asks again
// and picks the picture up once it can be had.
std::optional<QImage> LowStockScreen::photoFor(const QString& ref) const {
  if (ref.isEmpty() || !container_) return std::nullopt;
  if (const auto it = photos_.constFind(ref); it != photos_.constEnd()) return *it;
  const std::optional<QImage> image = peekStoredImage(*container_, ref);
  if (image) photos_.insert(ref, *image);
  return image;
}

QString BuyListDelegate::tipAt(const QRect& rect, const BuyEntry& e, const QPoint& pos) const {
  switch (hitAt(rect, e, pos)) {
    case BuyHit::pick: return blText("siFooterPick", "Add to the bill");
    case BuyHit::whatsapp: return blText("reorderSendWhatsApp", "Send on WhatsApp");
    case BuyHit::sharePdf: return blText("reorderShareSupplier", "Share this list as PDF");
    default: return {};
  }
}

// A tooltip request is answered here in full, even over a spot without a tip: there the old tip is
// hidden and true is returned, so the base class adds nothing of its own. Other help events go to
// the base class.
bool BuyListDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                const QModelIndex& index) {
  if (!event || event->type() != QEvent::ToolTip || !index.isValid()) return QStyledItemDelegate::helpEvent(event, view, option, index);
  const auto* model = static_cast<const WatchedListModel<BuyEntry>*>(index.model());
  const QString tip = tipAt(option.rect.adjusted(12, 0, -12, 0), model->rowAt(index.row()), event->pos());
  if (tip.isEmpty()) QToolTip::hideText();
  else QToolTip::showText(event->globalPos(), tip, view);
  return true;
}

void BuyListDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto* model = static_cast<const WatchedListModel<BuyEntry>*>(index.model());
  const BuyEntry& e = model->rowAt(index.row());
  const SkyTokens& t = sky();
  const MoneyColors& m = money();
  // The 12 px inset is repeated wherever this rectangle is needed: here, in helpEvent() and in the
  // click handler of the constructor. The four must change together with the zones.
  const QRect r = option.rect.adjusted(12, 0, -12, 0);
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  const BuyGroup& g = screen_->groups()[e.group];
  const auto& overrides = screen_->overrides();
  // An entry without a row is a group's heading. It is painted whole in this branch, which must
  // restore the painter before it returns.
  if (!e.row) {
    if (!g.title.isEmpty()) {
      IconRegistry::paint(p, QRectF(r.left() + 2, r.top() + 12, 20, 20),
                          g.openMarket ? QStringLiteral("outlined/storefront") : QStringLiteral("outlined/local_shipping"), 20,
                          t.brand);
      p->setFont(walletFont(15, 700));
      p->setPen(t.ink);
      const QString title = p->fontMetrics().elidedText(g.title, Qt::ElideRight, r.width() - 40);
      p->drawText(QRect(r.left() + 30, r.top() + 8, r.width() - 40, 22), Qt::AlignLeft | Qt::AlignVCenter, title);
      QString sub = countKeyed(currentStrings(), g.rows.size(), "blGroupCount", "{n} item", "{n} items");
      const qint64 cost = buyRowsCost(g.rows, overrides);
      // The cost joins the count only for those who may see costs and when it is above zero, so a
      // group without known prices does not read as costing nothing.
      if (screen_->costShown() && cost > 0) sub += QStringLiteral(" \u00b7 ") + formatPaisa(cost, screen_->currency());
      p->setFont(walletFont(12, 500));
      p->setPen(t.muted);
      p->drawText(QRect(r.left() + 30, r.top() + 28, r.width() - 40, 16), Qt::AlignLeft | Qt::AlignVCenter, sub);
      const HeaderZones z = headerZones(option.rect.adjusted(12, 0, -12, 0), screen_->stockInAllowed(), g.phone.has_value(),
                                        screen_->docsAllowed());
      if (!z.select.isNull()) {
        // Starting from "not empty" keeps a group without rows from counting as fully picked. The
        // label follows the same test as toggleAll(), so it names what a tap will do.
        bool all = !g.rows.isEmpty();
        for (const auto& row : g.rows) all = all && screen_->picked().contains(row.product.id());
        p->setPen(QPen(t.brand, 1.2));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(QRectF(z.select).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        p->setFont(walletFont(12, 700));
        p->setPen(t.brand);
        p->drawText(z.select, Qt::AlignCenter, all ? blText("blClearSel", "Clear") : blText("selectAll", "Select all"));
      }
      if (!z.whatsapp.isNull()) IconRegistry::paint(p, QRectF(z.whatsapp).adjusted(6, 6, -6, -6), QStringLiteral("round/chat"), 20, m.positive);
      if (!z.share.isNull()) IconRegistry::paint(p, QRectF(z.share).adjusted(6, 6, -6, -6), QStringLiteral("round/share"), 20, t.brand);
    }
    p->restore();
    return;
  }
  const ReorderRow& row = *e.row;
  const QString id = row.product.id();
  // Zero and negative stock both count as out. The flag gives the row its strip at the left edge
  // and puts the second line in bold in the warning colour.
  const bool out = row.product.stockCached() <= 0;
  const bool picked = screen_->picked().contains(id);
  p->setPen(Qt::NoPen);
  p->setBrush(picked ? t.selected : t.card);
  p->drawRoundedRect(QRectF(r).adjusted(0, 2, 0, -2), 12, 12);
  if (out) {
    p->setBrush(m.negative);
    p->drawRoundedRect(QRectF(r.left(), r.top() + 8, 4, r.height() - 16), 2, 2);
  }
  const RowZones z = rowZones(r, screen_->stockInAllowed());
  // The product's photo in a 38 px frame, or the box sign on a tint.
  const QRectF photo(r.left() + 14, r.center().y() - 19, 38, 38);
  {
    QPainterPath clip;
    clip.addRoundedRect(photo, 10, 10);
    const std::optional<QImage> picture = screen_->photoFor(row.product.photoUrl().value_or(QString()).trimmed());
    if (picture && !picture->isNull()) {
      // The clip needs its own save and restore; left in place it would cut off the name, the
      // quantity and the buttons painted after it.
      p->save();
      p->setClipPath(clip);
      // The picture is scaled in device pixels so that it stays sharp on dense screens, and then
      // cut to its middle. At a ratio of 2 the 38 px frame wants 76 by 76: a 200 by 100 picture
      // becomes 152 by 76, and the cut starts (152 - 76) / 2 = 38 pixels in.
      const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
      const QSize px = (photo.size() * dpr).toSize();
      const QImage scaled = picture->scaled(px, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
      p->drawImage(photo, scaled, QRectF(QPointF((scaled.width() - px.width()) / 2.0, (scaled.height() - px.height()) / 2.0), QSizeF(px)));
      p->restore();
    } else {
      QColor tint = t.accent;
      tint.setAlphaF(0.12f);
      p->fillPath(clip, tint);
      IconRegistry::paint(p, photo, QStringLiteral("outlined/inventory_2"), 20, t.accent);
    }
  }
  const int textLeft = int(photo.right()) + 10;
  const int textWidth = z.minus.left() - textLeft - 8;
  p->setFont(walletFont(14, 650));
  p->setPen(t.ink);
  QString name = row.product.name();
  const bool hidden = screen_->hides().contains(id);
  const QString tag = blText("blHiddenTag", "Hidden");
  // Measured before the name is shortened, because the name gives way to the tag. The 14 px are a
  // 6 px gap and 8 px of padding inside the pill, so name, gap and pill together fit the text
  // width.
  const int tagW = hidden ? QFontMetrics(walletFont(11, 700)).horizontalAdvance(tag) + 14 : 0;
  name = p->fontMetrics().elidedText(name, Qt::ElideRight, textWidth - tagW);
  p->drawText(QRect(textLeft, r.top() + 10, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter, name);
  if (hidden) {
    // Has to be worked out while the painter still has the name's font; after the switch to the
    // tag's smaller font the metrics would put the pill over the end of the name.
    const int x = textLeft + p->fontMetrics().horizontalAdvance(name) + 6;
    p->setBrush(t.fill);
    p->setPen(Qt::NoPen);
    p->drawRoundedRect(QRectF(x, r.top() + 12, tagW - 6, 16), 8, 8);
    p->setFont(walletFont(11, 700));
    p->setPen(t.muted);
    p->drawText(QRect(x, r.top() + 12, tagW - 6, 16), Qt::AlignCenter, tag);
  }
  // Current stock and the alert level in one line. A product without a threshold shows 0 there.
  const QString second = packQtyLabel(row.product, row.product.stockCached()) + QStringLiteral(" \u00b7 ") +
                         blText("thresholdShort", "alert at") + QLatin1Char(' ') +
                         formatQty(row.product.lowStockThreshold().value_or(0));
  p->setFont(walletFont(12, out ? 700 : 500));
  p->setPen(out ? m.negative : t.muted);
  p->drawText(QRect(textLeft, r.top() + 32, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
              p->fontMetrics().elidedText(second, Qt::ElideRight, textWidth));
  const double qty = buyRowQty(row, screen_->overrides());
  // The same limit as in clicked(): at 1 or below the minus is drawn faint and its tap is ignored.
  // The two conditions have to stay equal, or a live-looking button would do nothing.
  const bool minusOn = qty > 1;
  for (const auto& [box, glyph, on] : {std::tuple{z.minus, QStringLiteral("\u2212"), minusOn}, std::tuple{z.plus, QStringLiteral("+"), true}}) {
    p->setPen(QPen(on ? t.line : t.fill, 1.2));
    p->setBrush(Qt::NoBrush);
    p->drawEllipse(QRectF(box).adjusted(4, 4, -4, -4));
    p->setFont(walletFont(16, 700));
    p->setPen(on ? t.ink : t.line);
    p->drawText(box, Qt::AlignCenter, glyph);
  }
  p->setFont(walletFont(14, 700));
  p->setPen(t.ink);
  p->drawText(z.qty, Qt::AlignCenter, formatQty(qty));
  if (!z.pick.isNull())
    IconRegistry::paint(p, QRectF(z.pick).adjusted(4, 4, -4, -4),
                        picked ? QStringLiteral("filled/check_circle") : QStringLiteral("round/radio_button_unchecked"), 24,
                        picked ? t.brand : t.muted);
  p->restore();
}

// ---- Screen --------------------------------------------------------------------------------

LowStockScreen::LowStockScreen(ProviderContainer& container, QWidget* parent) : Screen(parent), container_(&container) {
  // The widgets are built once, mostly without texts. Words, colours and visibility come from
  // render(), so a change of language or theme does not need a new screen.
  setObjectName(QStringLiteral("LowStockScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  funnel_ = bar_->addAction(QStringLiteral("bl-funnel"), QStringLiteral("round/tune"), QString());
  connect(funnel_, &QToolButton::clicked, this, &LowStockScreen::openFilter);
  badge_ = new QLabel(funnel_);
  badge_->setAlignment(Qt::AlignCenter);
  badge_->setFixedSize(16, 16);
  badge_->move(22, 2);
  share_ = bar_->addAction(QStringLiteral("bl-share"), QStringLiteral("round/share"), QString());
  connect(share_, &QToolButton::clicked, this, &LowStockScreen::shareAll);

  auto* column = new QWidget(this);
  column->setMaximumWidth(kBuyDeskWidth);
  auto* cl = new QVBoxLayout(column);
  cl->setContentsMargins(0, 4, 0, 0);
  cl->setSpacing(8);
  search_ = new QLineEdit(column);
  search_->setObjectName(QStringLiteral("bl-search"));
  search_->setClearButtonEnabled(true);
  search_->setFont(walletFont(14));
  // An emptied field is applied at once, so the whole list comes back without delay. Other text
  // restarts the wait with each change, so a quickly typed word does not start a read for each
  // letter.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    searchWait_.cancel();
    if (text.isEmpty()) applySearch();
    else searchWait_.restart();
  });
  auto* searchRow = new QHBoxLayout();
  searchRow->setContentsMargins(16, 0, 16, 0);
  searchRow->addWidget(search_);
  cl->addLayout(searchRow);
  auto* doors = new QHBoxLayout();
  doors->setContentsMargins(16, 0, 16, 0);
  pickDoors_ = new ItemPickDoors(QStringLiteral("bl-add-items"), QStringLiteral("bl-scan-items"), column);
  pickDoors_->onAdd = [this] { pickExtra(false); };
  pickDoors_->onScan = [this] { pickExtra(true); };
  doors->addWidget(pickDoors_);
  cl->addLayout(doors);

  summary_ = new QWidget(column);
  summary_->setObjectName(QStringLiteral("bl-summary"));
  auto* sl = new QGridLayout(summary_);
  sl->setContentsMargins(28, 10, 28, 10);
  count_ = stockSheetText(summary_, 17, 800);
  count_->setObjectName(QStringLiteral("bl-count"));
  value_ = stockSheetText(summary_, 13, 600, true);
  value_->setObjectName(QStringLiteral("bl-value"));
  selectAll_ = new QPushButton(summary_);
  selectAll_->setObjectName(QStringLiteral("bl-select-all"));
  selectAll_->setCursor(Qt::PointingHandCursor);
  selectAll_->setFont(walletFont(12, 700));
  // A negative group stands for all the rows shown.
  connect(selectAll_, &QPushButton::clicked, this, [this] { toggleAll(-1); });
  selected_ = stockSheetText(summary_, 12, 600, true);
  selected_->setObjectName(QStringLiteral("bl-selected"));
  value_->setWordWrap(false);
  sl->setColumnStretch(0, 1);
  sl->addWidget(count_, 0, 0);
  sl->addWidget(value_, 1, 0);
  sl->addWidget(selectAll_, 0, 1, Qt::AlignRight);
  sl->addWidget(selected_, 1, 1, Qt::AlignRight);
  cl->addWidget(summary_);

  list_ = newPaintedList(column, false, true);
  list_->setObjectName(QStringLiteral("bl-list"));
  // The entry's key tells headings and products apart by prefix, so a product's id cannot clash
  // with a group's number. Data roles return nothing, since the delegate takes what it paints from
  // rowAt().
  model_ = new WatchedListModel<BuyEntry>(
      nullptr,
      [](const BuyEntry& e) {
        return e.row ? QStringLiteral("r:") + e.row->product.id() : QStringLiteral("g:%1").arg(e.group);
      },
      [](const BuyEntry&, int) { return QVariant(); }, list_);
  list_->setModel(model_);
  auto* delegate = new BuyListDelegate(this, list_);
  list_->setItemDelegate(delegate);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  new StockLongPress(list_);
  connect(list_, &QListView::customContextMenuRequested, this, [this](const QPoint& pos) {
    const QModelIndex ix = list_->indexAt(pos);
    // Headings have no menu; the product's id is handed on rather than the row, because the rows
    // may be replaced while the menu is open.
    if (ix.isValid() && model_->rowAt(ix.row()).row) rowMenu(model_->rowAt(ix.row()).row->product.id());
  });
  onRowClick(list_, this, [this, delegate](const QModelIndex& ix, QPoint pos) {
    clicked(ix.row(), delegate->hitAt(list_->visualRect(ix).adjusted(12, 0, -12, 0), model_->rowAt(ix.row()), pos));
  });
  cl->addWidget(list_, 1);
  empty_ = stockSheetText(column, 15, 600, true);
  empty_->setObjectName(QStringLiteral("bl-empty"));
  empty_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  cl->addWidget(empty_);
  clearFilters_ = new QPushButton(column);
  clearFilters_->setObjectName(QStringLiteral("bl-clear-filters"));
  // Resets the filter alone; the search text stays as typed.
  connect(clearFilters_, &QPushButton::clicked, this, [this] { setFilter(BuyListFilter{}); });
  cl->addWidget(clearFilters_, 0, Qt::AlignHCenter);
  cl->addStretch(0);
  stockInBar_ = new QPushButton(column);
  stockInBar_->setObjectName(QStringLiteral("reorderStockInBar"));
  stockInBar_->setCursor(Qt::PointingHandCursor);
  stockInBar_->setFont(walletFont(15, 700));
  stockInBar_->setMinimumHeight(50);
  connect(stockInBar_, &QPushButton::clicked, this, &LowStockScreen::stockIn);
  auto* barRow = new QHBoxLayout();
  barRow->setContentsMargins(16, 0, 16, 12);
  barRow->addWidget(stockInBar_);
  cl->addLayout(barRow);

  lockIcon_ = new QLabel(this);
  lockIcon_->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
  lock_ = new QLabel(this);
  lock_->setObjectName(QStringLiteral("bl-lock"));
  lock_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  lock_->setWordWrap(true);
  body_ = centredBody(this, column);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(body_, 1);
  // The locked view and the body share the same layout, and render() shows one or the other.
  l->addWidget(lockIcon_, 1);
  l->addWidget(lock_, 1);
  // Stock inputs may change in ways that do not matter here. That costs little, since
  // rebuildWatches() stops early when the key comes out the same.
  followStockInputs(container, this, [this] { rebuildWatches(); });
  // The open market's group title is worked out with the rows.
  container.listen(stringsProvider, this, [this](AppStrings&) { rebuildWatches(); });
  rebuildWatches();
  scheduleRender();
}

LowStockScreen::~LowStockScreen() = default;

// The business is tested first, so the permission checks are not reached without one.
// rebuildWatches() relies on this: past its own allowed() check it uses the business id without
// testing it again.
bool LowStockScreen::allowed() const {
  return container_ && activeBizOf(*container_) && stockPerm(*container_, "view_buy_list") && productAreaAllowed(*container_);
}

void LowStockScreen::setFilter(const BuyListFilter& f) {
  // rebuildWatches() may find nothing new to read, so the render is asked for separately; the
  // badge on the funnel has to follow the filter in any case.
  filter_ = f;
  rebuildWatches();
  scheduleRender();
}

void LowStockScreen::applySearch() {
  // Also drops a wait still running, so the same text is not applied a second time. The comparison
  // is on trimmed text: adding a space after "milk" starts no new read.
  searchWait_.cancel();
  const QString text = search_->text().trimmed();
  if (text == searchText_) return;
  searchText_ = text;
  rebuildWatches();
  scheduleRender();
}

// The one place where the list's read is set up, called after a change in anything the key holds.
// It can be called freely: with an unchanged key the running watch goes on. Quantities and picks
// are not in the key, so changing them needs a repaint and no read.
void LowStockScreen::rebuildWatches() {
  if (!container_) return;
  ProviderContainer& c = *container_;
  const auto biz = activeBizOf(c);
  if (biz != biz_) {
    // Set before the hides are listened to, so that a call coming back from that listener skips
    // this branch and goes on to compare keys. The old business's hides are dropped first, or they
    // would filter the new one's list.
    biz_ = biz;
    hides_.clear();
    hidesSub_.close();
    mainKey_.reset();
    if (biz) {
      hidesSub_ = c.listen(buyListHiddenProvider(*biz), this, [this](AsyncCell<QMap<QString, qint64>>& cell) {
        // Hides that have not arrived or failed to load count as none, so the list shows too much
        // rather than staying empty.
        hides_ = cell.value().valueOr({});
        rebuildWatches();
        list_->viewport()->update();  // the "Hidden" tags
        scheduleRender();
      }, true);
    }
  }
  costShown_ = stockPerm(c, "view_cost");
  suppliersShown_ = stockPerm(c, "view_suppliers");
  if (!allowed()) {
    // Deleting the scope object ends the listener tied to it, so a late result for the old key
    // cannot reach showView(). Deleting a null pointer here is harmless.
    delete mainScope_.data();
    mainWatch_.reset();
    mainKey_.reset();
    // An empty view takes the rows off the screen at once when access is withdrawn, instead of
    // leaving them behind the lock.
    showView({});
    return;
  }
  BuyListKey key;
  // With "show hidden" on, no ids are left out of the query, and hidden products come back with
  // their tag painted beside the name.
  key.main = reorderQueryFor(*biz, filter_, searchText_, filter_.showHidden ? QStringList() : hiddenIdsOf(hides_));
  key.extra = ExtraReorderQuery::of(*biz, extraIds_);
  key.search = searchText_;
  key.mayViewCost = costShown_;
  key.bySupplier = suppliersShown_;
  key.openMarketTitle = blText("moveBazaar", "From the bazaar \u2014 no supplier");
  if (mainKey_ == key) return;
  mainKey_ = key;
  // While this is false listTotal() gives no sum, settleSearch() knows the rows are behind, and
  // render() holds back the "nothing to buy" text.
  mainLoaded_ = false;  // the rows shown stay until the new ones arrive
  delete mainScope_.data();
  mainScope_ = new QObject(this);
  // The read runs on a background connection, so the function carries its own copies of the
  // business id and the key and does not touch the screen. Only the listener, tied to the scope,
  // uses it.
  const QString b = *biz;
  mainWatch_ = c.read(dbProvider).watchInBackground<BuyListView>(
      [b, key](sqlite::Connection& conn) { return readBuyListView(conn, b, key); });
  mainWatch_->listen(mainScope_, [this](const BuyListView& view) {
    mainLoaded_ = true;
    showView(view);
  });
}

// Depends on nothing but the connection and the key, which lets the background watch,
// settleSearch() and wholeListRows() share it and get the same rows for the same key. Costs are
// masked right after each query, before rows are merged or grouped, so what leaves here already
// respects the cost permission.
BuyListView readBuyListView(sqlite::Connection& c, const QString& businessId, const BuyListKey& key) {
  BuyListView v;
  const QList<ReorderRow> main = maskReorderCosts(ProductCostQueries::reorderRowsOn(c, key.main), key.mayViewCost);
  // Taken from the main query alone, so addPicks() can tell the list's own products from those
  // added by hand.
  for (const auto& r : main) v.mainIds.insert(r.product.id());
  const QList<ReorderRow> extra = maskReorderCosts(ProductCostQueries::reorderRowsForOn(c, key.extra), key.mayViewCost);
  v.shown = displayedBuyRows(main, extra, key.extra.ids, key.search);
  QHash<QString, QString> phones;
  if (key.bySupplier) {
    QStringList suppliers;
    for (const auto& r : v.shown)
      if (r.supplierPartyId && !suppliers.contains(*r.supplierPartyId)) suppliers << *r.supplierPartyId;
    // Without suppliers the query would have an empty IN list, so it is skipped.
    if (!suppliers.isEmpty()) {
      // The phone of each supplier at its lowest position.
      QList<QVariant> args{businessId};
      for (const auto& id : suppliers) args << id;
      // Rows arrive from the highest position down and each insert replaces the one before, so the
      // lowest position wins. With positions 2, 1 and 0 the phone at 0 stays; if that one is blank
      // it is skipped below and the phone at 1 stays.
      auto s = c.prepareUncached(QStringLiteral("SELECT party_id, phone FROM party_phones WHERE business_id = ? AND deleted_at IS NULL "
                                                "AND party_id IN (") +
                                 query::placeholders(suppliers.size()) + QStringLiteral(") ORDER BY position DESC"));
      query::bindList(s, 1, args);
      while (s.step()) {
        const QString phone = s.optText(1).value_or(QString()).trimmed();
        if (!phone.isEmpty()) phones.insert(s.text(0), phone);
      }
    }
  }
  v.groups = groupBuyRows(v.shown, key.openMarketTitle, key.bySupplier, phones);
  // Flattens the groups for the list view: a heading, then its rows, all carrying the group's
  // index. Groups of 2 and 1 rows give five entries: heading, row, row, heading, row.
  for (int g = 0; g < v.groups.size(); ++g) {
    v.entries << BuyEntry{g, std::nullopt};
    for (const auto& r : v.groups[g].rows) v.entries << BuyEntry{g, r};
  }
  return v;
}

void LowStockScreen::showView(const BuyListView& view) {
  mainIds_ = view.mainIds;
  shown_ = view.shown;
  // Must be in place before the model gets its rows: sizeHint(), hitAt() and paint() look up
  // groups_ by the index inside an entry, and that index belongs to this view.
  groups_ = view.groups;
  model_->setRows(view.entries);
  list_->viewport()->update();
  scheduleRender();
}

std::optional<qint64> LowStockScreen::listTotal() const {
  // No sum rather than a wrong one: while a new read is under way the rows on screen still belong
  // to the old key.
  if (!costShown_ || !mainLoaded_) return std::nullopt;
  return buyRowsCost(shown_, overrides_);
}

void LowStockScreen::step(const QString& productId, int delta) {
  for (const auto& r : shown_)
    if (r.product.id() == productId) {
      // Stores the resulting quantity, not the difference, so the next step starts from it. A
      // product that is not among the shown rows is left alone.
      overrides_.insert(productId, stepBuyQty(buyRowQty(r, overrides_), delta));
      list_->viewport()->update();
      scheduleRender();
      return;
    }
}

void LowStockScreen::togglePick(const QString& productId) {
  // remove() reports whether the id was there, so one call both tests and clears the pick.
  if (!picked_.remove(productId)) picked_.insert(productId);
  list_->viewport()->update();
  scheduleRender();
}

// Applies a search still waiting and, if its rows have not arrived, reads them on the spot. True
// means the rows and groups were replaced, so a group index taken earlier may now point to another
// group. False means nothing was waiting or the shown rows already fit.
bool LowStockScreen::settleSearch() {
  if (!searchWait_.flush() || mainLoaded_ || !container_ || !biz_ || !mainKey_) return false;
  // The search typed a moment ago decides which rows the action takes: its rows are read
  // now rather than when the background read lands.
  const BuyListView view = readBuyListView(container_->read(dbProvider).connection(), *biz_, *mainKey_);
  // The watch stays in place; when its own result lands, showView() runs again with the rows for
  // the same key.
  mainLoaded_ = true;
  showView(view);
  return true;
}

// Clears when all the rows concerned are picked, otherwise picks the rest: with 2 of 3 picked the
// first call picks the third and the next clears all three. Products out of view keep their pick.
// A group index must already be settled, as clicked() sees to.
void LowStockScreen::toggleAll(int group) {
  if (group < 0) settleSearch();
  // Taken after settleSearch(), which may replace the list this refers to.
  const QList<ReorderRow>& rows = group < 0 ? shown_ : groups_[group].rows;
  bool all = !rows.isEmpty();
  for (const auto& r : rows) all = all && picked_.contains(r.product.id());
  for (const auto& r : rows) {
    if (all) picked_.remove(r.product.id());
    else picked_.insert(r.product.id());
  }
  list_->viewport()->update();
  scheduleRender();
}

void LowStockScreen::addPicks(const QList<BuyPick>& picks) {
  // "Already on the list" means the list itself, whatever the search, filter or hides keep
  // out of view: such a product only gets its quantity.
  QSet<QString> onList = mainIds_;
  if (container_ && biz_) {
    // A query with nothing but the business set, so no search, filter or hide narrows it.
    ReorderQuery all;
    all.businessId = *biz_;
    for (const auto& r : ProductCostQueries::reorderRowsOn(container_->read(dbProvider).connection(), all)) onList.insert(r.product.id());
  }
  // Picks of the same product are summed first, so a product scanned twice gets one quantity. That
  // quantity replaces an earlier one. Only a product in neither the list nor the extras is added,
  // which keeps extraIds_ free of duplicates.
  for (const BuyPick& p : sumBuyPicks(picks)) {
    overrides_.insert(p.productId, p.qty);
    if (!onList.contains(p.productId) && !extraIds_.contains(p.productId)) extraIds_ << p.productId;
  }
  rebuildWatches();
}

// Lifts the supplier and open-market filters and keeps the rest of the key, search included. When
// neither is set the shown rows are already the answer and the extra read is saved.
QList<ReorderRow> LowStockScreen::wholeListRows() const {
  if (!container_ || !biz_ || !mainKey_ || (!mainKey_->main.supplierId && !mainKey_->main.bazaarOnly)) return shown_;
  BuyListKey key = *mainKey_;
  key.main.supplierId.reset();
  key.main.bazaarOnly = false;
  return readBuyListView(container_->read(dbProvider).connection(), *biz_, key).shown;
}

void LowStockScreen::removeExtra(const QString& productId) {
  // Quantity and pick go with the product, so adding it again later does not bring back old
  // choices.
  extraIds_.removeAll(productId);
  overrides_.remove(productId);
  picked_.remove(productId);
  rebuildWatches();
}

// No value for "until" shows the product again, 0 hides it for good, and another number hides it
// up to that moment in milliseconds. If the write does not go through, pick and message are left
// as they were. The rows themselves follow from the hides listener in rebuildWatches().
void LowStockScreen::hide(const QString& productId, std::optional<qint64> until) {
  if (!container_ || !biz_) return;
  if (!runUserWrite(this, [&] {
        setBuyHide(container_->read(userPrefsProvider), *biz_, productId, until, Clock::current().now().toMSecsSinceEpoch());
      }, QStringLiteral("buying list hide")))
    return;
  picked_.remove(productId);
  showSnack(this, until ? blText("blHidden", "Hidden from the buying list") : blText("blShown", "Back on the buying list"));
  scheduleRender();
}

void LowStockScreen::rowMenu(const QString& productId) {
  if (!container_ || !biz_) return;
  QString name;
  for (const auto& r : shown_)
    if (r.product.id() == productId) name = r.product.name();
  // The menu's actions run later, when the screen may be gone; each checks this pointer first.
  QPointer<LowStockScreen> self(this);
  QList<SheetAction> actions;
  const auto action = [&](const QString& icon, const QString& label, std::optional<QString> sub, std::function<void()> go,
                          const QString& key) {
    SheetAction a;
    a.icon = icon;
    a.label = label;
    a.subtitle = std::move(sub);
    a.onSelect = std::move(go);
    a.key = key;
    actions << a;
  };
  // The order decides: a product added by hand can only be taken off again, a hidden one can only
  // be shown again, and the hiding choices are left for the rest.
  if (extraIds_.contains(productId)) {
    action(QStringLiteral("outlined/delete"), currentStrings()[Txt::deleteAction], name, [self, productId] {
      if (self) self->removeExtra(productId);
    }, QStringLiteral("bl-menu-delete"));
  } else if (hides_.contains(productId)) {
    action(QStringLiteral("outlined/visibility"), blText("blUnhide", "Show it again"), name, [self, productId] {
      if (self) self->hide(productId, std::nullopt);
    }, QStringLiteral("bl-menu-unhide"));
  } else {
    // Read once as the menu is built, so the hiding periods count from then and not from the tap.
    const qint64 now = Clock::current().now().toMSecsSinceEpoch();
    const QString days = blText("blHideDays", "Hide for {n} days");
    action(QStringLiteral("outlined/visibility_off"), blText("blHideDay", "Hide for 1 day"), std::nullopt, [self, productId, now] {
      if (self) self->hide(productId, buyHideUntilMillis(now, 1));
    }, QStringLiteral("bl-menu-hide1"));
    for (const int n : {7, 30})
      action(QStringLiteral("outlined/visibility_off"), fill(days, {{QStringLiteral("{n}"), QString::number(n)}}), std::nullopt,
             [self, productId, now, n] {
               if (self) self->hide(productId, buyHideUntilMillis(now, n));
             }, QStringLiteral("bl-menu-hide%1").arg(n));
    action(QStringLiteral("outlined/visibility_off"), blText("blHideForever", "Hide always"),
           blText("blHideSub", "It stays in your shop. Only this list stops suggesting it."), [self, productId] {
             if (self) self->hide(productId, qint64(0));
           }, QStringLiteral("bl-menu-hide0"));
  }
  spawn(showActionSheet(this, actions), this, QStringLiteral("buy list row menu"));
}

void LowStockScreen::clicked(int entryRow, BuyHit hit) {
  if (entryRow < 0 || entryRow >= model_->rowCount()) return;
  // A copy, because settleSearch() may replace the model's rows while the entry is still in use.
  BuyEntry e = model_->rowAt(entryRow);
  if ((hit == BuyHit::selectGroup || hit == BuyHit::whatsapp || hit == BuyHit::sharePdf) && e.group < groups_.size()) {
    // A supplier's heading under a search still pending: the action takes that supplier's
    // rows as the search shows them, or nothing when the search hides the supplier.
    const std::optional<QString> supplier = groups_[e.group].supplierPartyId;
    if (settleSearch()) {
      e.group = -1;
      for (int g = 0; g < groups_.size(); ++g)
        if (groups_[g].supplierPartyId == supplier) e.group = g;
      if (e.group < 0) return;
    }
  }
  switch (hit) {
    case BuyHit::open:
      if (e.row) AppRouter::instance().pushLocation(QStringLiteral("/product/") + e.row->product.id());
      break;
    case BuyHit::minus:
      // Keeps the quantity from being stepped down once it is at 1 or less.
      if (e.row && buyRowQty(*e.row, overrides_) > 1) step(e.row->product.id(), -1);
      break;
    case BuyHit::plus:
      if (e.row) step(e.row->product.id(), +1);
      break;
    case BuyHit::pick:
      if (e.row) togglePick(e.row->product.id());
      break;
    case BuyHit::selectGroup: toggleAll(e.group); break;
    case BuyHit::whatsapp:
      if (const auto& phone = groups_[e.group].phone)
        spawn(openWhatsApp(*phone, shareTextOf({e.group})), this, QStringLiteral("buy list chat"));
      break;
    case BuyHit::sharePdf: shareDoc(e.group); break;
    case BuyHit::none: break;
  }
}

// The indexes must be valid for the current groups_. The groups' texts are separated by a blank
// line and use the changed quantities.
QString LowStockScreen::shareTextOf(const QList<int>& groupIndexes) const {
  QStringList parts;
  const QString heading = blText("reorderTitle", "What to buy");
  for (const int g : groupIndexes) parts << buyGroupText(heading, groups_[g].title, groups_[g].rows, overrides_);
  return parts.join(QStringLiteral("\n\n"));
}

void LowStockScreen::shareAll() {
  settleSearch();
  if (shown_.isEmpty()) return;
  QPointer<LowStockScreen> self(this);
  QList<SheetAction> actions;
  SheetAction text;
  text.icon = QStringLiteral("round/share");
  text.label = blText("reorderShareText", "Share the list");
  text.key = QStringLiteral("bl-share-text");
  // The text is put together when the choice is made, not when the sheet opens, so it has the rows
  // and quantities of that moment.
  text.onSelect = [self] {
    if (!self) return;
    QList<int> all;
    for (int i = 0; i < self->groups_.size(); ++i) all << i;
    // The text goes in as a parameter and not as a capture: parameters live in the coroutine's
    // frame, while captures would be lost with the temporary lambda at its first suspension.
    spawn([](QString body) -> QCoro::Task<> { co_await Share().shareText(body); }(self->shareTextOf(all)), self,
          QStringLiteral("buy list text"));
  };
  actions << text;
  // Customising the paper: the shopkeeper, or staff who may edit the business.
  const std::optional<QString> mode = container_ ? container_->read(appModeProvider).value() : std::nullopt;
  const bool customize = container_ && (mode == appmode::kShopkeeper || stockPerm(*container_, "edit_business"));
  const auto openSettings = [] { AppRouter::instance().pushLocation(QStringLiteral("/document-settings?type=buy_list")); };
  const Strings& s = currentStrings();
  // Those who may share documents get the settings as a small button on the PDF line. Without that
  // right the settings get a line of their own, if the user may customise at all.
  if (docsAllowed_) {
    SheetAction pdf;
    pdf.icon = QStringLiteral("outlined/description");
    pdf.label = blText("reorderSharePdf", "PDF");
    pdf.key = QStringLiteral("bl-share-pdf");
    pdf.onSelect = [self] {
      if (self) self->shareDoc(std::nullopt);
    };
    if (customize) pdf.trailing << SheetTrailing{QStringLiteral("round/tune"), openSettings, s[Txt::customize]};
    pdf.trailing << SheetTrailing{QStringLiteral("outlined/description"), [self] {
                                    if (self) self->shareDoc(std::nullopt);
                                  }, s[Txt::sendAsPdf]};
    if (pdf::docPngSupported())
      pdf.trailing << SheetTrailing{QStringLiteral("round/add_photo_alternate"), [self] {
                                      if (self) self->shareDoc(std::nullopt, true);
                                    }, s[Txt::sendAsImage]};
    actions << pdf;
  } else if (customize) {
    SheetAction custom;
    custom.icon = QStringLiteral("round/tune");
    custom.label = blText("reorderCustomize", "Customize this list");
    custom.key = QStringLiteral("bl-share-customize");
    custom.onSelect = openSettings;
    actions << custom;
  }
  spawn(showActionSheet(this, actions), this, QStringLiteral("buy list share"));
}

namespace {
// The coroutine owns copies of what it builds from.
QCoro::Task<QByteArray> buyListPdfTask(pdf::ChromeInputs chrome, pdf::BuyListInput in) {
  co_return pdf::buildBuyListPdfBytes(chrome, in);
}
}  // namespace

// No group means the whole list. Everything the document needs is copied into the input now, so
// steps or picks made while it is being built do not change it.
void LowStockScreen::shareDoc(std::optional<int> group, bool asPng) {
  if (!container_ || !biz_) return;
  pdf::BuyListInput in;
  // The whole list's document covers every supplier; a group's narrows to it.
  in.rows = group ? shown_ : wholeListRows();
  in.showSuppliers = suppliersShown_;
  in.canViewCost = costShown_;
  in.currency = currency_;
  in.qtyOverrides = overrides_;
  in.today = Clock::current().now().toLocalTime().date();
  in.language = container_->read(languageProvider).value();
  if (group) {
    const BuyGroup& g = groups_[*group];
    in.rows = g.rows;
    // A group without a supplier is the open market's, and the document is told so instead of
    // being given a name.
    in.bazaarOnly = !g.supplierPartyId.has_value();
    if (g.supplierPartyId) {
      in.supplierName = g.title;
      in.supplierPartyId = g.supplierPartyId;
    }
  }
  spawn(shareBuyListDoc(this, container_, *biz_, in, asPng), this, QStringLiteral("buy list pdf"));
}

QCoro::Task<> shareBuyListDoc(QPointer<QWidget> self, QPointer<ProviderContainer> c, QString biz, pdf::BuyListInput in,
                              bool asPng) {
  // Runs in order: approval, letterhead data, photos, building, presenting. The screen or the
  // container can go away during a wait, so the pointers still needed are tested after each one
  // before the next step uses them.
  if (!self || !c || biz.isEmpty()) co_return;
  // The approval's title is fixed English like every other document kind's; one supplier's list says whose it is.
  const QString heading = QStringLiteral("What to buy");
  const QString summary = in.supplierName && !in.supplierName->trimmed().isEmpty()
                              ? heading + QStringLiteral(" — ") + in.supplierName->trimmed()
                              : heading;
  auto gate = docGenApprovalOk(self, *c, QStringLiteral("buy_list"), summary, biz);
  const bool ok = co_await gate;
  if (!ok || !self || !c) co_return;
  // Gathers both ways of failing, an exception and an empty document, so that one message at the
  // end covers them. A refused approval returns before this and shows no message from here.
  bool failed = false;
  try {
    auto completing = pdf::completeChrome(walletChromeInputs(*c));
    const pdf::ChromeInputs chrome = co_await completing;
    if (!self || !c) co_return;
    // Photos are fetched only when the document prints them, because the downloads can hold the
    // document up until their time budget is spent. What has come by then is used.
    if (buyListShowsPhotos(chrome, in)) {
      auto photos = loadBuyListPhotos(&c->read(uploadServiceProvider), in.rows);
      in.thumbnails = co_await photos;
      if (!self) co_return;
    }
    // Holds its own copies of the inputs, and buyListPdfTask() takes them by value again, so the
    // build does not depend on this function's variables.
    std::function<QCoro::Task<QByteArray>()> build = [chrome, in] { return buyListPdfTask(chrome, in); };
    auto building = runWithProgress<QByteArray>(self, build, heading);
    const QByteArray bytes = co_await building;
    if (!self) co_return;
    if (bytes.isEmpty()) {
      failed = true;
    } else {
      auto presenting = pdf::presentPdf(walletPresentContext(self), bytes, pdf::buyListFileName(in.supplierName), asPng);
      co_await presenting;
    }
  } catch (const std::exception& e) {
    qWarning() << "buy list failed:" << e.what();
    failed = true;
  }
  if (failed && self) {
    SnackOptions options;
    options.error = true;
    showSnack(self, blText("buyListFailed", "Could not make the list. Please try again."), options);
  }
}

// Walks the groups, so the result has the order on screen and leaves out picks that a search or
// filter keeps from view. With 5 picked and 3 of them shown, the stock-in bill gets 3.
QList<ReorderRow> LowStockScreen::pickedRows() const {
  QList<ReorderRow> out;
  for (const auto& g : groups_)
    for (const auto& r : g.rows)
      if (picked_.contains(r.product.id())) out << r;
  return out;
}

void LowStockScreen::stockIn() {
  settleSearch();
  const QList<ReorderRow> rows = pickedRows();
  if (rows.isEmpty()) return;
  QVariantList lines;
  for (const auto& r : rows)
    lines << QVariantMap{{QStringLiteral("productId"), r.product.id()}, {QStringLiteral("qty"), buyRowQty(r, overrides_)}};
  // The bill takes this list's place.
  AppRouter& router = AppRouter::instance();
  // Leaves only if this screen is on top, so no other screen is closed by mistake. The lines were
  // copied out before, so nothing after the pop needs this screen. Popping before the push means
  // that going back from the bill does not return to this list.
  if (NavStack* nav = NavStack::of(this); nav && nav->top() == this) nav->pop();
  router.pushLocation(QStringLiteral("/products/stock-in"), lines);
}

void LowStockScreen::pickExtra(bool scan) {
  if (!container_ || !biz_) return;
  const auto pick = container_->read(stockMoveHooksProvider).pickBuyItems;
  // The picker is an optional hook; render() hides its buttons when it is not set.
  if (!pick) return;
  // The lambda captures nothing and takes all it needs as parameters, which stay alive across the
  // wait. An empty answer leaves the list as it is.
  spawn([](QPointer<LowStockScreen> self, decltype(pick) pick, QString biz, bool scan) -> QCoro::Task<> {
    auto picking = pick(self, biz, scan);
    const QList<BuyPick> lines = co_await picking;
    if (self && !lines.isEmpty()) self->addPicks(lines);
  }(this, pick, *biz_, scan), this, QStringLiteral("buy list picks"));
}

void LowStockScreen::openFilter() {
  // Offers the groups on screen at this moment, the open market among them with no supplier id.
  // Groups without a title are passed over.
  QList<BuySupplierEntry> entries;
  for (const auto& g : groups_)
    if (!g.title.isEmpty()) entries << BuySupplierEntry{g.supplierPartyId, g.title};
  spawn([](QPointer<LowStockScreen> self, BuyListFilter f, QList<BuySupplierEntry> entries, bool suppliers,
           int hidden) -> QCoro::Task<> {
    auto page = openBuyListFilter(self, f, entries, suppliers, hidden);
    const std::optional<BuyListFilter> chosen = co_await page;
    // No answer means the page was left without a choice, and the filter stays.
    if (self && chosen) self->setFilter(*chosen);
  }(this, filter_, entries, suppliersShown_, int(hides_.size())), this, QStringLiteral("buy list filter"));
}

namespace {
// A style sheet set again re-polishes the widget even when it is the same text.
void restyleSheet(QWidget* w, const QString& sheet) {
  if (w->styleSheet() != sheet) w->setStyleSheet(sheet);
}
}  // namespace

// Sets the widgets from the stored state and the permissions, and starts no read of the rows. It
// also refreshes the currency and the rights that the delegate asks for, which is why the list is
// repainted at the end.
void LowStockScreen::render() {
  if (!container_) return;
  ProviderContainer& c = *container_;
  const Strings& s = currentStrings();
  const SkyTokens& t = sky();
  const MoneyColors& m = money();
  paintCanvas(this);
  bar_->retheme();
  bar_->setTitle(blText("reorderTitle", "What to buy"));
  const bool ok = allowed();
  body_->setVisible(ok);
  funnel_->setVisible(ok);
  lock_->setVisible(!ok);
  lockIcon_->setVisible(!ok);
  // The rest is skipped, so the share button, which lives in the bar outside the body, has to be
  // hidden here by hand.
  if (!ok) {
    share_->setVisible(false);
    lockIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/lock"), 56, t.muted, devicePixelRatioF()));
    restyleStockText(lock_, 15, 500, t.muted);
    lock_->setText(s[Txt::noAccessToThis]);
    return;
  }
  currency_ = activeCurrencyOf(c);
  stockInAllowed_ = stockPerm(c, "manage_stock") || stockPerm(c, "record_purchase");
  docsAllowed_ = stockPerm(c, "share_documents");
  share_->setVisible(!shown_.isEmpty());
  share_->setToolTip(s[Txt::share]);
  funnel_->setToolTip(blText("blFilters", "Filters"));
  const int active = filter_.activeCount();
  badge_->setVisible(active > 0);
  badge_->setText(QString::number(active));
  badge_->setFont(walletFont(10, 800));
  restyleSheet(badge_, QStringLiteral("QLabel{background:%1;color:%2;border-radius:8px;}").arg(t.brand.name(), t.onBrand.name()));
  search_->setPlaceholderText(blText("reorderSearch", "Search item or supplier"));
  const StockMoveHooks& hooks = c.read(stockMoveHooksProvider);
  pickDoors_->setVisible(bool(hooks.pickBuyItems));
  ItemPickDoorsLook doors;
  doors.scanShown = bool(c.read(stockInHooksProvider).scanItems);
  pickDoors_->present(doors);

  restyleSheet(summary_, QStringLiteral("#bl-summary{background:%1;border-radius:16px;margin:0 16px;}").arg(t.card.name()));
  summary_->setAttribute(Qt::WA_StyledBackground);
  count_->setText(fill(blText("reorderCount", "{n} to buy"), {{QStringLiteral("{n}"), QString::number(shown_.size())}}));
  restyleStockText(count_, 17, 800, t.ink);
  const auto total = listTotal();
  // Hidden while the sum is unknown and also when it is zero.
  value_->setVisible(total && *total > 0);
  if (total) value_->setText(blText("reorderValue", "Will cost about") + QLatin1Char(' ') + formatPaisa(*total, currency_));
  selectAll_->setVisible(stockInAllowed_ && !shown_.isEmpty());
  // The same test as in toggleAll(), so the button's word matches its effect.
  bool all = !shown_.isEmpty();
  for (const auto& r : shown_) all = all && picked_.contains(r.product.id());
  selectAll_->setText(all ? blText("blClearSel", "Clear") : blText("selectAll", "Select all"));
  restyleSheet(selectAll_, QStringLiteral("QPushButton{border:1px solid %1;border-radius:14px;padding:5px 12px;color:%1;}")
                                .arg(t.brand.name()));
  selected_->setVisible(!picked_.isEmpty());
  // Counts all picks, including those out of view, so it can be higher than the number on the
  // stock-in button.
  selected_->setText(fill(s[Txt::nSelected], {{QStringLiteral("{n}"), QString::number(picked_.size())}}));

  // During a read the list stays visible even without rows, so the empty text does not flash up
  // before the answer is known.
  const bool rows = !shown_.isEmpty() || !mainLoaded_;
  list_->setVisible(rows);
  empty_->setVisible(!rows);
  clearFilters_->setVisible(!rows && filter_.active());
  if (!rows) {
    // An active filter is named before the search, because the clear button shown with it can undo
    // the filter.
    if (filter_.active()) empty_->setText(blText("blNoneMatch", "Nothing matches these filters"));
    else if (searchText_.isEmpty()) empty_->setText(QStringLiteral("\u2714\n") + blText("reorderNone", "Nothing to buy right now"));
    else empty_->setText(blText("noProductMatch", "Nothing found"));
    // The good-news colour is kept for a list that is empty by itself; under a filter or a search
    // the text stays muted.
    restyleStockText(empty_, 15, 600, !filter_.active() && searchText_.isEmpty() ? m.positive : t.muted);
  }
  clearFilters_->setText(blText("blClearFilters", "Clear filters"));

  // The button's count, its cost and stockIn() rest on the same pickedRows(), so the button
  // promises what the bill will receive.
  const QList<ReorderRow> pickedNow = pickedRows();
  stockInBar_->setVisible(stockInAllowed_ && !pickedNow.isEmpty());
  QString bar = stockInLabel(int(pickedNow.size()));
  const qint64 pickedCost = buyRowsCost(pickedNow, overrides_);
  if (costShown_ && pickedCost > 0) bar += QStringLiteral(" \u00b7 \u2248 ") + formatPaisa(pickedCost, currency_);
  stockInBar_->setText(bar);
  restyleSheet(stockInBar_, QStringLiteral("QPushButton{border:none;border-radius:14px;background:%1;color:%2;}")
                                 .arg(t.brand.name(), t.onBrand.name()));
  list_->viewport()->update();
}

void registerLowStockScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("LowStockScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* { return new LowStockScreen(c, parent); });
}

}  // namespace qirvane
