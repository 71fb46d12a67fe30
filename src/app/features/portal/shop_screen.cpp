/*
 * Keeps a customer's view of one shop in step with the database and turns its rows into painted
 * cards. follow() notices a changed business id, watchBusiness() clears the former shop's data and
 * starts the product watch, and each product list starts the offer watch. Both results pass
 * through refilter(), which joins products_, offers_, category_ and the search text into ShopCard
 * rows for the model. render() then decides what is visible and refreshes the offer and chip
 * strips. ShopCardDelegate paints the rows and asks the screen for photos through wantImage, whose
 * arrival repaints the grid.
 */
#include "features/portal/shop_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/providers/shared_providers.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/comms/chat_providers.h"
#include "features/common/comms/comms_kit.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/sync_refresh_button.h"
#include "features/common/kit/turning_spinner.h"
#include "features/common/kit/watched_list_model.h"
#include "features/portal/customer_mode.h"
#include "features/portal/product_sheet.h"
#include "features/portal/shop_logic.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/comms/complaint_pieces.h"

namespace qirvane {

namespace {
// A cell 180 wide becomes 281 high (180 / 0.64 = 281.25, cut to an int), which is also the
// delegate's starting cell_.
constexpr qreal kShopCellRatio = 0.64;  // width / height
constexpr int kShopGap = 12;
// Height kept at the foot of a card for the name and price; the picture gets the rest. In a 281
// high cell the box is 280 after its half-pixel insets, so the picture is 222 high.
constexpr int kShopTextH = 58;

QColor shopAccent() { return sky().primary; }
const QColor kShopOfferRed(0xD3, 0x2F, 0x2F);

// A running offer: the blue card of the carousel.
class ShopOfferCard : public QWidget {
 public:
  // An empty onTap makes a card that cannot be tapped: it gets no hand cursor and
  // mouseReleaseEvent() does nothing.
  ShopOfferCard(db::Offer offer, QString subtitle, bool pill, std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), offer_(std::move(offer)), subtitle_(std::move(subtitle)), pill_(pill), onTap_(std::move(onTap)) {
    // Built from offer_ and not from the parameter, which has already been moved from here.
    setObjectName(QStringLiteral("shopOffer-") + offer_.id());
    // The height must agree with the strip: 96 + 12 high, less the 12 px bottom margin of the row
    // in rebuildOffers(), leaves 96.
    setFixedSize(250, 96);
    if (onTap_) setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 16, 16);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, QColor(0x1E, 0x6F, 0xD9));
    g.setColorAt(1, QColor(0x03, 0x69, 0xA1));
    p.fillPath(card, g);
    const QRectF tile(14, (height() - 44) / 2.0, 44, 44);
    QPainterPath tp;
    tp.addRoundedRect(tile, 12, 12);
    p.fillPath(tp, QColor(255, 255, 255, 56));
    p.drawPixmap(QRectF(tile.center() - QPointF(12, 12), QSizeF(24, 24)).toRect(),
                 IconRegistry::pixmap(QStringLiteral("outlined/local_offer"), 24, Qt::white, devicePixelRatioF()));
    // With a 250 wide card the tile ends at 58, so the text starts at 70 and has 250 - 70 - 14 =
    // 166 px.
    const qreal x = tile.right() + 12;
    const qreal w = width() - x - 14;
    p.setPen(Qt::white);
    p.setFont(walletFont(15, 800));
    p.drawText(QRectF(x, 20, w, 24), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(offer_.title(), Qt::ElideRight, int(w)));
    if (subtitle_.isEmpty()) return;
    p.setFont(walletFont(12.5, pill_ ? 700 : 500));
    // The pill adds 8 px on each side of its text, so the text is shortened to 150 of the 166 px
    // and the pill never passes the text column.
    const QString text = p.fontMetrics().elidedText(subtitle_, Qt::ElideRight, int(w - (pill_ ? 16 : 0)));
    if (pill_) {
      const qreal pw = p.fontMetrics().horizontalAdvance(text) + 16;
      const QRectF pill(x, 52, pw, 24);
      QPainterPath pp;
      pp.addRoundedRect(pill, 12, 12);
      p.fillPath(pp, Qt::white);
      p.setPen(QColor(0x03, 0x69, 0xA1));
      p.drawText(pill, Qt::AlignCenter, text);
    } else {
      p.setPen(QColor(255, 255, 255, 230));
      p.drawText(QRectF(x, 50, w, 22), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // The release must happen inside the card, so a press that is dragged off the card and let go
    // does nothing.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }

 private:
  db::Offer offer_;
  QString subtitle_;
  bool pill_;
  std::function<void()> onTap_;
};

// Makes a strip of fixed height that scrolls sideways and has no content yet. rebuildOffers() and
// rebuildChips() take the absent widget as the sign that a first build is due.
QScrollArea* shopStrip(QWidget* parent, const QString& name, int height) {
  auto* area = new QScrollArea(parent);
  area->setObjectName(name);
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  area->setFixedHeight(height);
  area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  area->viewport()->setAutoFillBackground(false);
  return area;
}
}  // namespace

// ---- The product card --------------------------------------------------------------

ShopCardDelegate::ShopCardDelegate(ProviderContainer* container, const WatchedListModel<ShopCard>* model, QObject* parent)
    : QStyledItemDelegate(parent), container_(container), model_(model) {}

// The same answer for every row, as setUniformItemSizes(true) on the grid requires; layoutGrid()
// sets the value.
QSize ShopCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return cell_; }

// Reads the ShopCard straight from the model by row, because the data callback given to the model
// returns an empty QVariant. It runs for each repaint, so it must not wait for a photo.
void ShopCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (!index.isValid() || index.row() >= model_->rowCount()) return;
  const ShopCard& card = model_->rowAt(index.row());
  const SkyTokens& t = sky();
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  // The size comes from cell_ rather than from option.rect, so a card keeps its shape whatever
  // rectangle the view hands over. The half-pixel inset lets the 1 px outline fall on whole
  // pixels.
  const QRectF box = QRectF(QRect(option.rect.topLeft(), cell_)).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath shape;
  shape.addRoundedRect(box, 14, 14);
  p->fillPath(shape, option.state & QStyle::State_MouseOver ? t.selected : t.card);
  // Cuts the picture to the rounded corners. The clip is lifted again before the outline is drawn,
  // or the outer half of that line would be lost.
  p->setClipPath(shape);
  const QRectF pic(box.left(), box.top(), box.width(), box.height() - kShopTextH);
  std::optional<QByteArray> bytes;
  // A photo that is not at hand is asked for and the placeholder is painted meanwhile; the repaint
  // after the fetch comes through here again and peeks once more.
  if (!card.keys.isEmpty() && container_) {
    const ImageSourceSeam& seam = container_->read(imageSourceSeamProvider);
    if (seam.peekImage) bytes = seam.peekImage(card.keys.first(), true);
    if (!bytes && wantImage) wantImage(card.keys.first());
  }
  QImage image;
  // Bytes that cannot be decoded leave the image null and end in the same placeholder as missing
  // bytes.
  if (bytes) image.loadFromData(*bytes);
  if (!image.isNull()) {
    paintImageBytes(p, pic, image, ImageFit::cover);
  } else {
    p->fillRect(pic, t.fill);
    const int s = int(std::min<qreal>(40, pic.height() / 2));
    p->drawPixmap(QRectF(pic.center() - QPointF(s / 2.0, s / 2.0), QSizeF(s, s)).toRect(),
                  IconRegistry::pixmap(QStringLiteral("outlined/inventory_2"), s, t.muted));
  }
  if (card.offer) {
    // A discount of blanks counts as none, and the badge then shows the general word for offers.
    const QString discount = card.offer->discount().value_or(QString()).trimmed();
    const QString label = discount.isEmpty() ? currentStrings()[Txt::offers] : discount;
    p->setFont(walletFont(11.5, 800));
    // The label takes at most half the picture's width, which leaves room for the photo count on
    // the right. The extra 30 px cover 22 for the icon side and 6 at the end, with 2 to spare.
    const QString shown = p->fontMetrics().elidedText(label, Qt::ElideRight, int(pic.width() / 2));
    const QRectF badge(pic.left() + 8, pic.top() + 8, p->fontMetrics().horizontalAdvance(shown) + 30, 22);
    QPainterPath bp;
    bp.addRoundedRect(badge, 11, 11);
    p->fillPath(bp, kShopOfferRed);
    p->drawPixmap(QRect(int(badge.left()) + 6, int(badge.top()) + 4, 14, 14),
                  IconRegistry::pixmap(QStringLiteral("outlined/local_offer"), 14, Qt::white));
    p->setPen(Qt::white);
    p->drawText(badge.adjusted(22, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter, shown);
  }
  // Just the first photo is painted, so the count tells that there are more; a single photo gets
  // no badge.
  if (card.keys.size() > 1) {
    p->setFont(walletFont(11.5, 700));
    const QString n = QString::number(card.keys.size());
    const QRectF badge(pic.right() - 8 - (p->fontMetrics().horizontalAdvance(n) + 30), pic.top() + 8,
                       p->fontMetrics().horizontalAdvance(n) + 30, 22);
    QPainterPath bp;
    bp.addRoundedRect(badge, 11, 11);
    p->fillPath(bp, QColor(0, 0, 0, 150));
    p->drawPixmap(QRect(int(badge.left()) + 6, int(badge.top()) + 4, 14, 14),
                  IconRegistry::pixmap(QStringLiteral("outlined/photo_library"), 14, Qt::white));
    p->setPen(Qt::white);
    p->drawText(badge.adjusted(22, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter, n);
  }
  p->setClipping(false);
  p->setPen(QPen(t.line, 1));
  p->setBrush(Qt::NoBrush);
  p->drawPath(shape);
  // The name in at most two lines, then the price.
  const QRectF text(box.left() + 10, pic.bottom() + 6, box.width() - 20, kShopTextH - 8);
  p->setFont(walletFont(13, 600));
  p->setPen(t.ink);
  const QFontMetrics fm = p->fontMetrics();
  // simplified() turns each run of white space into one blank, so the search for a break below has
  // to look for that character alone.
  QString first = card.product.name().simplified();
  QString second;
  if (fm.horizontalAdvance(first) > text.width()) {
    // Shortens the name until it fits, then goes back to a word break. If 10 characters of
    // "Basmati Rice 5 kg" fit, the blank at index 7 gives "Basmati" and "Rice 5 kg". The search
    // includes index cut itself, so a word that ends exactly there stays whole.
    int cut = first.size();
    while (cut > 1 && fm.horizontalAdvance(first.left(cut)) > text.width()) --cut;
    const int space = first.lastIndexOf(u' ', cut);
    // A name without a usable blank is cut inside the word.
    if (space > 0) cut = space;
    second = first.mid(cut).trimmed();
    first = first.left(cut);
  }
  // The text area is 58 - 8 = 50 px high and the price needs 18, so two lines fit while a line is
  // at most 16 high. With a taller font the whole name goes on one line with an ellipsis.
  const bool two = !second.isEmpty() && text.height() >= 2 * fm.height() + 18;
  p->drawText(QRectF(text.left(), text.top(), text.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
              fm.elidedText(two ? first : card.product.name().simplified(), Qt::ElideRight, int(text.width())));
  // The price follows the last name line directly, so it sits higher on cards with a short name.
  qreal y = text.top() + fm.height();
  if (two) {
    p->drawText(QRectF(text.left(), y, text.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                fm.elidedText(second, Qt::ElideRight, int(text.width())));
    y += fm.height();
  }
  p->setFont(walletFont(13.5, 800));
  p->setPen(shopAccent());
  p->drawText(QRectF(text.left(), y + 2, text.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
              formatPaisa(card.product.pricePaisa(), currency_));
  p->restore();
}

// ---- The screen ----------------------------------------------------------------------

CustomerShopScreen::CustomerShopScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("CustomerShopScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  refresh_ = bar_->addAction(QStringLiteral("shopRefresh"), QStringLiteral("round/refresh"), QString());
  connect(refresh_, &QToolButton::clicked, this, &CustomerShopScreen::refresh);
  loading_ = new TurningRing(this, 32);
  loading_->setObjectName(QStringLiteral("shopLoading"));

  body_ = new QWidget(this);
  // On wide windows the content stops growing here and centredBody() below takes care of its
  // placing.
  body_->setMaximumWidth(980);
  auto* bl = new QVBoxLayout(body_);
  bl->setContentsMargins(12, 8, 12, 0);
  bl->setSpacing(10);
  search_ = new QLineEdit(body_);
  search_->setObjectName(QStringLiteral("shopSearch"));
  search_->setMinimumHeight(42);
  search_->setClearButtonEnabled(true);
  search_->addAction(QIcon(IconRegistry::pixmap(QStringLiteral("round/search"), 20, sky().muted)), QLineEdit::LeadingPosition);
  // Filters the products already in memory; typing starts no database query.
  connect(search_, &QLineEdit::textChanged, this, [this] { refilter(); });
  offersArea_ = shopStrip(body_, QStringLiteral("shopOffers"), 96 + 12);
  chipsArea_ = shopStrip(body_, QStringLiteral("shopChips"), 44);
  grid_ = newPaintedList(body_, true, true);
  grid_->setObjectName(QStringLiteral("shopGrid"));
  grid_->setViewMode(QListView::IconMode);
  grid_->setFlow(QListView::LeftToRight);
  grid_->setWrapping(true);
  grid_->setResizeMode(QListView::Adjust);
  // Icon mode would by default let the user drag items about, so static movement is set after the
  // view mode.
  grid_->setMovement(QListView::Static);
  grid_->setUniformItemSizes(true);
  grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Rows are identified by product id. The data callback stays empty because the delegate reads
  // the rows itself.
  model_ = new WatchedListModel<ShopCard>(
      nullptr, [](const ShopCard& c) { return c.key(); }, [](const ShopCard&, int) { return QVariant(); }, this);
  grid_->setModel(model_);
  // The grid is the delegate's parent and so its owner; setItemDelegate() does not take ownership.
  delegate_ = new ShopCardDelegate(&container, model_, grid_);
  QPointer<CustomerShopScreen> self = this;
  // Painting calls this again and again while a photo is missing. The key is noted before the
  // fetch starts, so each photo is asked for once in the life of the screen and repaints cannot
  // pile up fetches.
  delegate_->wantImage = [self](const QString& key) {
    if (!self || !self->container_ || self->askedImages_.contains(key)) return;
    self->askedImages_.insert(key);
    const ImageSourceSeam& seam = self->container_->read(imageSourceSeamProvider);
    if (!seam.thumbBytes) return;
    // A coroutine lambda without captures: its arguments are copied into the coroutine and outlive
    // this call, whereas captures would go with the lambda object.
    auto fetch = [](QPointer<CustomerShopScreen> s, std::function<QCoro::Task<std::optional<QByteArray>>(QString)> get,
                    QString k) -> QCoro::Task<> {
      // The returned bytes are not used here; the update below makes the delegate peek at the
      // image source again.
      co_await get(k);
      if (s) s->grid_->viewport()->update();
    };
    spawn(fetch(self, seam.thumbBytes, key), self, QStringLiteral("shop card photo"));
  };
  grid_->setItemDelegate(delegate_);
  // The viewport also changes width when the scroll bar comes or goes, without any resize of the
  // screen itself.
  grid_->viewport()->installEventFilter(this);
  connect(grid_, &QListView::clicked, this, [this](const QModelIndex& i) {
    if (i.isValid()) openCard(i.row());
  });
  empty_ = new QWidget(body_);
  auto* el = new QVBoxLayout(empty_);
  el->setContentsMargins(24, 24, 24, 24);
  emptyIcon_ = new QLabel(empty_);
  emptyIcon_->setAlignment(Qt::AlignCenter);
  emptyText_ = new QLabel(empty_);
  emptyText_->setObjectName(QStringLiteral("shopEmpty"));
  emptyText_->setAlignment(Qt::AlignCenter);
  emptyText_->setWordWrap(true);
  el->addWidget(emptyIcon_);
  el->addSpacing(10);
  el->addWidget(emptyText_);
  el->addStretch(1);
  bl->addWidget(search_);
  bl->addWidget(offersArea_);
  bl->addWidget(chipsArea_);
  // The grid and the empty message share this place with equal stretch; render() shows exactly one
  // of them.
  bl->addWidget(grid_, 1);
  bl->addWidget(empty_, 1);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  root->addWidget(bar_);
  // With the body hidden, the two outer stretches centre the loading ring. With it shown, its
  // stretch of 100 against 1 and 1 gives it nearly all the height.
  root->addStretch(1);
  root->addWidget(loading_, 0, Qt::AlignHCenter);
  root->addWidget(centredBody(this, body_), 100);
  root->addStretch(1);

  // The build keys do not contain the language, so they are cleared to make render() build the
  // strips with the new texts.
  container.listen(stringsProvider, this, [this](AppStrings&) {
    builtOffers_.clear();
    builtChips_.clear();
    scheduleRender();
  });
  container.listen(activeCustomerBusinessProvider, this, [this](auto&) { scheduleRender(); });
  container.listen(activeCustomerBusinessIdProvider, this, [this](auto&) { follow(); }, true);
}

// No active business is treated as an empty id, for which render() shows the ring. An unchanged id
// leaves the running watches alone.
void CustomerShopScreen::follow() {
  if (!container_) return;
  const QString biz = container_->read(activeCustomerBusinessIdProvider).value().value_or(QString());
  if (biz != businessId_) watchBusiness(biz);
  scheduleRender();
}

// Starts over for another shop. The new id is stored first, since the callbacks compare the id
// they captured with it. category_ is left as it is; refilter() drops it if the new products do
// not have it.
void CustomerShopScreen::watchBusiness(const QString& businessId) {
  businessId_ = businessId;
  products_.clear();
  offers_.clear();
  productsLoaded_ = offersLoaded_ = false;
  productWatch_.reset();
  offerWatch_.reset();
  // Together with the reset of hiddenKeys_ this makes hidden() answer false until the new shop's
  // keys arrive, so the former shop's choice is not carried over.
  keysLoading_ = true;
  hiddenKeys_.reset();
  builtOffers_.clear();
  builtChips_.clear();
  model_->setRows({});
  if (businessId.isEmpty() || !container_) return;
  container_->listen(hiddenVisibilityKeysProvider(businessId), this, [this, businessId](AsyncCell<QSet<QString>>& cell) {
    // An answer for an earlier shop can still arrive after a change and must not touch the present
    // one. The product and offer callbacks make the same check.
    if (businessId != businessId_) return;
    keysLoading_ = cell.value().isLoading();
    // Both loading and a failed read leave no value here, which hidden() takes as not hidden.
    hiddenKeys_ = cell.value().hasValue() ? std::optional<QSet<QString>>(cell.value().value()) : std::nullopt;
    scheduleRender();
  }, true);
  AppDb* dbp = commsDb(*container_);
  if (!dbp) return;
  // The query holds its own copy of the id and works on the connection it is given, so it does not
  // touch the screen.
  productWatch_ = dbp->watchInBackground<QList<db::Product>>([businessId](sqlite::Connection& c) {
    return query::queryList<db::ProductsTable>(
        c, QStringLiteral("SELECT * FROM products WHERE business_id = ? AND deleted_at IS NULL AND is_visible_in_showcase = 1 "
                          "ORDER BY name ASC"),
        businessId);
  });
  // Offers are queried from inside this callback, so offersLoaded_ can become true only after
  // productsLoaded_.
  productWatch_->listen(this, [this, businessId](const QList<db::Product>& rows) {
    if (businessId != businessId_ || !container_) return;
    products_ = rows;
    productsLoaded_ = true;
    // The running offers are asked anew with each product list, against a fresh "now".
    AppDb* d = commsDb(*container_);
    if (!d) return;
    const qint64 at = now().toSecsSinceEpoch();
    // Replaces the watch made for the previous product list, whose query was bound to an older
    // time.
    offerWatch_ = d->watchInBackground<QList<db::Offer>>([businessId, at](sqlite::Connection& c) {
      // Both ends are inclusive and a null end is open: at time 1000, an offer from 1000 without
      // an end runs, while one that ended at 999 does not. The id settles the order of offers
      // created at the same time.
      return query::queryList<db::OffersTable>(
          c, QStringLiteral("SELECT * FROM offers WHERE business_id = ?1 AND deleted_at IS NULL AND is_active = 1 AND "
                            "(starts_at IS NULL OR starts_at <= ?2) AND (ends_at IS NULL OR ends_at >= ?2) "
                            "ORDER BY created_at DESC, id DESC"),
          businessId, at);
    });
    offerWatch_->listen(this, [this, businessId](const QList<db::Offer>& offers) {
      if (businessId != businessId_) return;
      offers_ = offers;
      offersLoaded_ = true;
      // The build key holds an offer's id, title and discount but not its product, so a changed
      // link would go unnoticed without this.
      builtOffers_.clear();
      refilter();
    });
    builtChips_.clear();
    builtOffers_.clear();
    // Shows the products at once, without waiting for the offers, whose own callback filters
    // again.
    refilter();
  });
}

bool CustomerShopScreen::hidden() const {
  // While the keys load, or when they cannot be read, the showcase is shown.
  return !keysLoading_ && hiddenKeys_ && hiddenKeys_->contains(QStringLiteral("show_products"));
}

// std::nullopt stands for all categories. refilter() still has the last word, as it checks the
// choice against the present products.
void CustomerShopScreen::chooseCategory(const std::optional<QString>& category) {
  category_ = category;
  builtChips_.clear();
  refilter();
}

// The one place where the inputs become cards; it runs after a change of search text, category,
// products or offers. categories_ must be worked out first, because the check of category_ relies
// on it.
void CustomerShopScreen::refilter() {
  categories_ = shopCategories(products_);
  // A category the shop no longer has falls back to all.
  if (category_ && !categories_.contains(*category_)) {
    category_.reset();
    builtChips_.clear();
  }
  // Built once per run, so each card finds its offer by a lookup instead of a walk through the
  // offers.
  const QHash<QString, db::Offer> offerOf = shopOfferByProduct(offers_);
  QList<ShopCard> cards;
  for (const db::Product& p : shopVisibleProducts(products_, category_, search_->text())) {
    ShopCard c{p, std::nullopt, showcaseImageKeys(p)};
    if (const auto it = offerOf.constFind(p.id()); it != offerOf.constEnd()) c.offer = *it;
    cards.append(c);
  }
  model_->setRows(cards);
  scheduleRender();
}

QList<ShopCard> CustomerShopScreen::cards() const { return model_->rows(); }

// The row counts the filtered cards, not products_. The card is copied, so a model update while it
// opens cannot pull it away.
bool CustomerShopScreen::openCard(int row) {
  if (row < 0 || row >= model_->rowCount()) return false;
  const ShopCard card = model_->rowAt(row);
  open(card.product, card.offer);
  return true;
}

// Answers false for an unknown offer, for one without a product and for one whose product is not
// in products_.
bool CustomerShopScreen::openOffer(const QString& offerId) {
  for (const db::Offer& o : offers_) {
    if (o.id() != offerId) continue;
    const QString pid = o.productId().value_or(QString());
    if (pid.isEmpty()) return false;
    // Only a product of the showcase (all of it, not only the filtered cards).
    for (const db::Product& p : products_)
      if (p.id() == pid) {
        open(p, o);
        return true;
      }
    return false;
  }
  return false;
}

// A set onOpen takes the place of the sheet entirely, and then no container is needed.
void CustomerShopScreen::open(const db::Product& product, const std::optional<db::Offer>& offer) {
  if (onOpen) {
    onOpen(product, offer);
    return;
  }
  if (!container_) return;
  openCustomerProductSheet(this, *container_, product, offer, businessId_, customerCurrency(*container_));
}

// Runs a sync and reports how it ended. It does not reload the lists itself; changed rows reach
// the screen through the database watches.
void CustomerShopScreen::refresh() {
  if (!container_) return;
  auto run = [](QPointer<CustomerShopScreen> self, SyncNowSeam seam) -> QCoro::Task<> {
    const SyncNowOutcome outcome = co_await seam.runNow();
    if (!self) co_return;
    const Strings& s = currentStrings();
    // A sync that did not run is reported as failed, just like one that ran with errors.
    const bool ok = outcome.status == SyncNowOutcome::Status::ran && outcome.errors.isEmpty();
    SnackOptions look;
    look.error = !ok;
    showSnack(self->window(), ok ? s[Txt::syncedJustNow] : s[Txt::syncFailed], look);
  };
  spawn(run(this, container_->read(syncNowSeamProvider)), this, QStringLiteral("shop refresh"));
}

QString CustomerShopScreen::titleText() const { return bar_->title(); }

// isVisibleTo() asks whether the widget would show if this screen did, so the answer also holds
// while the screen itself is hidden. The three methods below work the same way.
QString CustomerShopScreen::emptyText() const { return empty_->isVisibleTo(this) ? emptyText_->text() : QString(); }

bool CustomerShopScreen::showsSearch() const { return search_->isVisibleTo(this); }
bool CustomerShopScreen::showsOffers() const { return offersArea_->isVisibleTo(this); }
bool CustomerShopScreen::showsChips() const { return chipsArea_->isVisibleTo(this); }

// Rebuilds the carousel if its content key changed. Product names belong to the key because a card
// without a discount shows the product's name.
void CustomerShopScreen::rebuildOffers() {
  QString key;
  for (const db::Offer& o : offers_) key += o.id() + o.title() + o.discount().value_or(QString()) + QLatin1Char('|');
  for (const db::Product& p : products_) key += p.id() + p.name();
  // An unchanged strip is kept, and with it the position the customer has scrolled to.
  if (key == builtOffers_ && offersArea_->widget()) return;
  builtOffers_ = key;
  auto* row = new QWidget;
  row->setAutoFillBackground(false);
  auto* rl = new QHBoxLayout(row);
  rl->setContentsMargins(0, 0, 0, 12);
  rl->setSpacing(10);
  QPointer<CustomerShopScreen> self = this;
  for (const db::Offer& o : offers_) {
    const QString pid = o.productId().value_or(QString());
    std::optional<db::Product> product;
    for (const db::Product& p : products_)
      if (!pid.isEmpty() && p.id() == pid) product = p;
    const QString discount = o.discount().value_or(QString()).trimmed();
    // A discount is shown as a pill; without one the product's name appears as plain text, and
    // without either the line stays empty.
    const QString subtitle = !discount.isEmpty() ? discount : (product ? product->name() : QString());
    std::function<void()> tap;
    // A card can be tapped only if its product is in the showcase, the same condition under which
    // openOffer() succeeds. The handler keeps the id and looks the offer up again when tapped.
    if (product) {
      const QString oid = o.id();
      tap = [self, oid] {
        if (self) self->openOffer(oid);
      };
    }
    rl->addWidget(new ShopOfferCard(o, subtitle, !discount.isEmpty(), tap, row));
  }
  rl->addStretch(1);
  // setWidget() deletes the previous row together with its cards.
  offersArea_->setWidget(row);
}

void CustomerShopScreen::rebuildChips() {
  // With the categories Rice and Tea and Tea chosen the key is "Rice\nTea|Tea". The control
  // character for no choice keeps it apart from a category with an empty name.
  const QString key = categories_.join(QLatin1Char('\n')) + QLatin1Char('|') + category_.value_or(QStringLiteral("\x01"));
  if (key == builtChips_ && chipsArea_->widget()) return;
  builtChips_ = key;
  auto* row = new QWidget;
  auto* rl = new QHBoxLayout(row);
  rl->setContentsMargins(0, 2, 0, 2);
  rl->setSpacing(8);
  QPointer<CustomerShopScreen> self = this;
  rl->addWidget(filterChip(currentStrings()[Txt::cpAll], !category_.has_value(), [self] {
    if (self) self->chooseCategory(std::nullopt);
  }, {}, QStringLiteral("shopChipAll")));
  for (const QString& c : categories_)
    rl->addWidget(filterChip(c, category_ == c, [self, c] {
      if (self) self->chooseCategory(c);
    }));
  rl->addStretch(1);
  chipsArea_->setWidget(row);
}

// Works out the column count and cell size from the grid's width, for the delegate and the view
// alike.
void CustomerShopScreen::layoutGrid() {
  // Two columns on a phone-sized window; on wider ones as many cells near 230 wide as fit.
  // Room for a scroll bar is kept, so that its coming never pushes a cell to the next row.
  const int bar = grid_->verticalScrollBar()->isVisible() ? 0 : grid_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // A 404 px viewport with a hidden bar of 16 px leaves 384. That gives 384 / 242 = 1, raised to 2
  // columns, and cells of 192 - 12 = 180. With 1000 px of room there are 4 columns of 238.
  const int room = std::max(160, grid_->viewport()->width() - bar - 4);
  const int cols = std::max(2, room / (230 + kShopGap));
  const int cell = std::max(60, room / cols - kShopGap);
  const QSize size(cell, int(cell / kShopCellRatio));
  // Setting the grid size can resize the viewport and lead back here through eventFilter(); an
  // unchanged size ends that round. The delegate is told first, so the new layout asks for the new
  // size.
  if (delegate_->cell() != size) {
    delegate_->setCell(size);
    grid_->setGridSize(size + QSize(kShopGap, kShopGap));
  }
}

bool CustomerShopScreen::eventFilter(QObject* watched, QEvent* e) {
  // The cells follow the width the grid really has (less a scroll bar when one shows).
  if (e->type() == QEvent::Resize && watched == grid_->viewport()) layoutGrid();
  return Screen::eventFilter(watched, e);
}

void CustomerShopScreen::resizeEvent(QResizeEvent* e) {
  Screen::resizeEvent(e);
  layoutGrid();
}

// Brings texts, colours and visibility in line with the present state. Without a business it stops
// after showing the ring.
void CustomerShopScreen::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const SkyTokens& t = sky();
  const std::optional<db::Business> business =
      container_->read(activeCustomerBusinessProvider).value().valueOr(std::nullopt);
  // The business row can lag behind the id, so its name is used only when the two agree; until
  // then the title is the general word for a shop.
  const QString name = business && business->id() == businessId_ ? business->name() : s[Txt::shop];
  bar_->setTitle(bar_->fontMetrics().elidedText(name, Qt::ElideRight, std::max(120, width() - 140)));
  bar_->retheme();
  refresh_->setToolTip(s[Txt::refresh]);
  // The setter does not repaint, so a changed currency reaches the cards with the viewport update
  // at the end.
  delegate_->setCurrency(customerCurrency(*container_));
  const bool noBusiness = businessId_.isEmpty();
  static_cast<TurningRing*>(loading_)->setColor(t.primary);
  loading_->setVisible(noBusiness);
  // Switches the parent that centredBody() put around body_, so its large stretch does not push
  // the ring out of the middle.
  body_->parentWidget()->setVisible(!noBusiness);
  refresh_->setVisible(!noBusiness);
  if (noBusiness) return;
  // Two kinds of empty: here the showcase has nothing to show, so search and strips go as well. If
  // just the filters match nothing, they stay, so that the customer can undo them.
  const bool nothing = hidden() || (products_.isEmpty() && offers_.isEmpty());
  search_->setVisible(!nothing);
  offersArea_->setVisible(!nothing && !offers_.isEmpty());
  chipsArea_->setVisible(!nothing && !categories_.isEmpty());
  const bool none = model_->rowCount() == 0;
  grid_->setVisible(!nothing && !none);
  empty_->setVisible(nothing || none);
  // When the search field is still shown above, the message gets 60 px of air.
  empty_->setContentsMargins(0, nothing ? 0 : 60, 0, 0);
  emptyIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/storefront"), 48, t.muted, devicePixelRatioF()));
  emptyText_->setText(s[Txt::nothingInShowcase]);
  emptyText_->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(t.muted.name()));
  search_->setPlaceholderText(s[Txt::searchProducts]);
  search_->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid transparent; border-radius: 12px; "
                                        "padding: 0 10px; color: %2; font-size: 14px; } QLineEdit:focus { border-color: %3; }")
                             .arg(t.fill.name(), t.ink.name(), t.primary.name()));
  if (nothing) return;
  if (!offers_.isEmpty()) rebuildOffers();
  if (!categories_.isEmpty()) rebuildChips();
  layoutGrid();
  grid_->viewport()->update();
}

// The route carries no shop of its own: the screen takes it from activeCustomerBusinessIdProvider,
// so the RouteMatch is not used.
void registerCustomerShopScreens(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("CustomerShopScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new CustomerShopScreen(c, parent);
                 });
}

}  // namespace qirvane
