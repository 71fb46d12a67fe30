/*
 * Draws and measures the entries of the products board as cards, table rows or grid tiles, with
 * folders and ad slots among them. A view's index first goes through entryOf, which tells product,
 * folder and ad apart; sizeHint and paint both branch on that answer, so they must agree on the
 * same sizes and insets. Pictures come from a cache that answers at once with what it holds,
 * fetches the rest in the background and signals when something arrives. A separate list model
 * mixes ad positions into the products, and an event filter on the viewport drives the fading
 * hover tint of table rows.
 */
#include "features/common/stock/product_entry_delegate.h"

#include <QAbstractItemView>
#include <QConcatenateTablesProxyModel>
#include <QMouseEvent>
#include <QScopeGuard>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"
#include "core/util/animation_speed.h"
#include "core/util/async.h"
#include "core/media/upload_service.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/in_feed_ads.h"

namespace qirvane {

using namespace controls;

namespace {
constexpr int kCardGap = 8;       // between cards
constexpr int kProductTileGapX = 10;
constexpr int kProductTileGapY = 12;
// An ad slot's banner, the compact one, sits in the same 8 of gap as a card.
constexpr bool kAdCompact = true;
// Four above and four below add up to kCardGap, the same split paint() leaves around a card.
const QMargins kAdMargins{0, 4, 0, kCardGap - 4};

bool productIsOut(const db::Product& p) { return p.stockCached() <= 0; }
// A product that is out can also be low: stock 0 with a threshold of 5 passes both tests. Code
// that tells the two apart therefore has to ask productIsOut first.
bool productIsLow(const db::Product& p) { return p.lowStockThreshold() && p.stockCached() <= *p.lowStockThreshold(); }

void fillProductPill(QPainter* p, const QRectF& r, qreal radius, const QColor& c) {
  QPainterPath path;
  path.addRoundedRect(r, radius, radius);
  p->fillPath(path, c);
}

// The selection mark: a filled check circle when selected, an empty circle otherwise.
void paintProductMark(QPainter* p, const QRectF& box, bool selected) {
  const SkyTokens& t = sky();
  // The brush set here would fill what is drawn next.
  p->save();
  const auto restore = qScopeGuard([p] { p->restore(); });
  if (selected) {
    p->setPen(Qt::NoPen);
    p->setBrush(t.accent);
    p->drawEllipse(box);
    IconRegistry::paint(p, box.adjusted(3, 3, -3, -3), QStringLiteral("round/check"), box.width() - 6, t.onBrand);
  } else {
    p->setPen(QPen(t.muted, 1.6));
    p->setBrush(Qt::NoBrush);
    p->drawEllipse(box.adjusted(1, 1, -1, -1));
  }
}

// The rate line: the buying amount in the money-out colour, " / ", the sale amount.
void paintProductRateLine(QPainter* p, const QRectF& r, const ProductRateAmounts& a, const QString& currency, qreal size,
                   Qt::Alignment align) {
  if (a.empty()) return;
  const SkyTokens& t = sky();
  // An amount that is unset stays an empty string, and the separator appears only between two
  // amounts, so the three pieces can be measured and drawn without further cases.
  const QString buy = a.buyPaisa ? formatPaisa(*a.buyPaisa, currency) : QString();
  const QString sep = a.buyPaisa && a.salePaisa ? QStringLiteral(" / ") : QString();
  const QString sale = a.salePaisa ? formatPaisa(*a.salePaisa, currency) : QString();
  QFont f = fontPx(size, 700);
  qreal w = textWidth(buy + sep + sale, f);
  if (w > r.width() && w > 0) {  // shrink as a whole instead of wrapping
    f = fontPx(std::max<qreal>(7, size * r.width() / w), 700);
    w = textWidth(buy + sep + sale, f);
  }
  // The whole line is placed by its total width, then the pieces run left to right from x, also
  // when the line is right-aligned or centred.
  qreal x = align & Qt::AlignRight ? r.right() - w : align & Qt::AlignHCenter ? r.center().x() - w / 2 : r.left();
  const auto part = [&](const QString& text, const QColor& c) {
    if (text.isEmpty()) return;
    const qreal pw = textWidth(text, f);
    drawText(p, QRectF(x, r.top(), pw + 1, r.height()), text, f, c);
    // The pen advances by the measured width while the text box is one wider, so rounding has room
    // without opening a gap between the pieces.
    x += pw;
  };
  part(buy, money().negative);
  part(sep, t.muted);
  part(sale, t.ink);
}

void paintProductMatchChip(QPainter* p, const QRectF& at, const std::pair<QString, QString>& m, bool centred) {
  const SkyTokens& t = sky();
  const QString text = m.first.isEmpty() ? m.second : m.first + QStringLiteral(": ") + m.second;
  const QFont f = fontPx(11, 600);
  // The text box below gives up 20 on the left for the icon and 6 on the right; 30 leaves 4 to
  // spare. A chip wider than its place is cut to that width.
  const qreal w = std::min<qreal>(at.width(), textWidth(text, f) + 30);
  const QRectF chip(centred ? at.center().x() - w / 2 : at.left(), at.top(), w, at.height());
  fillProductPill(p, chip, chip.height() / 2, t.fill);
  IconRegistry::paint(p, QRectF(chip.left() + 6, chip.center().y() - 5.5, 11, 11), QStringLiteral("round/tag"), 11, t.accent);
  drawText(p, chip.adjusted(20, 0, -6, 0), text, f, t.accent);
}
}  // namespace

void paintProductPhotoFace(QPainter* p, const QRectF& rect, qreal radius) {
  const SkyTokens& t = sky();
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  // Half a pixel of inset puts the one-wide border on whole pixels and keeps it inside the rect.
  box.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  QLinearGradient g(rect.topLeft(), rect.bottomLeft());
  g.setColorAt(0, t.fill);
  g.setColorAt(1, t.selected);
  p->fillPath(box, g);
  p->setPen(QPen(t.line, 1));
  p->drawPath(box);
  // The picture mark: a frame with a sun and two hills.
  const qreal side = std::clamp(0.38 * std::min(rect.width(), rect.height()), 18.0, 40.0);
  const QRectF markBox(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
  const qreal a = side;
  // The stroke grows with the mark within limits: a mark of 18 gets 1.44, one of 40 gets 3.2. The
  // frame is inset by half the stroke on each side, so its outer edge meets markBox exactly.
  const qreal s = std::clamp(0.08 * a, 1.2, 3.2);
  const qreal left = markBox.left() + s / 2, top = markBox.top() + s / 2;
  const qreal right = left + a - s, bottom = top + a - s;
  const qreal W = right - left, H = bottom - top;
  QColor c = t.accent;
  c.setAlphaF(0.55);
  QPainterPath frame;
  frame.addRoundedRect(QRectF(left, top, W, H), 0.18 * a, 0.18 * a);
  p->setPen(QPen(c, s));
  p->setBrush(Qt::NoBrush);
  p->drawPath(frame);
  // The hills below start and end one stroke outside the frame so that they reach its edges; this
  // clip cuts them off at the inner side of the stroke.
  QPainterPath clip;
  clip.addRoundedRect(QRectF(left, top, W, H).adjusted(s / 2, s / 2, -s / 2, -s / 2), 0.18 * a, 0.18 * a);
  p->setClipPath(clip);
  p->setPen(Qt::NoPen);
  p->setBrush(c);
  p->drawEllipse(QPointF(left + 0.7 * W, top + 0.28 * H), 0.085 * a, 0.085 * a);
  p->drawPolygon(QPolygonF{QPointF(left - s, bottom), QPointF(left + 0.38 * W, top + 0.46 * H), QPointF(left + 0.76 * W, bottom)});
  p->drawPolygon(QPolygonF{QPointF(left + 0.5 * W, bottom), QPointF(left + 0.71 * W, top + 0.63 * H), QPointF(right + s, bottom)});
  p->restore();
}

namespace {
// The parameters are taken by value because the coroutine outlives the call that started it, and
// references would dangle after the first suspension. The cache may be destroyed during the wait;
// then done is not called, which is what lets the callback in imageOf use its pointer unchecked.
QCoro::Task<> fetchProductThumb(QPointer<ProductThumbCache> cache, std::function<QCoro::Task<std::optional<QByteArray>>(QString)> fetch,
                                QString ref, std::function<void(const std::optional<QByteArray>&)> done) {
  std::optional<QByteArray> bytes = co_await fetch(ref);
  if (cache) done(bytes);
}
}  // namespace

// Picks the decode size in steps of 64 device pixels, so boxes of nearly the same size share one
// cached picture. A box of 44 at a ratio of 2 needs 88 pixels, which is 1.375 steps, and gets 128.
// The tiny subtraction keeps an exact multiple, or one a rounding error above it, from going up a
// step: 128 stays 128. Above kThumbSide the full photo is asked for instead of the thumbnail.
ProductPhotoPick productPhotoPick(double drawnSide, double devicePixelRatio) {
  constexpr int kStep = 64;
  constexpr int kLargest = 2048;
  const double px = std::max(1.0, drawnSide) * std::max(1.0, devicePixelRatio);
  const int side = std::clamp(int(std::ceil(px / kStep - 1e-9)) * kStep, kStep, kLargest);
  return {side > kThumbSide, side};
}

ProductThumbCache::ProductThumbCache(ProviderContainer& container, QObject* parent) : QObject(parent), container_(&container) {
  images_.setMaxCost(48 * 1024);  // in KB: a few hundred small pictures or some dozens of large ones
}

// The same key serves the picture cache and the fetching and missing sets, so each size of a photo
// is tracked on its own: the ref with "|t128" for a thumbnail, with "|f512" for a full photo.
QString ProductThumbCache::keyOf(const QString& ref, const ProductPhotoPick& pick) {
  return ref + (pick.full ? QStringLiteral("|f") : QStringLiteral("|t")) + QString::number(pick.decodeSide);
}

// Decodes, shrinks and stores one picture. False means there were no bytes or they did not decode,
// and imageOf then marks the key as missing.
bool ProductThumbCache::keep(const QString& ref, const ProductPhotoPick& pick, const std::optional<QByteArray>& bytes) {
  QImage image;
  if (bytes) image.loadFromData(*bytes);
  if (image.isNull()) return false;
  // Drawn to cover a square: the shorter side is what the box needs.
  if (std::min(image.width(), image.height()) > pick.decodeSide)
    image = image.scaled(pick.decodeSide, pick.decodeSide, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  const QString key = keyOf(ref, pick);
  // QCache owns the new image and may delete it, at once or on a later insert, to stay within its
  // cost, so the callers look it up again instead of keeping a pointer. The cost is in KB and at
  // least 1, so that even tiny pictures count; a 2048 by 2048 picture of 4 bytes a pixel costs
  // 16384.
  images_.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
  QStringList& keys = keysOfRef_[ref];
  // Taking the key out before appending it keeps it unique and moves it to the end, where standIn
  // looks first.
  keys.removeAll(key);
  keys << key;
  return true;
}

// Gives the most recently stored picture of this photo that is still held, whatever its size. A
// key whose picture was evicted finds nothing in the cache and is passed over; a null image means
// none is left.
QImage ProductThumbCache::standIn(const QString& ref) const {
  const QStringList keys = keysOfRef_.value(ref);
  for (auto it = keys.crbegin(); it != keys.crend(); ++it)
    if (const QImage* hit = images_.object(*it)) return *hit;
  return {};
}

QImage ProductThumbCache::imageOf(const QString& ref, const ProductPhotoPick& pick) {
  if (ref.isEmpty() || !container_) return {};
  const QString key = keyOf(ref, pick);
  if (const QImage* hit = images_.object(key)) return *hit;
  // A full photo that cannot be had: the thumbnail serves, as large as it goes.
  if (pick.full && missing_.contains(key)) return imageOf(ref, {false, kThumbSide});
  // A box is painted many times while its picture loads; this keeps one fetch per key and does not
  // start another for a key that has failed.
  if (fetching_.contains(key) || missing_.contains(key)) return standIn(ref);
  const ImageSourceSeam& seam = container_->read(imageSourceSeamProvider);
  // A peek needs no waiting, so the picture can show in this same paint. A thumbnail pick may also
  // use the full photo's bytes, which keep() shrinks. A full pick does not take a thumbnail here,
  // since that small picture would then be stored under the full key.
  if (seam.peekImage) {
    std::optional<QByteArray> peeked = seam.peekImage(ref, !pick.full);
    if (!peeked && !pick.full) peeked = seam.peekImage(ref, false);
    if (peeked && keep(ref, pick, peeked))
      if (const QImage* hit = images_.object(key)) return *hit;
  }
  // Without a thumbnail source the full photo is fetched and scaled down by keep().
  auto fetch = pick.full ? seam.imageBytes : (seam.thumbBytes ? seam.thumbBytes : seam.imageBytes);
  if (!fetch) return standIn(ref);
  // The key goes in before the task starts: a fetch that finishes at once runs the callback
  // straight away, and an insert after that would leave the key marked as fetching.
  fetching_.insert(key);
  QPointer<ProductThumbCache> self(this);
  spawn(fetchProductThumb(self, fetch, ref,
                          [self, ref, pick, key](const std::optional<QByteArray>& bytes) {
                            self->fetching_.remove(key);
                            if (!self->keep(ref, pick, bytes)) self->missing_.insert(key);
                            // A full photo missed still has its thumbnail to show.
                            if (self->images_.contains(key) || pick.full) emit self->arrived();
                          }),
        this, QStringLiteral("product photo"));
  // While the box's own picture comes, a smaller one of the same photo stands in; a
  // full photo asks for the thumbnail too when none is held, which is quicker to come.
  const QImage held = standIn(ref);
  // The inner call has full set to false, so it cannot come back here and the recursion is one
  // level deep.
  if (held.isNull() && pick.full) return imageOf(ref, {false, kThumbSide});
  return held;
}

// Lays the products out with ad positions between them and turns each structural change of the
// source into a full reset. The source's "about to" signals open the reset and the finished ones
// close it, so views drop their indexes before the rows shift.
ProductAdSlotsModel::ProductAdSlotsModel(const ProductBoardModel* products, QObject* parent)
    : QAbstractListModel(parent), products_(products) {
  // The slots after a change are laid out anew: a product that comes or goes moves
  // every slot after it.
  const auto begin = [this] { beginChange(); };
  const auto end = [this] { endChange(); };
  connect(products, &QAbstractItemModel::rowsAboutToBeInserted, this, begin);
  connect(products, &QAbstractItemModel::rowsInserted, this, end);
  connect(products, &QAbstractItemModel::rowsAboutToBeRemoved, this, begin);
  connect(products, &QAbstractItemModel::rowsRemoved, this, end);
  connect(products, &QAbstractItemModel::rowsAboutToBeMoved, this, begin);
  connect(products, &QAbstractItemModel::rowsMoved, this, end);
  connect(products, &QAbstractItemModel::modelAboutToBeReset, this, begin);
  connect(products, &QAbstractItemModel::modelReset, this, end);
  connect(products, &QAbstractItemModel::layoutAboutToBeChanged, this, begin);
  connect(products, &QAbstractItemModel::layoutChanged, this, end);
  // A change of content keeps the layout, so it is passed on as a range and spares the view a
  // reset. While a reset is open the indexes mean nothing, and the view reads the rows again
  // afterwards anyway.
  connect(products, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
    if (changing_ || !from.isValid() || !to.isValid()) return;
    // Rows from..to stand at positions from their own row plus the slots before them.
    const auto positionOf = [this](int row) {
      // With a slot after every 5 products, row 4 stays at position 4, while row 5 moves to 5 + 5
      // / 5 = 6 and leaves position 5 to the slot.
      return positions().interleaved() ? int(row + row / positions().every) : row;
    };
    emit dataChanged(index(positionOf(from.row())), index(positionOf(to.row())));
  });
}

// The flag pairs the calls: a second begin before the end is ignored, as beginResetModel must be
// matched by exactly one endResetModel.
void ProductAdSlotsModel::beginChange() {
  if (changing_) return;
  changing_ = true;
  beginResetModel();
}

void ProductAdSlotsModel::endChange() {
  if (!changing_) return;
  changing_ = false;
  endResetModel();
}

// The flag flips inside the reset, so a view does not meet new positions with old indexes. Setting
// the same value again returns early and keeps the view's scroll position and selection.
void ProductAdSlotsModel::setAdsOn(bool on) {
  if (on == adsOn_) return;
  beginResetModel();
  adsOn_ = on;
  endResetModel();
}

// No value means the position is an ad slot; entryOf tells ads from products by exactly this.
std::optional<int> ProductAdSlotsModel::productAt(int position) const {
  const std::optional<qint64> at = positions().dataIndexAt(position);
  if (!at) return std::nullopt;
  return int(*at);
}

int ProductAdSlotsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(positions().itemCount());
}

QVariant ProductAdSlotsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !products_) return {};
  const std::optional<int> row = productAt(index.row());
  // An ad slot has no data to give. The row count is checked as well, so a position past the end
  // of the products yields an empty value.
  if (!row || *row >= products_->rowCount()) return {};
  return products_->data(products_->index(*row, 0), role);
}

ProductEntryDelegate::ProductEntryDelegate(const ProductBoardModel* model, const ProductEntryLook* look, QObject* parent)
    : QStyledItemDelegate(parent), model_(model), look_(look) {}

ProductRateAmounts ProductEntryDelegate::rateAmountsOf(const db::Product& product) const {
  return productRateAmounts(product, costFactsOf(product.id()), look_->showBuy, look_->showSale);
}

// Measures the parts of a card's text column once for both cardHeight and paintCard. These numbers
// repeat the steps by which paintCard moves down, so a change in one place needs the same change
// in the other, or text runs out of the card. At scale 1 a name, category and badge make 20 + 18 +
// 23 = 61, taller than the photo's 44.
ProductCardParts ProductEntryDelegate::cardParts(const db::Product& product) const {
  const qreal s = look_->scale;
  ProductCardParts parts;
  parts.name = 20 * s;
  if (productCategoryLine(product, look_->routeFolderId)) parts.category = 2 + 16 * s;
  if (matchedExtraField(product, look_->query)) parts.chip = 4 + 18;
  if (look_->showStock) parts.badge = 5 + 18 * s;
  const qreal column = parts.name + parts.category + parts.chip + parts.badge;
  // The row stands as tall as its tallest part: the text column, the photo or the mark.
  parts.inner = std::max({column, 44 * std::min(s, 1.16), look_->selecting ? 22.0 : 0.0});
  // A short column is centred against the photo: a name alone at scale 1 is 20 high in 44, so it
  // starts 12 down.
  parts.top = (parts.inner - column) / 2;
  return parts;
}

// Adds the card's padding of 10 * scale above and below, and the gap to the next card. An inner
// height of 61 at scale 1 gives 81 + 8 = 89, and paintCard gets back to 61 after taking off the
// same insets.
int ProductEntryDelegate::cardHeight(const db::Product& product) const {
  return int(std::ceil(cardParts(product).inner + 20 * look_->scale)) + kCardGap;
}

int ProductEntryDelegate::cardHeight() const {
  // A card with a category line and, when shown, the stock badge.
  const qreal s = look_->scale;
  // The same sums as in cardParts but without a product, so a search chip is not counted and the
  // category always is. sizeHint uses this height for an index that leads to no entry.
  const qreal column = 20 * s + 2 + 16 * s + (look_->showStock ? 5 + 18 * s : 0);
  return int(std::ceil(std::max(column, 44 * std::min(s, 1.16)) + 20 * s)) + kCardGap;
}

// The cell size has to match the insets in paint() and the steps in paintTile. A view of 400 with
// 3 columns gives cells of 388 / 3 = 129 and a square face of 119. At text scale 1 without the
// code line the height is 8 + 119 + 7 + 50 = 184, and 196 with the gap below.
QSize ProductEntryDelegate::tileSize(int viewWidth) const {
  const int cols = std::max(1, look_->columns);
  // Each cell holds its tile and the gap before it; what is left closes the row.
  const int cell = std::max(60, (viewWidth - 12) / cols);
  const qreal k = look_->textScale;
  const int h = int(8 + (cell - kProductTileGapX) + 7 + (50 + (look_->showCode ? 15 : 0)) * k);
  return {cell, h + kProductTileGapY};
}

// The table's centred band, at most 1100 wide with at least 16 free on each side: a width of 1400
// gives 1100 starting at 150, one of 800 gives 768 starting at 16. A view narrower than 32 gets an
// empty band. The hover test uses it too, so the tint follows the area that is drawn.
QRectF productTableBand(const QRectF& full) {
  const qreal w = std::min<qreal>(1100, full.width() - 32);
  return QRectF(full.left() + (full.width() - w) / 2, full.top(), std::max<qreal>(0, w), full.height());
}

// Hover fading works only after this call, since hoverOn returns early while there is no
// animation. Mouse tracking is switched on because Qt otherwise reports moves only while a button
// is held.
void ProductEntryDelegate::trackHover(QAbstractItemView* view) {
  hoverView_ = view;
  hoverViewport_ = view->viewport();
  view->setMouseTracking(true);
  view->viewport()->installEventFilter(this);
  hoverFade_ = new QVariantAnimation(this);
  hoverFade_->setStartValue(0.0);
  hoverFade_->setEndValue(1.0);
  connect(hoverFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { hoverStep(v.toReal()); });
}

void ProductEntryDelegate::hoverStep(qreal step) {
  for (auto it = hoverShown_.begin(); it != hoverShown_.end();) {
    const qreal was = it.value();
    // The hovered row rises with the step and the others fall with its complement, but neither
    // jumps. A row left at 0.4 stays there at step 0.3, as 1 - 0.3 is more, and is down to 0.2 at
    // step 0.8.
    it.value() = it.key() == hovered_ ? std::max(was, step) : std::min(was, 1 - step);
    // Rows that have faded out leave the map, so it holds just the hovered row and those still
    // fading. erase() returns the next iterator, which is why the loop header does not advance it.
    if (it.value() <= 0 && it.key() != hovered_) it = hoverShown_.erase(it);
    else ++it;
  }
  if (hoverViewport_) hoverViewport_->update();
}

bool ProductEntryDelegate::eventFilter(QObject* watched, QEvent* event) {
  // The viewport is compared as a plain widget: its view may already be half destroyed
  // when the last events reach the filter.
  if (hoverViewport_ && watched == hoverViewport_.data()) {
    if ((event->type() == QEvent::MouseMove || event->type() == QEvent::HoverMove) && hoverView_) {
      const QPoint at = event->type() == QEvent::MouseMove ? static_cast<QMouseEvent*>(event)->position().toPoint()
                                                            : static_cast<QHoverEvent*>(event)->position().toPoint();
      const QModelIndex idx = hoverView_->indexAt(at);
      const BoardEntry entry = entryOf(idx);
      // Only product rows of the table react, and only inside the band; the margins beside it
      // count as no row. An empty id stands for that, and the last row then fades out.
      const bool onRow = look_->table && entry.kind == BoardEntry::Kind::product &&
                         productTableBand(QRectF(hoverView_->visualRect(idx))).contains(QPointF(at));
      hoverOn(onRow ? model_->rowAt(entry.row).id() : QString());
    } else if (event->type() == QEvent::Leave || event->type() == QEvent::HoverLeave) {
      hoverOn(QString());
    }
  }
  return QStyledItemDelegate::eventFilter(watched, event);
}

void ProductEntryDelegate::hoverOn(const QString& productId) {
  // Moves within one row arrive constantly; returning here keeps them from restarting the fade.
  if (productId == hovered_ || !hoverFade_) return;
  hovered_ = productId;
  // hoverStep walks only the rows already in the map, so the new row has to be entered before the
  // animation starts. It keeps its present level, so a row entered again while fading out goes on
  // from there.
  if (!productId.isEmpty()) hoverShown_.insert(productId, hoverShown_.value(productId, 0));
  hoverFade_->stop();
  const int ms = AnimationSpeed::scaled(200);
  // With animations off a single full step does the work: the new row goes to 1 and the others to
  // 0, where they are dropped.
  if (ms == 0) return hoverStep(1);
  hoverFade_->setDuration(ms);
  hoverFade_->start();
}

std::optional<ProductCostFacts> ProductEntryDelegate::costFactsOf(const QString& productId) const {
  const auto it = look_->costFacts.constFind(productId);
  return it == look_->costFacts.constEnd() ? std::nullopt : std::optional<ProductCostFacts>(*it);
}

// entryOf compares an index's model with the positions given here. Until they are set, rows of the
// slots model are read as plain product rows.
void ProductEntryDelegate::setAdSlots(const ProductAdSlotsModel* positions, const InFeedAdSource* ads) {
  adSlots_ = positions;
  ads_ = ads;
}

// Leads a view's index back to what it stands for. A joined model is unwrapped to its source
// first, then the source model decides: the folder model gives a folder, the slots model an ad or
// a product, and another model a product. With 3 folders ahead of the products, joined row 7 is
// source row 4. Rows past the end give an empty entry, so paint and sizeHint need no range checks
// of their own.
BoardEntry ProductEntryDelegate::entryOf(const QModelIndex& index) const {
  if (!index.isValid()) return {};
  QModelIndex at = index;
  if (const auto* joined = qobject_cast<const QConcatenateTablesProxyModel*>(index.model())) at = joined->mapToSource(index);
  if (!at.isValid()) return {};
  if (merged_ && merged_->folders && at.model() == merged_->folders)
    return at.row() < merged_->folders->rowCount() ? BoardEntry{BoardEntry::Kind::folder, at.row()} : BoardEntry{};
  int row = at.row();
  if (adSlots_ && at.model() == adSlots_) {
    const std::optional<int> product = adSlots_->productAt(row);
    if (!product) return {BoardEntry::Kind::ad, row};
    row = *product;
  }
  // Any other model (a picker's own view of the products) counts its rows as products.
  if (!model_ || row >= model_->rowCount()) return {};
  return {BoardEntry::Kind::product, row};
}

QSize ProductEntryDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const BoardEntry entry = entryOf(index);
  // Ads come first because they keep their own height in each layout. Loaded state, compact form
  // and margins are the same as in paint(), so the reserved room fits the banner.
  if (entry.kind == BoardEntry::Kind::ad)
    return {option.rect.width() > 0 ? option.rect.width() : 360, inFeedAdHeight(ads_ && ads_->loaded(), kAdCompact, kAdMargins)};
  if (!look_->table && !look_->grid && entry.kind == BoardEntry::Kind::folder)
    return {option.rect.width() > 0 ? option.rect.width() : 360,
            int(folderRowHeight(look_->scale, look_->textScale)) + kCardGap};
  // The table has one fixed row height, while the list below measures each product on its own. A
  // view may pass an empty option rect when it asks for a size, hence the fallback widths.
  if (look_->table) return {option.rect.width() > 0 ? option.rect.width() : look_->viewWidth, kProductTableRowHeight};
  if (look_->grid) return tileSize(look_->viewWidth);
  if (entry.kind == BoardEntry::Kind::product)
    return {option.rect.width() > 0 ? option.rect.width() : 360, cardHeight(model_->rowAt(entry.row))};
  return {option.rect.width() > 0 ? option.rect.width() : 360, cardHeight()};
}

void ProductEntryDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const BoardEntry entry = entryOf(index);
  if (entry.kind == BoardEntry::Kind::ad) {
    // A slot whose ad has not loaded stays blank rather than falling through to the product code.
    if (ads_ && ads_->loaded()) paintInFeedAd(p, option.rect, ads_->banner(), kAdCompact, sky().card, kAdMargins);
    return;
  }
  if (entry.kind == BoardEntry::Kind::folder) {
    // merged_ can be used unchecked here: entryOf returns a folder only when it and its folder
    // model are set, and only for a row within range.
    const db::ProductFolder& f = merged_->folders->rowAt(entry.row);
    const std::optional<FolderWorthRecord> worth =
        merged_->worth && merged_->worth->contains(f.id()) ? std::optional<FolderWorthRecord>(merged_->worth->value(f.id())) : std::nullopt;
    const bool rtl = option.direction == Qt::RightToLeft;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const qreal highlight = option.state & QStyle::State_MouseOver ? 0.6 : 0.0;
    // The insets are those of product tiles and cards below, so folders line up with the products
    // they are mixed with.
    if (look_->grid) paintFolderEntry(p, QRectF(option.rect).adjusted(kProductTileGapX, 8, 0, -kProductTileGapY), true, f,
                                      merged_->counts.value(f.id()), worth, merged_->look, rtl, highlight);
    else paintFolderEntry(p, QRectF(option.rect).adjusted(12, 4, -12, -kCardGap + 4), false, f, merged_->counts.value(f.id()), worth,
                          merged_->look, rtl, highlight);
    p->restore();
    return;
  }
  // An empty entry, such as one from an outdated index, paints nothing and so does not reach
  // rowAt.
  if (entry.kind != BoardEntry::Kind::product) return;
  const db::Product& product = model_->rowAt(entry.row);
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  if (look_->table) paintRow(p, QRectF(option.rect), product);
  else if (look_->grid) paintTile(p, QRectF(option.rect).adjusted(kProductTileGapX, 8, 0, -kProductTileGapY), product);
  else paintCard(p, QRectF(option.rect).adjusted(12, 4, -12, -kCardGap + 4), product);
  p->restore();
}

void ProductEntryDelegate::paintThumb(QPainter* p, const QRectF& box, const db::Product& product, qreal radius) const {
  const QString ref = product.photoUrl().value_or(QString());
  // The device pixel ratio goes into the pick, so a sharp screen gets a larger decode for the same
  // box. Without a device the ratio counts as 1.
  const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
  const QImage image =
      !ref.isEmpty() && thumbs_ ? thumbs_->imageOf(ref, productPhotoPick(std::max(box.width(), box.height()), dpr)) : QImage();
  if (image.isNull()) return paintProductPhotoFace(p, box, radius);
  // The picture covers the box and keeps its shape; what sticks out is clipped. One of 400 by 200
  // in a box of 44 becomes 88 by 44 and loses 22 on each side.
  const QSizeF size = image.size().scaled(box.size().toSize(), Qt::KeepAspectRatioByExpanding);
  const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(), size.height());
  p->save();
  QPainterPath clip;
  clip.addRoundedRect(box, radius, radius);
  // Intersecting keeps the clip the view has already set; replacing it could paint the photo
  // beyond the area being redrawn.
  p->setClipPath(clip, Qt::IntersectClip);
  p->setRenderHint(QPainter::SmoothPixmapTransform);
  p->drawImage(target, image);
  p->restore();
}

// Paints one list card from both ends: the mark and photo move x to the right, the rate and code
// block moves end to the left, and the text column takes what remains.
void ProductEntryDelegate::paintCard(QPainter* p, const QRectF& r, const db::Product& product) const {
  const SkyTokens& t = sky();
  const MoneyColors& m = money();
  const qreal s = look_->scale;
  // The photo stops growing at scale 1.16, about 51, while the text goes on; cardParts has the
  // same cap.
  const qreal thumbSide = 44 * std::min(s, 1.16);
  const bool selected = look_->selected.contains(product.id());
  QPainterPath card;
  card.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
  p->fillPath(card, selected ? t.selected : t.card);
  p->setPen(QPen(selected ? t.accent : t.line, 1));
  p->drawPath(card);

  const QRectF inner = r.adjusted(10 * s, 10 * s, -10 * s, -10 * s);
  qreal x = inner.left();
  if (look_->selecting) {
    paintProductMark(p, QRectF(x, inner.center().y() - 11, 22, 22), selected);
    x += 22 + 10;
  }
  paintThumb(p, QRectF(x, inner.center().y() - thumbSide / 2, thumbSide, thumbSide), product, 8);
  x += thumbSide + 12;

  // The trailing block: the rate line and the item code.
  const ProductRateAmounts rates = rateAmountsOf(product);
  const QString code = look_->showCode ? product.barcode().value_or(QString()) : QString();
  qreal end = inner.right();
  if (!rates.empty() || !code.isEmpty()) {
    // The block takes 132 * scale but no more than 42 percent of the card's inside, which leaves
    // the name its room on a narrow card: an inside of 280 allows 117.6.
    const qreal blockW = std::min<qreal>(132 * s, inner.width() * 0.42);
    const QRectF block(end - blockW, inner.top(), blockW, inner.height());
    // Alone, the rate line is centred, starting 10 * scale above the middle. With a code beneath
    // it starts 18 * scale above, and the code sits just under the middle.
    if (!rates.empty()) {
      paintProductRateLine(p, QRectF(block.left(), block.center().y() - (code.isEmpty() ? 10 : 18) * s, blockW, 20 * s), rates,
                    look_->currency, 14 * s, Qt::AlignRight);
    }
    if (!code.isEmpty()) {
      // A long code shrinks to fit the block rather than ending in an ellipsis.
      const qreal size = 10.5 * std::min(s, 1.16);
      QFont f = fontPx(size, 500);
      f.setStyleHint(QFont::TypeWriter);
      if (const qreal cw = textWidth(code, f); cw > blockW) {
        f = fontPx(std::max<qreal>(6, size * blockW / cw), 500);
        f.setStyleHint(QFont::TypeWriter);
      }
      drawText(p, QRectF(block.left(), block.center().y() + (rates.empty() ? -8 : 2), blockW, 16), code, f, t.muted, 1,
               Qt::AlignRight);
    }
    // The text column now ends 10 before the block; with neither rates nor code it runs to the
    // card's edge.
    end = block.left() - 10;
  }

  // The text column.
  const qreal w = std::max<qreal>(30, end - x);
  // From here y moves by the same amounts that cardParts has summed up, so the column ends where
  // the measured height does.
  const ProductCardParts parts = cardParts(product);
  qreal y = inner.top() + parts.top;
  const QFont nameFont = fontPx(14 * s, 700);
  // The 18 held back are the storefront mark's 14 and the 4 before it, so a long name is cut short
  // instead of pushing the mark out.
  const qreal nameW = std::min(w - (product.isVisibleInShowcase() ? 18 : 0), textWidth(product.name(), nameFont) + 2);
  drawText(p, QRectF(x, y, nameW, 20 * s), product.name(), nameFont, t.ink);
  if (product.isVisibleInShowcase())
    IconRegistry::paint(p, QRectF(x + nameW + 4, y + 10 * s - 7, 14, 14), QStringLiteral("outlined/storefront"), 14, t.accent);
  y += 20 * s;
  if (const auto cat = productCategoryLine(product, look_->routeFolderId)) {
    drawText(p, QRectF(x, y + 2, w, 16 * s), *cat, fontPx(12 * s), t.muted);
    y += 2 + 16 * s;
  }
  if (const auto match = matchedExtraField(product, look_->query)) {
    paintProductMatchChip(p, QRectF(x, y + 4, w, 18), *match, false);
    y += 4 + 18;
  }
  if (look_->showStock) {
    const bool warn = productIsOut(product) || productIsLow(product);
    const QColor fg = warn ? m.negative : m.positive;
    const QColor bg = warn ? m.negativeSoft : m.positiveSoft;
    const QString line = productStockLine(product, currentStrings());
    const QFont f = fontPx(10.5 * s, 700);
    // The icon takes 11 * scale with 7 before and 3 after it, and the text box ends 4 before the
    // edge; the 5 left over are slack for the text.
    const qreal bw = std::min(w, textWidth(line, f) + 11 * s + 3 + 16);
    const QRectF badge(x, y + 5, bw, 18 * s);
    fillProductPill(p, badge, badge.height() / 2, bg);
    // Out is asked before low, as a product at zero with a threshold is both and would otherwise
    // get the hourglass.
    const QString icon = productIsOut(product) ? QStringLiteral("round/remove_shopping_cart")
                         : productIsLow(product) ? QStringLiteral("round/hourglass_empty")
                                          : QStringLiteral("outlined/check_circle");
    IconRegistry::paint(p, QRectF(badge.left() + 7, badge.center().y() - 5.5 * s, 11 * s, 11 * s), icon, 11 * s, fg);
    drawText(p, badge.adjusted(7 + 11 * s + 3, 0, -4, 0), line, f, fg);
  }
}

// Paints one table row inside the centred band. The selection colour wins over the hover tint, and
// the tint is the same colour with its alpha scaled by the fade, so selecting a hovered row does
// not change its hue.
void ProductEntryDelegate::paintRow(QPainter* p, const QRectF& full, const db::Product& product) const {
  const SkyTokens& t = sky();
  const MoneyColors& m = money();
  const QRectF r = productTableBand(full);
  const bool selected = look_->selected.contains(product.id());
  if (selected) p->fillRect(r, t.selected);
  else if (const qreal hover = hoverOf(product.id()); hover > 0) {
    QColor tint = t.selected;
    tint.setAlphaF(tint.alphaF() * hover);
    p->fillRect(r, tint);
  }
  // One line under each row.
  p->fillRect(QRectF(r.left(), r.bottom() - 1, r.width(), 1), t.line);
  qreal x = r.left() + 8;
  if (look_->selecting) {
    paintProductMark(p, QRectF(x, r.center().y() - 10, 20, 20), selected);
    x += 20 + 14;
  }
  const qreal total = r.right() - 8 - x;
  // Columns are measured in thirteenths of the width left after the mark, so the four flex values
  // have to add up to 13 for the price column to end at the right padding.
  const qreal unit = total / 13.0;
  const QRectF name(x, r.top(), unit * kProductTableFlex[0], r.height());
  const QRectF cat(name.right(), r.top(), unit * kProductTableFlex[1], r.height());
  const QRectF stock(cat.right(), r.top(), unit * kProductTableFlex[2], r.height());
  const QRectF price(stock.right(), r.top(), unit * kProductTableFlex[3], r.height());

  paintThumb(p, QRectF(name.left(), r.center().y() - 22, 44, 44), product, 8);
  const QFont nameFont = fontPx(14, 700);
  // The photo's 44 and a gap of 10.
  const qreal textLeft = name.left() + 54;
  const qreal room = std::max<qreal>(20, name.right() - 12 - textLeft - (product.isVisibleInShowcase() ? 18 : 0));
  const qreal nameW = std::min(room, textWidth(product.name(), nameFont) + 2);
  drawText(p, QRectF(textLeft, r.center().y() - 10, nameW, 20), product.name(), nameFont, t.ink);
  if (product.isVisibleInShowcase())
    IconRegistry::paint(p, QRectF(textLeft + nameW + 4, r.center().y() - 7, 14, 14), QStringLiteral("outlined/storefront"), 14, t.accent);

  // The category shows also inside the product's own folder.
  const QString category = product.category().value_or(QString()).trimmed();
  // An empty cell shows a dash so that the columns stay readable across rows.
  drawText(p, QRectF(cat.left(), r.center().y() - 9, cat.width() - 10, 18), category.isEmpty() ? QStringLiteral("—") : category,
           fontPx(13), t.muted);
  if (look_->showStock) {
    const bool warn = productIsOut(product) || productIsLow(product);
    drawText(p, QRectF(stock.left(), r.center().y() - 9, stock.width() - 10, 18), productStockLine(product, currentStrings()),
             fontPx(13, 600), warn ? m.negative : m.positive);
  } else {
    drawText(p, QRectF(stock.left(), r.center().y() - 9, stock.width() - 10, 18), QStringLiteral("—"), fontPx(13), t.muted);
  }
  const ProductRateAmounts rates = rateAmountsOf(product);
  if (rates.empty())
    drawText(p, QRectF(price.left(), r.center().y() - 9, price.width(), 18), QStringLiteral("—"), fontPx(13), t.muted, 1, Qt::AlignRight);
  else
    paintProductRateLine(p, QRectF(price.left(), r.center().y() - 10, price.width(), 20), rates, look_->currency, 13.5, Qt::AlignRight);
}

// Paints one grid tile: the square photo with its overlays, then the centred lines beneath it. The
// line heights follow the text scale, as the height from tileSize does, while the face depends on
// the column width alone.
void ProductEntryDelegate::paintTile(QPainter* p, const QRectF& r, const db::Product& product) const {
  const SkyTokens& t = sky();
  const MoneyColors& m = money();
  const qreal k = look_->textScale;
  const bool selected = look_->selected.contains(product.id());
  // The face is as high as the tile is wide, which is the cell less its gap, the same square
  // tileSize reserves.
  const QRectF face(r.left(), r.top(), r.width(), r.width());
  paintThumb(p, face, product, 14);
  // Drawn over the photo but before the mark, so the selected look does not cover the check
  // circle.
  if (selected) paintSelectedTileFace(p, face);
  if (look_->selecting) paintProductMark(p, QRectF(face.left() + 4, face.top() + 4, 20, 20), selected);
  if (product.isVisibleInShowcase())
    IconRegistry::paint(p, QRectF(face.right() - 18, face.top() + 4, 14, 14), QStringLiteral("outlined/storefront"), 14, t.accent);
  if (look_->showStock) {
    const bool warn = productIsOut(product) || productIsLow(product);
    const QString line = productStockLine(product, currentStrings());
    const QFont f = fontPx(9.5, 700);
    // The text box gives up 6 on the left and 4 on the right, and 2 are slack; the pill keeps 4
    // free at each side of the face.
    const qreal bw = std::min(face.width() - 8, textWidth(line, f) + 12);
    const QRectF pill(face.left() + 4, face.bottom() - 20, bw, 16);
    fillProductPill(p, pill, 8, warn ? m.negativeSoft : m.positiveSoft);
    drawText(p, pill.adjusted(6, 0, -4, 0), line, f, warn ? m.negative : m.positive);
  }
  qreal y = face.bottom() + 7;
  drawText(p, QRectF(r.left(), y, r.width(), 18 * k), product.name(), fontPx(13.5, 600), t.ink, 1, Qt::AlignHCenter);
  y += 18 * k;
  const ProductRateAmounts rates = rateAmountsOf(product);
  // y moves on only when there is a rate to show, so without one the code line closes up under the
  // name.
  if (!rates.empty()) {
    paintProductRateLine(p, QRectF(r.left(), y, r.width(), 17 * k), rates, look_->currency, 12.5, Qt::AlignHCenter);
    y += 17 * k;
  }
  // The line keeps its place even for a product without a barcode, so a search chip below does not
  // depend on whether there is one.
  if (look_->showCode) {
    QFont f = fontPx(9.5, 500);
    f.setStyleHint(QFont::TypeWriter);
    drawText(p, QRectF(r.left(), y, r.width(), 15 * k), product.barcode().value_or(QString()), f, t.muted, 1, Qt::AlignHCenter);
    y += 15 * k;
  }
  if (const auto match = matchedExtraField(product, look_->query)) paintProductMatchChip(p, QRectF(r.left(), y + 3, r.width(), 16), *match, true);
}

// Builds the folder list that entryOf recognises by its model pointer. Rows are keyed by the
// folder id, and only the name is offered, as display and accessible text; the delegate reads the
// rest straight from the row. The given parent owns the model, so without one the caller has to
// delete it.
BoardFolderModel* makeBoardFolderModel(QObject* parent) {
  return new BoardFolderModel(
      nullptr, [](const db::ProductFolder& f) { return f.id(); },
      [](const db::ProductFolder& f, int role) -> QVariant {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return f.name();
        return {};
      },
      parent);
}

}  // namespace qirvane
