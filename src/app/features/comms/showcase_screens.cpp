/*
 * Shows a business's showcase as a grid of product cards under a strip of running offers, and
 * lists reported products for those who may answer them. The showcase copies products, offers and
 * currency from database watches into members; each change marks the built grid as stale and
 * schedules a render, which rebuilds it. The preview screen wraps that showcase behind the
 * manage_showcase right. The reports screen paints its rows through a delegate, finds menu clicks
 * by position and stores an answer together with its effect on the product.
 */
#include "features/comms/showcase_screens.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include "features/comms/comms_reads.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/phase5_queries.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/kit/stored_image.h"
#include "features/common/money/money_screen_kit.h"
#include "core/nav/app_router.h"

namespace qirvane {

namespace {
const QColor kShowcaseBlue(0x03, 0x69, 0xA1);
constexpr int kReportRow = 76;
// Width of the menu zone at a row's right end. The delegate places the icon by it and the click
// handler tests against it, so both have to use this one value.
constexpr int kReportMenu = 48;

// Reads the theme at each call, so painted parts pick up a new brightness with their next repaint.
QColor showcaseAccent() { return sky().brightness == Brightness::dark ? sky().primary : kShowcaseBlue; }
}  // namespace

// ---- The product card ------------------------------------------------------------------

ShowcaseProductCard::ShowcaseProductCard(ProviderContainer& container, db::Product product, QString currency, QWidget* parent)
    : QWidget(parent), product_(std::move(product)), keys_(showcaseImageKeys(product_)), currency_(std::move(currency)) {
  setObjectName(QStringLiteral("showcaseCard-") + product_.id());
  if (!keys_.isEmpty()) {
    picture_ = new R2Image(container, keys_.first(), ImageFit::cover, false, this);
    // Lets clicks fall through the photo to the card, whose mouseReleaseEvent opens the gallery.
    picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setCursor(Qt::PointingHandCursor);
  } else {
    picture_ = new QWidget(this);
    picture_->hide();
  }
}

// Starts at index 0, the photo shown on the card. Returns false, opening nothing, for a product
// without photos.
bool ShowcaseProductCard::openGallery() {
  if (keys_.isEmpty()) return false;
  // Under the photos: the name, " · " and how many photos, then "Close".
  GalleryCallbacks look;
  look.caption = product_.name() + QStringLiteral(" \u00B7 ") + QString::number(keys_.size()) + QStringLiteral(" photo(s)");
  look.closeLabel = QStringLiteral("Close");
  spawn(showImageGallery(this, keys_, 0, std::move(look)), this, QStringLiteral("showcase photos"));
  return true;
}

// Draws the frame, the placeholder for a product without photos, and the two text lines; a photo
// is a child widget and paints itself on top.
void ShowcaseProductCard::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath card;
  // The half pixel inset puts the centre of the 1 px pen on pixel centres, so the border stays
  // sharp and is not cut off at the edge.
  card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
  p.fillPath(card, t.card);
  p.setPen(QPen(t.line, 1));
  p.drawPath(card);
  // The text strip at the foot: the name takes 22 px from 4, the price 20 px from 26, which leaves
  // 6 px below. The click test and resizeEvent rest on the same 52.
  const int textH = 52;
  const QRect pic(1, 1, width() - 2, height() - textH - 1);
  if (keys_.isEmpty()) {
    QPainterPath top;
    top.addRoundedRect(pic, 13, 13);
    p.fillPath(top, t.fill);
    p.drawPixmap(QRect(pic.center() - QPoint(20, 20), QSize(40, 40)),
                 IconRegistry::pixmap(QStringLiteral("outlined/inventory_2"), 40, t.muted, devicePixelRatioF()));
  }
  p.setFont(walletFont(13, 600));
  p.setPen(t.ink);
  const QRect name(10, height() - textH + 4, width() - 20, 22);
  p.drawText(name, Qt::AlignLeft | Qt::AlignVCenter, p.fontMetrics().elidedText(product_.name(), Qt::ElideRight, name.width()));
  p.setFont(walletFont(13, 700));
  p.setPen(showcaseAccent());
  p.drawText(QRect(10, height() - textH + 26, width() - 20, 20), Qt::AlignLeft | Qt::AlignVCenter,
             formatPaisa(product_.pricePaisa(), currency_));
}

// Has to match pic in paintEvent: 1 px of border on each side, and 53 px off the height for the 52
// px text strip plus the top border.
void ShowcaseProductCard::resizeEvent(QResizeEvent*) { picture_->setGeometry(1, 1, width() - 2, height() - 53); }

void ShowcaseProductCard::mouseReleaseEvent(QMouseEvent* e) {
  // A click on the name or price does nothing; just the part above the text strip opens the
  // photos.
  if (e->position().y() < height() - 52) openGallery();
}

// The photo count over a card's picture.
class ShowcaseCountBadge : public QWidget {
 public:
  ShowcaseCountBadge(int n, QWidget* parent) : QWidget(parent), n_(n) {
    setObjectName(QStringLiteral("showcaseCount"));
    // Without this the badge would swallow clicks on its corner of the photo.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(44, 22);
  }
  int count() const { return n_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A radius of half the 22 px height rounds both ends fully.
    path.addRoundedRect(QRectF(rect()), 11, 11);
    p.fillPath(path, QColor(0, 0, 0, 160));
    p.drawPixmap(QRect(5, 3, 16, 16), IconRegistry::pixmap(QStringLiteral("outlined/photo_library"), 16, Qt::white, devicePixelRatioF()));
    p.setPen(Qt::white);
    p.setFont(walletFont(11.5, 700));
    p.drawText(QRect(22, 0, 20, 22), Qt::AlignCenter, QString::number(n_));
  }

 private:
  int n_;
};

// ---- The showcase page -----------------------------------------------------------------

std::pair<int, int> showcaseGridOf(int room) {
  // The fewest columns whose cells are at most 200 wide: adding 211 before dividing by 212 rounds
  // up. A room of 200 gives 423 / 212 = 1 column, a room of 201 gives 424 / 212 = 2. The lower
  // bound of 1 keeps the next line from dividing by zero.
  const int cols = std::max(1, (room + 12 + 211) / (200 + 12));
  // The gaps are taken off before the width is shared: room 800 has 4 columns and (800 - 36) / 4 =
  // 191. Integer division can leave a few pixels over, as with room 500, where 3 cells of 158 and
  // two gaps fill 498.
  return {cols, (room - (cols - 1) * 12) / cols};
}

ShowcaseScreen::ShowcaseScreen(ProviderContainer& container, QString businessId, QWidget* parent)
    : Screen(parent), container_(&container), biz_(std::move(businessId)) {
  setObjectName(QStringLiteral("ShowcaseScreen"));
  page_ = buildCommsPage(this, QStringLiteral("showcase"));
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("showcaseScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  page_.layout->addWidget(scroll_, 1);
  empty_ = new QLabel(this);
  empty_->setObjectName(QStringLiteral("showcaseEmpty"));
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setFont(walletFont(15, 600));
  page_.layout->addWidget(empty_, 1);
  AppDb& db = container.read(dbProvider);
  currency_ = db.businessCurrency(biz_);
  // The same fallback as in the listener below. If the two differed, a business without a currency
  // would trigger a needless rebuild on the watch's first result.
  if (currency_.isEmpty()) currency_ = QStringLiteral("PKR");
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  // Prices follow the business's currency: a row that arrives later or a new currency.
  businessWatch_ = Phase1Queries(db).watchBusiness(biz_);
  businessWatch_->listen(this, [this](const std::optional<db::Business>& row) {
    const QString currency = row && !row->currency().isEmpty() ? row->currency() : QStringLiteral("PKR");
    // The watch reports any change of the business row, but just the currency shows on the cards,
    // so the others stop here.
    if (currency == currency_) return;
    currency_ = currency;
    // A width is never -1, so render's comparison with width() is sure to fail and the grid is
    // rebuilt. Without this mark, new data at an unchanged width would not show.
    builtWidth_ = -1;
    scheduleRender();
  });
  productWatch_ = Phase5Queries(db).watchShowcaseProducts(biz_);
  productWatch_->listen(this, [this](const QList<db::Product>& rows) {
    products_ = rows;
    productsLoaded_ = true;
    // The running offers are asked anew with each product list (a fresh "now").
    if (!container_) return;
    // Replaces the watch of the previous product list. offers_ keeps the old offers until the new
    // watch answers, so the strip does not vanish in between.
    offerWatch_ = Phase5Queries(container_->read(dbProvider)).watchActiveOffers(biz_);
    offerWatch_->listen(this, [this](const QList<db::Offer>& offers) {
      offers_ = offers;
      builtWidth_ = -1;
      scheduleRender();
    });
    builtWidth_ = -1;
    scheduleRender();
  });
  scheduleRender();
}

// Finds the cards in the body built last, so the pointers hold just until the next rebuild. Before
// the first one there is no body and the list is empty.
QList<ShowcaseProductCard*> ShowcaseScreen::cards() const {
  QWidget* w = scroll_->widget();
  return w ? w->findChildren<ShowcaseProductCard*>() : QList<ShowcaseProductCard*>{};
}

void ShowcaseScreen::resizeEvent(QResizeEvent* e) {
  Screen::resizeEvent(e);
  // render compares widths, so a change of height alone does not rebuild the grid.
  scheduleRender();
}

// Builds the offer strip and the product grid from the members into a new body, then swaps it in,
// which deletes the old body with its cards and strip.
void ShowcaseScreen::rebuild() {
  const SkyTokens& t = sky();
  builtWidth_ = width();
  auto* body = new QWidget;
  auto* bl = new QVBoxLayout(body);
  bl->setContentsMargins(16, 8, 16, 24);
  bl->setSpacing(14);
  // The old strip goes away with the old body. Clearing the pointer first keeps it from dangling
  // when there are no offers now.
  strip_ = nullptr;
  if (!offers_.isEmpty()) {
    auto* area = new QScrollArea(body);
    area->setObjectName(QStringLiteral("showcaseOffers"));
    area->setFrameShape(QFrame::NoFrame);
    // The 84 px of the cards plus 14 px beneath them, where the horizontal scroll bar can stand
    // without covering a card.
    area->setFixedHeight(84 + 14);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* row = new QWidget;
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(8);
    for (const auto& o : offers_) {
      auto* card = new QFrame(row);
      card->setObjectName(QStringLiteral("showcaseOffer-") + o.id());
      card->setFixedSize(220, 84);
      card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                              .arg(card->objectName(), t.card.name(), t.line.name()));
      auto* cl = new QHBoxLayout(card);
      cl->setContentsMargins(12, 8, 12, 8);
      auto* icon = new QLabel(card);
      icon->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/local_offer"), 24, showcaseAccent(), devicePixelRatioF()));
      cl->addWidget(icon);
      auto* text = new QVBoxLayout;
      auto* title = new QLabel(card);
      title->setFont(walletFont(14, 700));
      // The font is set first because the cut is measured with it. Of the card's 220 px the
      // margins and the icon take 24 each, leaving 172, so 160 fits with room for the gap beside
      // the icon.
      title->setText(title->fontMetrics().elidedText(o.title(), Qt::ElideRight, 160));
      text->addWidget(title);
      // No discount and an empty one are treated alike: the card then has just its title line.
      const QString discount = o.discount().value_or(QString());
      if (!discount.isEmpty()) {
        auto* d = new QLabel(card);
        d->setFont(walletFont(12.5));
        d->setText(d->fontMetrics().elidedText(discount, Qt::ElideRight, 160));
        commsMuted(d);
        text->addWidget(d);
      }
      cl->addLayout(text, 1);
      rl->addWidget(card);
    }
    rl->addStretch(1);
    // Done once the row is filled: the area is not resizable, so the row takes its size from its
    // layout at this moment. Three offers need 3 x 220 + 2 x 8 = 676 px, and a narrower window
    // scrolls them.
    area->setWidget(row);
    strip_ = area;
    bl->addWidget(area);
  }
  // Cells at most 200 wide, 12 apart, sharing the row's width; height 1/0.72 of the width.
  const int room = std::max(120, width() - 32);
  const auto [cols, cell] = showcaseGridOf(room);
  auto* grid = new QGridLayout;
  grid->setSpacing(12);
  for (int i = 0; i < products_.size(); ++i) {
    auto* card = new ShowcaseProductCard(*container_, products_[i], currency_, body);
    // A cell 191 wide becomes int(265.3) = 265 high, of which the picture gets 212 after the 53 px
    // for text and border.
    card->setFixedSize(cell, int(cell / 0.72));
    if (card->showsCount()) {
      auto* badge = new ShowcaseCountBadge(int(card->imageKeys().size()), card);
      // In a cell 191 wide the badge lands at x = 191 - 44 - 8 = 139. The card's size is fixed, so
      // placing it once is enough; being created after the picture, it lies above it.
      badge->move(cell - badge->width() - 8, 8);
    }
    // Fills row by row: with 4 columns, index 5 goes to row 1, column 1.
    grid->addWidget(card, i / cols, i % cols, Qt::AlignLeft | Qt::AlignTop);
  }
  // An empty column after the last one takes the leftover width. Without it the grid would spread
  // the columns and the gaps would no longer be 12.
  grid->setColumnStretch(cols, 1);
  bl->addLayout(grid);
  bl->addStretch(1);
  scroll_->setWidget(body);
}

void ShowcaseScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  paintCanvas(this);
  page_.bar->retheme();
  page_.bar->setTitle(QStringLiteral("Showcase preview"));
  // The empty text waits for the first product list and for there being no offers either: a
  // business with offers but no products still shows its strip.
  const bool none = productsLoaded_ && products_.isEmpty() && offers_.isEmpty();
  empty_->setText(s[Txt::nothingInShowcase]);
  commsMuted(empty_);
  empty_->setVisible(none);
  scroll_->setVisible(!none);
  // Language changes also lead here, and they leave a grid of the right width standing; the
  // listeners for data force a rebuild through the -1 mark.
  if (!none && builtWidth_ != width()) rebuild();
}

// ---- The preview route -----------------------------------------------------------------

ShowcasePreviewScreen::ShowcasePreviewScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container), biz_(container.read(activeBusinessIdProvider).value()) {
  setObjectName(QStringLiteral("ShowcasePreviewScreen"));
  page_ = buildCommsPage(this, QStringLiteral("showcasePreview"));
  if (biz_ && allowed()) {
    // The showcase brings a title bar of its own, so this page's bar would be a second one above
    // it.
    page_.bar->hide();
    showcase_ = new ShowcaseScreen(container, *biz_, this);
    page_.layout->addWidget(showcase_, 1);
  }
  page_.layout->addStretch(0);
  commsRedrawOn(this, container, {QStringLiteral("manage_showcase")});
  scheduleRender();
}

bool ShowcasePreviewScreen::allowed() const { return commsPerm(container_, QStringLiteral("manage_showcase")); }

void ShowcasePreviewScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  paintCanvas(this);
  page_.bar->retheme();
  const bool ok = allowed();
  // Shown only while the right holds: the showcase leaves when it is taken away.
  if (showcase_) showcase_->setVisible(ok);
  // Exactly one bar is seen: the showcase's own while it is shown, otherwise this page's. When the
  // right is lost the showcase is hidden with its bar, and this one returns with a title.
  page_.bar->setVisible(!showcase_ || !ok);
  page_.bar->setTitle(ok ? QString() : QStringLiteral("Showcase preview"));
  page_.denied->setVisible(!ok);
  page_.denied->setText(s[Txt::noAccessToThis]);
  page_.denied->setFont(walletFont(15, 500));
  commsMuted(page_.denied);
}

// ---- Reported products -----------------------------------------------------------------

class ReportRowDelegate : public QStyledItemDelegate {
 public:
  ReportRowDelegate(ReportedProductsScreen* screen, QObject* parent) : QStyledItemDelegate(parent), screen_(screen) {}
  // All rows have the same height; the text lines in paint end at 49 + 18 = 67 of these 76 px.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {option.rect.width(), kReportRow};
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (!screen_) return;
    const SkyTokens& t = sky();
    const db::ProductReport& r = screen_->model_->rowAt(index.row());
    // An open report gets the red flag and the menu icon. One already answered is greyed and gives
    // its text the width of the menu.
    const bool open = r.status() == u"open";
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect box = option.rect;
    const qreal dpr = p->device()->devicePixelRatioF();
    const QColor danger = t.brightness == Brightness::dark ? QColor(0xFF, 0x83, 0x8B) : QColor(0xDC, 0x26, 0x26);
    p->drawPixmap(QRect(box.left() + 16, box.center().y() - 12, 24, 24),
                  IconRegistry::pixmap(QStringLiteral("outlined/flag"), 24, open ? danger : t.muted, dpr));
    int right = box.right() - 8;
    if (open) {
      // The icon is centred in the menu zone. For a row whose right edge is 759, right is 751, the
      // zone begins at 703 and the icon is drawn from 716.
      p->drawPixmap(QRect(right - kReportMenu / 2 - 11, box.center().y() - 11, 22, 22),
                    IconRegistry::pixmap(QStringLiteral("round/more_vert"), 22, t.muted, dpr));
      right -= kReportMenu;
    }
    const int x = box.left() + 56;
    // Keeps a positive width for cutting the text even when the row is narrower than its icons.
    const int w = std::max(10, right - x);
    p->setFont(walletFont(15, 600));
    p->setPen(t.ink);
    p->drawText(QRect(x, box.top() + 8, w, 22), Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(screen_->titleOf(r), Qt::ElideRight, w));
    p->setFont(walletFont(12.5));
    p->setPen(t.muted);
    p->drawText(QRect(x, box.top() + 30, w, 18), Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(r.reason(), Qt::ElideRight, w));
    p->drawText(QRect(x, box.top() + 49, w, 18), Qt::AlignLeft | Qt::AlignVCenter,
                formatDate(r.createdAt().toLocalTime()) + QStringLiteral(" · ") + r.status());
    // No line under the last row. Adding or removing a row changes which one is last, which is one
    // reason the whole viewport is repainted after such changes.
    if (index.row() < screen_->model_->rowCount() - 1) {
      p->setPen(QPen(t.line, 1));
      p->drawLine(QPointF(x, box.bottom() + 0.5), QPointF(box.right() - 8, box.bottom() + 0.5));
    }
    p->restore();
  }

 private:
  QPointer<ReportedProductsScreen> screen_;
};

namespace {
// Remembers where the mouse was last pressed or released, since the view's clicked signal tells
// the row but not the point. It writes through a pointer it does not own, so the target has to
// outlive it.
class ReportPressWatch : public QObject {
 public:
  ReportPressWatch(QPoint* at, QObject* parent) : QObject(parent), at_(at) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::MouseButtonPress)
      *at_ = static_cast<QMouseEvent*>(e)->position().toPoint();
    // False passes the event on to the view. The filter runs before the view handles the release,
    // so the point is up to date when clicked is emitted.
    return false;
  }

 private:
  QPoint* at_;
};
}  // namespace

ReportedProductsScreen::ReportedProductsScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container), biz_(container.read(activeBusinessIdProvider).value()) {
  setObjectName(QStringLiteral("ReportedProductsScreen"));
  page_ = buildCommsPage(this, QStringLiteral("reports"));
  auto* host = new QWidget(this);
  auto* grid = new QGridLayout(host);
  grid->setContentsMargins(0, 0, 0, 0);
  body_ = new QWidget;
  body_->setMaximumWidth(760);
  auto* bl = new QVBoxLayout(body_);
  bl->setContentsMargins(8, 0, 8, 0);
  list_ = newPaintedList(body_, true, true);
  list_->setObjectName(QStringLiteral("reportsList"));
  // Null without a business or the right. The model is then made without a watch, listRead_ stays
  // false and the empty text does not appear.
  auto reports = biz_ && allowed() ? watchReportsOffThread(container.read(dbProvider), *biz_) : nullptr;
  model_ = new WatchedListModel<db::ProductReport>(
      reports,
      [](const db::ProductReport& r) { return r.id(); },
      [](const db::ProductReport& r, int role) { return role == Qt::AccessibleTextRole ? QVariant(r.reason()) : QVariant(); },
      this);
  list_->setModel(model_);
  if (reports) reports->listen(this, [this](const QList<db::ProductReport>&) {
    listRead_ = true;
    scheduleRender();
  });
  list_->setItemDelegate(new ReportRowDelegate(this, list_));
  // Mouse events of a list view arrive at its viewport, not at the view. The points are therefore
  // in viewport coordinates, the same ones visualRect uses.
  list_->viewport()->installEventFilter(new ReportPressWatch(&pressAt_, list_));
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
    if (!i.isValid()) return;
    const db::ProductReport& r = model_->rowAt(i.row());
    // Repeats the paint geometry: for a right edge of 759 the click has to lie beyond 759 - 8 - 48
    // = 703. Clicks elsewhere, or on an answered report, do nothing.
    if (r.status() == u"open" && pressAt_.x() > list_->visualRect(i).right() - 8 - kReportMenu) openMenu(r.id());
  });
  // Rows that come or go can bring products whose names are not known yet, so these signals load
  // names first; changed data needs just a render.
  for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    connect(model_, signal, this, [this] {
      loadProducts();
      scheduleRender();
    });
  connect(model_, &QAbstractItemModel::dataChanged, this, [this] { scheduleRender(); });
  bl->addWidget(list_, 1);
  grid->addWidget(centredBody(host, body_), 0, 0);
  empty_ = new QLabel(host);
  empty_->setObjectName(QStringLiteral("reportsEmpty"));
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setFont(walletFont(15, 600));
  grid->addWidget(empty_, 0, 0);
  page_.layout->addWidget(host, 1);
  commsRedrawOn(this, container, {QStringLiteral("manage_showcase")});
  loadProducts();
  // Reports filed on other devices come with a sync run after the first frame.
  if (biz_ && allowed()) {
    QPointer<ReportedProductsScreen> self(this);
    QTimer::singleShot(0, this, [self] {
      if (self && self->container_) requestSync(*self->container_, self);
    });
  }
  scheduleRender();
}

bool ReportedProductsScreen::allowed() const { return commsPerm(container_, QStringLiteral("manage_showcase")); }

// Looks each product up once and keeps the answer, a missing product included, so painting never
// has to query the database. An id already held is not read again.
void ReportedProductsScreen::loadProducts() {
  if (!container_) return;
  Phase5Queries q(container_->read(dbProvider));
  for (const auto& r : model_->rows())
    if (!products_.contains(r.productId())) products_.insert(r.productId(), q.getProduct(r.productId()));
  list_->viewport()->update();
}

// The dash covers both a product not looked up yet and one that was not found.
QString ReportedProductsScreen::titleOf(const db::ProductReport& report) const {
  const auto it = products_.constFind(report.productId());
  return it != products_.constEnd() && it->has_value() ? (*it)->name() : QStringLiteral("—");
}

// Offers the three answers to a report. Each entry carries the report's id and its own copy of the
// status, and act tests both right and report again when it is chosen.
void ReportedProductsScreen::openMenu(const QString& reportId) {
  const Strings& s = currentStrings();
  QPointer<ReportedProductsScreen> self(this);
  QList<SheetAction> rows;
  for (const auto& [status, icon] : {std::pair{QStringLiteral("reviewed"), QStringLiteral("round/check")},
                                     std::pair{QStringLiteral("removed"), QStringLiteral("outlined/visibility_off")},
                                     std::pair{QStringLiteral("dismissed"), QStringLiteral("round/close")}}) {
    const QString st = status;
    rows << SheetAction{icon, reportActionText(s, st), std::nullopt, [self, reportId, st] {
      if (self) self->act(reportId, st);
    }, {}, false, QStringLiteral("reportAction_") + st};
  }
  spawn(showActionSheet(this, rows), this, QStringLiteral("report menu"));
}

void ReportedProductsScreen::act(const QString& reportId, const QString& status) {
  if (!allowed()) return;
  // The sheet can stand open while a sync answers or removes the report. Requiring a row that is
  // still open makes a late choice do nothing.
  for (const auto& r : model_->rows())
    if (r.id() == reportId && r.status() == u"open") spawn(actTask(this, r, status), this, QStringLiteral("report action"));
}

// Contains no co_await, so it does not suspend between the checks at the top and the end, and the
// container reference taken below stays valid throughout.
QCoro::Task<> ReportedProductsScreen::actTask(QPointer<ReportedProductsScreen> self, db::ProductReport report, QString status) {
  if (!self || !self->container_) co_return;
  if (!currentUserId()) co_return;
  ProviderContainer& c = *self->container_;
  // The report's answer and the product leaving the showcase are stored together or not at all.
  const bool stored = runUserWrite(self, [&] {
    c.read(dbProvider).asOneAction([&] {
      c.read(productReportRepoProvider).setStatus(report.id(), status);
      // Read inside the action, so the visibility tested next is the stored one and not the
      // screen's cached copy.
      const auto product = Phase5Queries(c.read(dbProvider)).getProduct(report.productId());
      // Just "removed" touches the product, and just while it is visible and not deleted; a second
      // report about a hidden product stores its status and nothing more. "reviewed" and
      // "dismissed" leave the product as it is.
      if (status == u"removed" && product && product->isVisibleInShowcase() && !product->deletedAt())
        c.read(productRepoProvider).setShowcaseVisible(product->id(), false);
    });
  }, QStringLiteral("report action"));
  // After a failed write there is neither a sync nor the message that confirms the answer.
  if (!stored) co_return;
  requestSync(c, self);
  showSnack(self, reportActionText(currentStrings(), status));
  co_return;
}

void ReportedProductsScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  paintCanvas(this);
  page_.bar->retheme();
  page_.bar->setTitle(s[Txt::reportedProducts]);
  const bool ok = allowed();
  page_.denied->setVisible(!ok);
  page_.denied->setText(s[Txt::noAccessToThis]);
  page_.denied->setFont(walletFont(15, 500));
  commsMuted(page_.denied);
  // Needs the first read to be back: until then the empty list is shown instead of a "no data"
  // that could be untrue.
  const bool none = ok && biz_ && listRead_ && model_->rowCount() == 0;
  empty_->setText(s[Txt::noData]);
  commsMuted(empty_);
  empty_->setVisible(none);
  body_->setVisible(ok && biz_ && !none);
  // Rows are painted from the theme and from products_, and a change in either gives no model
  // signal, so the repaint is asked for here.
  list_->viewport()->update();
}

// Makes the preview and the reports reachable by name. ShowcaseScreen is not registered here, as
// it needs a business id; the preview creates it.
void registerShowcaseScreens(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("ShowcasePreviewScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new ShowcasePreviewScreen(c, parent);
                 });
  registerScreen(container, QStringLiteral("ReportedProductsScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new ReportedProductsScreen(c, parent);
                 });
}

}  // namespace qirvane
