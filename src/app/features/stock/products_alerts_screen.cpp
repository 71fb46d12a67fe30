/*
 * Shows which of a shop's products need attention as cards with counts, and lists the products
 * behind a card with a search. Data comes from database watches: a listener stores the answer in a
 * member and, where it shows on the page, asks for a render, which turns the members into widgets.
 * The pending list has a longer path: its product rows lead to a read of their stock-in lines, and
 * rows, lines and filter together make the cards. The delegates point at the page's model,
 * currency and look, so render fills these before it asks for a repaint. Rights are checked when
 * the watches are rebuilt and again in render.
 */
#include "features/stock/products_alerts_screen.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase5_queries.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/stock/buy_list_hides.h"
#include "features/common/stock/buy_list_hidden.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/home/insight_widgets.h"
#include "features/common/kit/stored_image.h"
#include "features/common/stock/pending_filter_page.h"
#include "features/common/stock/stock_labels.h"
#include "features/common/stock/stock_move_hooks.h"
#include "features/common/money/wallet_cards.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/stock/stock_paint.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"

namespace qirvane {

namespace {
// The widest the centred column grows, in pixels, on both the cards screen and the list page.
constexpr int kAlertsDeskWidth = 760;
// Compared with the row count in the list page's render, to decide whether the "Showing first"
// line appears.
constexpr int kAlertRowLimit = 300;

QString alertText(const Strings& s, const char* key, const char* fallback) { return keyedText(s, key, fallback); }

// An alert without a kind is the door to the buy list, here and in the rest of this code.
QString alertIcon(const std::optional<ProductAlertKind>& kind) {
  if (!kind) return QStringLiteral("outlined/shopping_cart");
  switch (*kind) {
    case ProductAlertKind::outOfStock: return QStringLiteral("outlined/inventory_2");
    case ProductAlertKind::noCost: return QStringLiteral("outlined/money_off");
    case ProductAlertKind::noBarcode: return QStringLiteral("round/tag");
    case ProductAlertKind::noPhoto: return QStringLiteral("round/add_a_photo");
    case ProductAlertKind::pending: return QStringLiteral("outlined/schedule");
  }
  // Reached only by a value outside the listed kinds; the empty name then stands for no icon.
  return {};
}

// The buy card is in the negative colour only while it carries a count; as a plain door it takes
// the accent. No cost, no barcode and no photo fall through to the warning colour.
QColor alertColour(const AlertCard& c) {
  if (!c.kind) return c.count ? money().negative : sky().accent;
  if (*c.kind == ProductAlertKind::outOfStock) return money().negative;
  if (*c.kind == ProductAlertKind::pending) return sky().accent;
  return sky().warn;  // worth fixing, nothing lost yet
}

// The sign over a page's message, shown with it: the lock, the no-match sign or the
// all-done tick; an empty icon hides it.
void showAlertSign(QLabel* sign, const QLabel* message, const QString& icon, const QColor& colour) {
  // isHidden() tells whether the message itself was hidden, while isVisible() would also be false
  // before the page is on screen. Callers must therefore show or hide the message before they call
  // this.
  const bool on = !icon.isEmpty() && !message->isHidden();
  sign->setVisible(on);
  // Keeps the shown icon's name readable on the label, since a pixmap can't tell which icon it
  // came from.
  sign->setProperty("signIcon", on ? icon : QString());
  if (on) sign->setPixmap(IconRegistry::pixmap(icon, 44, colour, sign->devicePixelRatioF()));
}

// Starts hidden; showAlertSign gives it a picture and shows it. The bottom alignment sets the sign
// right above the message below it.
QLabel* alertSignLabel(QWidget* parent) {
  auto* sign = new QLabel(parent);
  sign->setObjectName(QStringLiteral("alertsSign"));
  sign->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
  sign->hide();
  return sign;
}

// The arrow is 6 wide and 12 high whatever the box's size, as only the centre is used. The painter
// keeps this pen afterwards, so callers set their own before they draw text.
void drawChevron(QPainter* p, const QRectF& box, const QColor& c) {
  p->setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  const QPointF m = box.center();
  p->drawPolyline(QList<QPointF>{m + QPointF(-3, -6), m + QPointF(3, 0), m + QPointF(-3, 6)});
}

// One card: the kind's sign on a tint, title, reason line, count and an arrow.
class AlertCardTile : public QWidget {
 public:
  AlertCardTile(AlertCard card, std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), card_(card), onTap_(std::move(onTap)) {
    // The hand cursor covers the whole tile because a click anywhere on it counts, not just one on
    // the arrow.
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(84);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The number in the name is the enum's value, so a new order of the kinds changes the object
    // names. The pending card and the buy card have fixed names instead.
    if (card.kind && *card.kind == ProductAlertKind::pending) setObjectName(QStringLiteral("alertsPendingCard"));
    else setObjectName(card.kind ? QStringLiteral("alertsCard%1").arg(int(*card.kind)) : QStringLiteral("alertsBuyCard"));
  }
  QSize sizeHint() const override { return {360, 84}; }

 protected:
  // Lays the row out from both ends: the icon box from the left, the arrow and the badge from the
  // right. `right` moves inwards with each piece, and the texts get what remains between.
  void paintEvent(QPaintEvent*) override {
    const SkyTokens& t = sky();
    const Strings& s = currentStrings();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    paintStockCard(p, r, 16, t.card);
    const QColor c = alertColour(card_);
    // The tint is the card's own colour at 14% opacity, used behind the icon and behind the count.
    QColor tint = c;
    tint.setAlphaF(0.14f);
    const QRectF box(r.left() + 14, r.center().y() - 21, 42, 42);
    QPainterPath bp;
    bp.addRoundedRect(box, 12, 12);
    p.fillPath(bp, tint);
    IconRegistry::paint(&p, box, alertIcon(card_.kind), 22, c);
    drawChevron(&p, QRectF(r.right() - 30, r.center().y() - 10, 20, 20), t.muted);
    qreal right = r.right() - 34;
    if (card_.count) {
      const QString n = QString::number(*card_.count);
      p.setFont(walletFont(13, 800));
      // The badge grows with its number: the width of the digits plus 9 on either side. It must be
      // measured after the bold font is set.
      const qreal w = p.fontMetrics().horizontalAdvance(n) + 18;
      const QRectF badge(right - w, r.center().y() - 12, w, 24);
      QPainterPath np;
      np.addRoundedRect(badge, 12, 12);
      p.fillPath(np, tint);
      p.setPen(c);
      p.drawText(badge, Qt::AlignCenter, n);
      right = badge.left() - 8;
    }
    const QString title = card_.kind ? alertTitle(s, *card_.kind) : alertText(s, "alertsLowTitle", "What to buy");
    const QString why = card_.kind ? alertWhy(s, *card_.kind)
                        : card_.count ? alertText(s, "alertsLowWhy", "Running low or finished \u2014 open your buying list.")
                                      : alertText(s, "alertsBuyDoorWhy",
                                                  "Nothing is low \u2014 you can still add products to your buying list.");
    const qreal left = box.right() + 12;
    // In a tile 360 wide, r runs from 1 to 359, the icon box from 15 to 57, and the texts start at
    // 69. Without a badge they end at 325, so w is 256. A badge 26 wide starts at 299, and the
    // texts then end at 291 with w at 222.
    const int w = int(right - left);
    p.setFont(walletFont(15, 700));
    p.setPen(t.ink);
    p.drawText(QRectF(left, r.top() + 14, w, 22), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(title, Qt::ElideRight, w));
    p.setFont(walletFont(12.5, 400));
    p.setPen(t.muted);
    // Measured with the font set just above, the one the lines are drawn with. The tile's height
    // is fixed at 84, so the reason can't grow past the two lines this returns.
    const QStringList lines = alertReasonLines(why, p.font(), w);
    const qreal lh = p.fontMetrics().height();
    for (int i = 0; i < lines.size(); ++i)
      p.drawText(QRectF(left, r.top() + 38 + i * lh, w, lh), Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
  }
  // The widget pressed keeps receiving the mouse until the release, even outside its edges. The
  // rect check makes a press that is dragged off the tile count as no tap.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }

 private:
  // The tile paints from its own copy, so a new count shows only through the new tiles that render
  // builds.
  AlertCard card_;
  std::function<void()> onTap_;
};

// Sets only the name and the wrapping. Size and colour come from setMutedLabel on render, so that
// they follow a change of theme.
QLabel* mutedLabel(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setWordWrap(true);
  return l;
}

}  // namespace

// ---- The screen --------------------------------------------------------------------------

ProductsAlertsScreen::ProductsAlertsScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("ProductsAlertsScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  auto* column = new QWidget;
  // The limit sits on the inner column; the body around it may be wider, and the cards then stay
  // at 760.
  column->setMaximumWidth(kAlertsDeskWidth);
  cardsLayout_ = new QVBoxLayout(column);
  cardsLayout_->setContentsMargins(16, 8, 16, 24);
  cardsLayout_->setSpacing(10);
  body_ = centredBody(this, column);
  message_ = mutedLabel(this, "alertsMessage");
  message_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  message_->setContentsMargins(16, 12, 16, 0);
  sign_ = alertSignLabel(this);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(body_, 1);
  // The lock and its words meet in the middle.
  l->addWidget(sign_, 1);
  l->addWidget(message_, 1);
  followStockInputs(container, this, [this] { rebuildWatches(); });
  rebuildWatches();
  scheduleRender();
}

// False as well when the container is gone or no business is active, so callers need no check of
// their own before this one.
bool ProductsAlertsScreen::allowed() const {
  return container_ && container_->read(activeBusinessIdProvider).value() && productAreaAllowed(*container_);
}

// With the container gone the rights stay as AlertRights sets them by default.
AlertRights ProductsAlertsScreen::rights() const {
  AlertRights r;
  if (!container_) return r;
  r.manageStock = stockPerm(*container_, "manage_stock");
  r.seeBuyList = stockPerm(*container_, "view_buy_list");
  r.manageShowcase = stockPerm(*container_, "manage_showcase");
  r.viewCost = stockPerm(*container_, "view_cost");
  return r;
}

// May run again and again: a watch that is already running is kept, and only a change of business
// drops them all. Losing access returns early without touching the counts, as render asks
// allowed() itself before it shows a card.
void ProductsAlertsScreen::rebuildWatches() {
  if (!container_) return;
  const auto biz = container_->read(activeBusinessIdProvider).value();
  if (biz != lastBiz_) {
    lastBiz_ = biz;
    // Empty means "no answer yet", which differs from an answer full of zeros: render says that
    // everything looks good only once counts_ is set. Keeping the old value would show one shop's
    // numbers under another.
    counts_.reset();
    buyCount_ = 0;
    countsWatch_.reset();
    hidesSub_.close();
    buyWatch_.reset();
    hiddenIds_.clear();
    buyWatched_ = false;
  }
  if (!biz || !allowed()) return;
  AppDb& db = container_->read(dbProvider);
  if (!countsWatch_) {
    // The query gets its own copy of the id, since it runs in the background and again later,
    // after this call has returned.
    const QString b = *biz;
    countsWatch_ = db.watchInBackground<ProductAlertCounts>(
        [b](sqlite::Connection& c) { return ProductAlertQueries::productAlertCountsOn(c, b); });
    countsWatch_->listen(this, [this](const ProductAlertCounts& c) {
      counts_ = c;
      scheduleRender();
    });
  }
  if (!stockPerm(*container_, "view_buy_list")) {
    hidesSub_.close();
    buyWatch_.reset();
    buyCount_ = 0;
    return;
  }
  if (!hidesSub_.isActive()) {
    // The hidden products stay out of the count, as they stay off the list.
    hidesSub_ = container_->listen(buyListHiddenProvider(*biz), this, [this](AsyncCell<QMap<QString, qint64>>& cell) {
      // While the hidden products have not come, nothing is counted, so the badge doesn't first
      // show a number that includes them.
      if (!cell.value().hasValue()) return;
      const QStringList ids = hiddenIdsOf(cell.value().valueOr({}));
      // After a change of business hiddenIds_ is empty, and so is the answer of a shop that hides
      // nothing. The flag tells that first answer from a repeat; by the ids alone it would look
      // unchanged and no count would start.
      if (buyWatched_ && ids == hiddenIds_) return;
      hiddenIds_ = ids;
      buyWatched_ = true;
      if (!container_) return;
      const auto b = container_->read(activeBusinessIdProvider).value();
      if (!b) return;
      // The ids are handed over when the watch is made, so a changed set needs a new watch in
      // place of the old one.
      buyWatch_ = Phase5Queries(container_->read(dbProvider)).watchBuyListCount(*b, hiddenIds_);
      buyWatch_->listen(this, [this](const qint64& n) {
        buyCount_ = n;
        scheduleRender();
      });
    }, true);
  }
}

// The buy list is a route of its own, while the other kinds open a list page on the stack this
// screen sits in. Without such a stack the tap does nothing.
void ProductsAlertsScreen::openCard(const AlertCard& card) {
  if (!card.kind) {
    AppRouter::instance().pushLocation(QStringLiteral("/low-stock"));
    return;
  }
  if (!container_) return;
  NavStack* nav = NavStack::of(this);
  if (!nav) return;
  nav->pushPage(new ProductAlertListPage(*container_, *card.kind, nav), QStringLiteral("ProductAlertListPage"));
}

// Builds the cards anew each time instead of updating them, so the layout is emptied first.
void ProductsAlertsScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  paintCanvas(this);
  bar_->retheme();
  bar_->setTitle(alertText(s, "alertsTitle", "Needs attention"));
  setMutedLabel(message_, 15);
  // takeAt hands over the layout item but leaves its widget alive, so both need deleting. The
  // widget goes by deleteLater because a tile may still be inside its own mouse handler. The
  // stretch at the end is an item without a widget.
  while (QLayoutItem* item = cardsLayout_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  if (!allowed()) {
    cards_.clear();
    body_->hide();
    // Comes before showAlertSign, which shows no lock while the message is hidden.
    message_->show();
    message_->setText(s[Txt::noAccessToThis]);
    showAlertSign(sign_, message_, QStringLiteral("outlined/lock"), sky().muted);
    return;
  }
  body_->show();
  message_->hide();
  sign_->hide();
  const AlertRights r = rights();
  std::optional<ProductAlertCounts> counts = counts_;
  // Cleared in the local copy only. counts_ keeps the number that was read, so a right given back
  // shows it again without a new query.
  if (counts && !r.viewCost) counts->noCost = 0;
  cards_ = alertCards(counts, r, buyCount_);
  // A card without a count is just a door, so it doesn't make the page say that something needs
  // fixing.
  const bool anyAlert = std::any_of(cards_.begin(), cards_.end(), [](const AlertCard& c) { return c.count.has_value(); });
  QPointer<ProductsAlertsScreen> self = this;
  const auto tile = [&](const AlertCard& c) {
    cardsLayout_->addWidget(new AlertCardTile(c, [self, c] {
      if (self) self->openCard(c);
    }, body_));
  };
  // There are three cases: a counted card shows the intro and the cards; counts that came with
  // nothing to fix show the tick; and with no counted card and no counts yet the body stays blank,
  // so that "Everything looks good" isn't claimed too early.
  if (anyAlert) {
    auto* intro = mutedLabel(body_, "alertsIntro");
    setMutedLabel(intro, 13.5);
    intro->setText(alertText(s, "alertsIntro", "Fix these and your shop's numbers stay right."));
    cardsLayout_->addWidget(intro);
    for (const AlertCard& c : cards_) tile(c);
  } else if (counts_) {
    auto* good = new QWidget(body_);
    good->setObjectName(QStringLiteral("alertsAllGood"));
    auto* gl = new QVBoxLayout(good);
    gl->setContentsMargins(0, 40, 0, 24);
    auto* icon = new QLabel(good);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(IconRegistry::pixmap(QStringLiteral("filled/check_circle"), 56, money().positive, devicePixelRatioF()));
    auto* title = new QLabel(alertText(s, "alertsAllGood", "Everything looks good"), good);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(walletFont(18, 800));
    auto* sub = mutedLabel(good, "alertsAllGoodSub");
    sub->setAlignment(Qt::AlignCenter);
    setMutedLabel(sub, 13.5);
    sub->setText(alertText(s, "alertsAllGoodSub", "No product needs attention right now."));
    gl->addWidget(icon);
    gl->addWidget(title);
    gl->addWidget(sub);
    cardsLayout_->addWidget(good);
    // Cards without a count, such as the door to the buy list, stay within reach under the tick.
    for (const AlertCard& c : cards_) tile(c);
  }
  // Takes up the spare height so that the cards stay together at the top.
  cardsLayout_->addStretch(1);
}

// ---- The list page -----------------------------------------------------------------------

ProductAlertRowDelegate::ProductAlertRowDelegate(ProductAlertKind kind, const QString* currency,
                                                 const WatchedListModel<db::Product>* model, QObject* parent)
    : QStyledItemDelegate(parent), kind_(kind), currency_(currency), model_(model) {}

// The stock alone, except in the no-cost list, where the sale price comes first: label, price, a
// dot, then the stock. The currency is read through a pointer at each call, so it's the one the
// page set last.
QString ProductAlertRowDelegate::secondLine(const db::Product& p) const {
  const QString stock = packQtyLabel(p, p.stockCached());
  if (kind_ != ProductAlertKind::noCost) return stock;
  return alertText(currentStrings(), "rateSale", "") + QLatin1Char(' ') + formatPaisa(p.pricePaisa(), *currency_) +
         QStringLiteral(" \u00B7 ") + stock;
}

// A row 400 wide gives a card of 368, as 16 goes on each side, and a text width of 304. The text
// starts 14 into the card and ends at 318, clear of the arrow's box, which starts at 337. The 3
// above and below leave a gap of 6 between two cards.
void ProductAlertRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const SkyTokens& t = sky();
  const db::Product& prod = model_->rowAt(index.row());
  // The view uses one painter for all its rows, so pen, font and hints must be put back at the
  // end.
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  const QRect card = option.rect.adjusted(16, 3, -16, -3);
  paintStockCard(*p, card, 14, option.state & QStyle::State_MouseOver ? t.selected : t.card);
  drawChevron(p, QRectF(card.right() - 30, card.center().y() - 10, 20, 20), t.muted);
  const int w = card.width() - 28 - 36;
  p->setFont(walletFont(15, 700));
  p->setPen(t.ink);
  p->drawText(QRect(card.left() + 14, card.top() + 10, w, 24), Qt::AlignLeft | Qt::AlignVCenter,
              p->fontMetrics().elidedText(prod.name(), Qt::ElideRight, w));
  p->setFont(walletFont(13, 400));
  p->setPen(t.muted);
  p->drawText(QRect(card.left() + 14, card.top() + 36, w, 20), Qt::AlignLeft | Qt::AlignVCenter,
              p->fontMetrics().elidedText(secondLine(prod), Qt::ElideRight, w));
  p->restore();
}

ProductAlertListPage::ProductAlertListPage(ProviderContainer& container, ProductAlertKind kind, QWidget* parent)
    : Screen(parent), container_(&container), kind_(kind) {
  setObjectName(QStringLiteral("ProductAlertListPage"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  auto* column = new QWidget;
  column->setMaximumWidth(kAlertsDeskWidth);
  auto* cl = new QVBoxLayout(column);
  cl->setContentsMargins(0, 4, 0, 0);
  cl->setSpacing(8);
  why_ = mutedLabel(column, "alertsWhy");
  why_->setContentsMargins(16, 0, 16, 0);
  search_ = new QLineEdit(column);
  search_->setObjectName(QStringLiteral("alertsSearch"));
  search_->setClearButtonEnabled(true);
  search_->setMinimumHeight(44);
  auto* searchRow = new QWidget(column);
  auto* sl = new QHBoxLayout(searchRow);
  sl->setContentsMargins(16, 0, 16, 0);
  sl->addWidget(search_);
  // Each key starts the wait anew, so a word typed quickly leads to one query and not to one per
  // letter.
  connect(search_, &QLineEdit::textChanged, this, [this] { searchWait_.restart(); });
  limit_ = mutedLabel(column, "alertsShowingFirst");
  limit_->setContentsMargins(16, 0, 16, 0);
  message_ = mutedLabel(column, "alertsListMessage");
  message_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  message_->setContentsMargins(16, 12, 16, 0);
  sign_ = alertSignLabel(column);
  sign_->setContentsMargins(16, 40, 16, 0);
  list_ = newPaintedList(column, false, true);
  // The model gives no data for any role: the delegate reads whole products through rowAt. The id
  // tells which row is which when a new list arrives.
  model_ = new WatchedListModel<db::Product>(nullptr, [](const db::Product& p) { return p.id(); },
                                             [](const db::Product&, int) { return QVariant(); }, this);
  list_->setModel(model_);
  // Holds the address of currency_, so it must not outlive the page. As a child of the list, which
  // is within the page, it doesn't.
  delegate_ = new ProductAlertRowDelegate(kind_, &currency_, model_, list_);
  list_->setItemDelegate(delegate_);
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
    if (i.isValid()) openRow(i.row());
  });
  cl->addWidget(why_);
  cl->addWidget(searchRow);
  cl->addWidget(limit_);
  cl->addWidget(sign_);
  // The message and the list both stretch, but render shows one of them at a time, so the visible
  // one gets the whole height.
  cl->addWidget(message_, 1);
  cl->addWidget(list_, 1);
  if (pendingKind()) {
    // The pending goods show as cards of their lines, narrowed by supplier and dates.
    filterBtn_ = new WalletFilterButton(0, [this] { openPendingFilter(); }, bar_);
    filterBtn_->setObjectName(QStringLiteral("pendingFilterBtn"));
    bar_->actions()->addWidget(filterBtn_);
    cardsList_ = newPaintedList(column, false, true);
    cardsList_->setObjectName(QStringLiteral("pendingCards"));
    cardsModel_ = new WatchedListModel<PendingGoodsCard>(nullptr, [](const PendingGoodsCard& c) { return c.product.id(); },
                                                    [](const PendingGoodsCard&, int) { return QVariant(); }, this);
    cardsList_->setModel(cardsModel_);
    // The look is shared by address: what render writes to cardLook_ is what the next paint uses.
    cardsDelegate_ = new PendingGoodsDelegate(cardsModel_, &cardLook_, cardsList_);
    cardsList_->setItemDelegate(cardsDelegate_);
    // The list's clicked signal tells only the card, not the spot in it. The mouse release on the
    // viewport carries the position that tells the header from a line.
    cardsList_->viewport()->installEventFilter(this);
    QPointer<ProviderContainer> c = container_;
    // Shared, so that copies of the function below use one cache. It lasts as long as they do, and
    // saves fetching the picture again on each paint.
    auto photos = std::make_shared<QHash<QString, QImage>>();
    cardLook_.photo = [c, photos](const QString& ref) -> std::optional<QImage> {
      if (const auto it = photos->constFind(ref); it != photos->constEnd()) return *it;
      if (!c) return std::nullopt;
      const std::optional<QImage> image = peekStoredImage(*c, ref);
      // Only a found picture is remembered. A photo that isn't at hand yet is asked for again at
      // the next paint and shows once it has come.
      if (image) photos->insert(ref, *image);
      return image;
    };
    // The plain list isn't used for this kind, but its model still is: the product rows in it
    // decide which cards there are.
    list_->hide();
    cl->addWidget(cardsList_, 1);
  }
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(centredBody(this, column), 1);
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  // The shop's row: a currency changed elsewhere shows on the amounts at once.
  container.listen(activeBusinessProvider, this, [this](auto&) { scheduleRender(); });
  // The status chips name the shop's own stock-in statuses: one renamed elsewhere shows.
  if (kind_ == ProductAlertKind::pending)
    if (const auto biz = container.read(activeBusinessIdProvider).value()) {
      statusesWatch_ = container.read(userPrefsProvider).watch(stockInStatusesKey(*biz));
      statusesWatch_->listen(this, [this](const std::optional<QString>& text) {
        cardLook_.statuses = parseStockInStatuses(text);
        scheduleRender();
      });
    }
  // The rows and what their cards show follow the member's rights while the list is open.
  container.listen(accessKeyProvider, this, [this](QString&) {
    rebuildWatch();
    scheduleRender();
  });
  rebuildWatch();
  scheduleRender();
}

QString ProductAlertListPage::secondLine(int row) const { return delegate_->secondLine(model_->rowAt(row)); }

// Also safe to call directly: the pending wait is cancelled, so the same search doesn't run a
// second time. Spaces at the ends don't count, so going from "rice" to "rice " starts no query.
void ProductAlertListPage::applySearch() {
  searchWait_.cancel();
  const QString q = search_->text().trimmed();
  if (q == applied_) return;
  applied_ = q;
  rebuildWatch();
  scheduleRender();
}

// Starts the product query for the current search. The rows on show aren't cleared first, so the
// former list stays until the new answer replaces it.
void ProductAlertListPage::rebuildWatch() {
  if (!container_) return;
  const auto biz = container_->read(activeBusinessIdProvider).value();
  const bool hidden = kind_ == ProductAlertKind::noCost && !stockPerm(*container_, "view_cost");
  if (!biz || hidden || !productAreaAllowed(*container_)) {
    watch_.reset();
    model_->setRows({});
    // Nothing is being waited for here, so the page must not look as if rows were still to come.
    answered_ = true;
    return;
  }
  // The listener is tied to this object and not to the page, so it ends with its query. Tied to
  // the page, a listener from each earlier search could stay on.
  if (scope_) scope_->deleteLater();
  scope_ = new QObject(this);
  const QString b = *biz, q = applied_;
  const ProductAlertKind k = kind_;
  watch_ = container_->read(dbProvider).watchInBackground<QList<db::Product>>(
      [b, k, q](sqlite::Connection& c) { return ProductAlertQueries::productAlertRowsOn(c, b, k, q); });
  watch_->listen(scope_, [this](const QList<db::Product>& rows) {
    model_->setRows(rows);
    answered_ = true;
    // New rows may mean other products, and the cards need the lines of exactly these.
    if (pendingKind()) rebuildPendingWatches();
    scheduleRender();
  });
  // The suppliers don't depend on the search, so one watch serves all later calls.
  if (pendingKind() && !suppliersWatch_) {
    suppliersWatch_ = container_->read(dbProvider).watchInBackground<PendingSuppliers>(
        [b](sqlite::Connection& c) { return Phase5Queries::pendingSuppliersOn(c, b); });
    // No render follows, because the names are read only when the filter page is opened.
    suppliersWatch_->listen(this, [this](const PendingSuppliers& sup) { suppliers_ = sup; });
  }
}

// Compares the ids in their order. If [A, B] comes again because B was renamed, the running watch
// stays and only the cards are rebuilt with the new name. [B, A] or [A] starts a new read.
void ProductAlertListPage::rebuildPendingWatches() {
  QStringList ids;
  for (const db::Product& p : model_->rows()) ids << p.id();
  if (ids == linesKey_ && linesWatch_) {
    rebuildCards();
    return;
  }
  linesKey_ = ids;
  // Until the new lines come, rebuildCards leaves the present cards alone, so that no card shows
  // with lines missing.
  linesAnswered_ = false;
  if (linesScope_) linesScope_->deleteLater();
  linesScope_ = new QObject(this);
  // Every shown product's pending lines in one read off the UI thread (at most 50 each).
  linesWatch_ = container_->read(dbProvider).watchInBackground<QHash<QString, QList<PendingIntakeRow>>>(
      [ids](sqlite::Connection& c) {
        QHash<QString, QList<PendingIntakeRow>> out;
        for (const QString& id : ids) out.insert(id, Phase5Queries::pendingIntakeForProductOn(c, id));
        return out;
      });
  linesWatch_->listen(linesScope_, [this](const QHash<QString, QList<PendingIntakeRow>>& lines) {
    pendingLines_ = lines;
    linesAnswered_ = true;
    rebuildCards();
  });
}

// Joins the products, their lines and the filter. With no products there are no lines to wait for,
// so the cards are cleared at once.
void ProductAlertListPage::rebuildCards() {
  if (!cardsModel_) return;
  // The cards shown stay until every product's lines have come.
  if (!linesAnswered_ && !model_->rows().isEmpty()) return;
  cardsModel_->setRows(pendingCards(model_->rows(), pendingLines_, pendingFilter_));
  scheduleRender();
}

// Needs no database read: the filter works on the lines already held.
void ProductAlertListPage::setPendingFilter(const PendingFilter& f) {
  if (f == pendingFilter_) return;
  pendingFilter_ = f;
  rebuildCards();
  // Needed even though rebuildCards asks for a render too: while lines are still awaited it
  // returns early, and the count on the filter button must change all the same.
  scheduleRender();
}

void ProductAlertListPage::openPendingFilter() {
  if (!container_ || !pendingKind()) return;
  // Supplier names only for a viewer who may see them, and once they have come.
  const bool names = stockPerm(*container_, "view_supplier_name");
  const bool hasBazaar = names && suppliers_.hasBazaar;
  const QStringList list = names ? suppliers_.names : QStringList();
  // The filter page answers later, when this page may already be closed; the guarded pointer then
  // makes the answer do nothing.
  QPointer<ProductAlertListPage> self = this;
  spawn(showPendingFilterPage(this, pendingFilter_, hasBazaar, [self](const PendingFilter& f) {
          if (self) self->setPendingFilter(f);
        }, list), this, QStringLiteral("pending filter"));
}

// The entry counts within the card's filtered lines, the ones on show, and not within all pending
// lines of the product. Indexes past the end are ignored.
void ProductAlertListPage::openCard(int card, int entry) {
  if (!cardsModel_ || card < 0 || card >= cardsModel_->rowCount()) return;
  const PendingGoodsCard& c = cardsModel_->rowAt(card);
  if (entry < 0) {
    AppRouter::instance().pushLocation(QStringLiteral("/product/") + c.product.id());
    return;
  }
  if (entry >= c.lines.size() || !container_) return;
  const auto edit = container_->read(stockMoveHooksProvider).editPurchase;
  // The hook may be unset; a tap on a line then does nothing.
  if (edit) edit(c.lines[entry].purchaseId, c.product.id());
}

// Acts on the release but doesn't consume it, so the list view still gets the event and can end
// its own press handling.
bool ProductAlertListPage::eventFilter(QObject* o, QEvent* e) {
  if (cardsList_ && o == cardsList_->viewport() && e->type() == QEvent::MouseButtonRelease) {
    auto* me = static_cast<QMouseEvent*>(e);
    const QModelIndex index = cardsList_->indexAt(me->position().toPoint());
    if (me->button() == Qt::LeftButton && index.isValid()) {
      const int lines = int(cardsModel_->rowAt(index.row()).lines.size());
      // The card's rectangle and the click are both in viewport coordinates, so scrolling needs no
      // correction. A spot that belongs to no part of the card gives no hit and opens nothing.
      if (const auto hit = PendingGoodsDelegate::hitAt(cardsList_->visualRect(index), lines, me->position().toPoint()))
        openCard(index.row(), *hit);
    }
  }
  return Screen::eventFilter(o, e);
}

void ProductAlertListPage::openRow(int row) {
  if (row < 0 || row >= model_->rowCount()) return;
  AppRouter::instance().pushLocation(QStringLiteral("/product/") + model_->rowAt(row).id());
}

void ProductAlertListPage::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  paintCanvas(this);
  bar_->retheme();
  bar_->setTitle(alertTitle(s, kind_));
  setMutedLabel(why_, 13.5);
  setMutedLabel(limit_, 12.5);
  setMutedLabel(message_, 15);
  const bool ok = container_->read(activeBusinessIdProvider).value() && productAreaAllowed(*container_);
  why_->setVisible(ok);
  search_->setVisible(ok);
  if (!ok) {
    limit_->hide();
    list_->hide();
    message_->show();
    message_->setText(s[Txt::noAccessToThis]);
    showAlertSign(sign_, message_, QStringLiteral("outlined/lock"), sky().muted);
    return;
  }
  const auto biz = container_->read(activeBusinessIdProvider).value();
  // Read before the lists repaint, since the row delegate and the card look take the currency from
  // here.
  currency_ = walletCurrencyOf(container_->read(dbProvider), biz);
  why_->setText(alertWhy(s, kind_));
  search_->setPlaceholderText(alertText(s, "alertsSearch", "Search item"));
  const int n = model_->rowCount();
  // Hidden at 299 rows, shown from 300. It also shows when there are exactly 300, because the
  // count alone can't tell whether more exist.
  limit_->setVisible(n >= kAlertRowLimit);
  limit_->setText(fill(alertText(s, "alertsShowingFirst", "Showing first {n} \u2014 search to find one"),
                       {{QStringLiteral("{n}"), QString::number(n)}}));
  const bool empty = n == 0;
  if (pendingKind()) {
    cardLook_.currency = currency_;
    cardLook_.showSupplier = stockPerm(*container_, "view_supplier_name");
    cardLook_.showCost = stockPerm(*container_, "view_cost");
    filterBtn_->setCount(pendingFilter_.activeCount());
    // A narrowing filter that leaves no card reads as no match.
    const bool noCard = !empty && cardsModel_->rowCount() == 0 && linesAnswered_ && !pendingFilter_.isDefault();
    list_->hide();
    cardsList_->setVisible(!empty && !noCard);
    message_->setVisible((empty && answered_) || noCard);
    if (noCard) message_->setText(alertText(s, "noProductMatch", "Nothing found"));
    else if (empty)
      message_->setText(applied_.isEmpty() ? alertText(s, "alertsFixedAll", "All done here") : alertText(s, "noProductMatch", "Nothing found"));
    // Must follow setVisible on the message, as the sign shows only together with it. A search or
    // a filter that leaves nothing gets the no-match sign, an empty list without either the tick.
    signEmpty(noCard || !applied_.isEmpty());
    // A card's height depends on how many lines it has, so the sizes are asked for again before
    // the repaint.
    cardsList_->doItemsLayout();
    cardsList_->viewport()->update();
    return;
  }
  list_->setVisible(!empty);
  message_->setVisible(empty && answered_);
  if (empty)
    message_->setText(applied_.isEmpty() ? alertText(s, "alertsFixedAll", "All done here") : alertText(s, "noProductMatch", "Nothing found"));
  signEmpty(!applied_.isEmpty());
  // The theme, the language and the currency change without a signal from the model, so the
  // repaint has to be asked for.
  list_->viewport()->update();
}

// "Nothing found" under the no-match sign in the zero colour; "All done here" under the
// tick in the positive colour.
void ProductAlertListPage::signEmpty(bool noMatch) {
  // Called even while the message is hidden; showAlertSign then hides the sign too.
  showAlertSign(sign_, message_, noMatch ? QStringLiteral("round/search_off") : QStringLiteral("outlined/check_circle"),
                noMatch ? money().zero : money().positive);
}

// The lines fit only if they are drawn with the same font and width they were measured with.
QStringList alertReasonLines(const QString& text, const QFont& font, qreal width) {
  // The second line holds the rest, cut to fit.
  return wrapTextIntoLines(text, font, width, 2);
}

// The function registered here captures nothing: container and parent come with each call, and the
// parent owns the screen that is built.
void registerProductsAlertsScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("ProductsAlertsScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new ProductsAlertsScreen(c, parent);
                 });
}

}  // namespace qirvane
