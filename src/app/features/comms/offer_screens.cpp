/*
 * Draws the list of a business's offers and the form that creates or edits one, and registers both
 * screens by name. The list follows a database watch through a model whose rows a delegate paints;
 * a tap on a row either asks about telling customers or opens the form, depending on where it
 * landed. Both screens keep their state in members and ask for a redraw, and render() then turns
 * that state into texts, visibility and button looks. Work that waits for a dialog or a picker
 * runs in coroutines holding a QPointer to the screen, which they test again after each wait.
 * Writes go through the offer repository and are followed by a sync request.
 */
#include "features/comms/offer_screens.h"

#include <QCheckBox>
#include <QDateTime>

#include <algorithm>
#include <QEvent>
#include <QFrame>
#include <QHelpEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>

#include "features/comms/comms_reads.h"
#include "core/db/queries/phase5_queries.h"
#include "core/db/queries/social_queries.h"
#include "core/format/date_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/date_pick.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/product_page_aids.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/stock/stock_in_picker.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

namespace {

// The height must hold both text lines that paint() places: the subtitle starts 35 px down and is
// 20 px tall, so it ends at 55 of 68.
constexpr int kOfferRow = 68;
// Width of the strip at the row's right that stands for the campaign mark. The painting, the
// tooltip and the click test in OffersScreen each compute the strip from this value plus an 8 px
// margin, so a change to that sum must be made in all three.
constexpr int kOfferButton = 48;
const QColor kOfferBlue(0x03, 0x69, 0xA1);

}  // namespace

// Returns the tooltip only over the campaign strip, and an empty string elsewhere or for a user
// who may not manage offers. For a row at x 0 that is 400 wide, right() is 399, so the strip
// begins after 399 - 8 - 48 = 343: x 344 gives the tip, x 343 does not.
QString offerRowTip(const QRect& row, const QPoint& pos, bool manage) {
  if (!manage || !row.contains(pos) || pos.x() <= row.right() - 8 - kOfferButton) return {};
  return currentStrings()[Txt::notifyCustomers];
}

namespace {

// Paints a row straight from the model's db::Offer rather than from item data roles, so the model
// has to outlive the delegate. The manage callback is asked at every paint and tooltip, so a
// changed right shows as soon as the viewport is repainted.
class OfferRowDelegate : public QStyledItemDelegate {
 public:
  OfferRowDelegate(const WatchedListModel<db::Offer>* model, std::function<bool()> manage, QObject* parent)
      : QStyledItemDelegate(parent), model_(model), manage_(std::move(manage)) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {option.rect.width(), kOfferRow};
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const SkyTokens& t = sky();
    const Strings& s = currentStrings();
    const db::Offer& o = model_->rowAt(index.row());
    const bool manage = manage_();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    // Only a manager's rows light up under the pointer, because a click on a row does nothing for
    // others.
    if (manage && (option.state & QStyle::State_MouseOver)) p->fillRect(r, t.selected);
    const qreal dpr = p->device()->devicePixelRatioF();
    // An active offer's tag is the accent blue in both themes.
    p->drawPixmap(QRect(r.left() + 16, r.center().y() - 12, 24, 24),
                  IconRegistry::pixmap(QStringLiteral("outlined/local_offer"), 24, o.isActive() ? kOfferBlue : t.muted, dpr));
    // The right edge left for text, moved inwards when the mark is drawn. In a 400 px row at x 0
    // it starts at 391; a manager's mark is drawn at 355 and the edge drops to 343, leaving 343 -
    // 56 = 287 px for text instead of 335.
    int right = r.right() - 8;
    if (manage) {
      p->drawPixmap(QRect(right - kOfferButton / 2 - 12, r.center().y() - 12, 24, 24),
                    IconRegistry::pixmap(QStringLiteral("outlined/campaign"), 24, t.primary, dpr));
      right -= kOfferButton;
    }
    const int x = r.left() + 56;
    // In a very narrow list the difference could reach zero or less; the floor of 10 keeps the
    // width for drawing and eliding positive.
    const int w = std::max(10, right - x);
    const QString sub = offerSubtitle(s, o);
    p->setFont(walletFont(15, 600));
    p->setPen(t.ink);
    // Without a subtitle the title takes the whole row height and so stands centred; with one it
    // gets a 22 px line starting 12 px down.
    p->drawText(QRect(x, sub.isEmpty() ? r.top() : r.top() + 12, w, sub.isEmpty() ? r.height() : 22),
                Qt::AlignLeft | Qt::AlignVCenter, p->fontMetrics().elidedText(o.title(), Qt::ElideRight, w));
    if (!sub.isEmpty()) {
      p->setFont(walletFont(12.5));
      p->setPen(t.muted);
      p->drawText(QRect(x, r.top() + 35, w, 20), Qt::AlignLeft | Qt::AlignVCenter,
                  p->fontMetrics().elidedText(sub, Qt::ElideRight, w));
    }
    // The last row has no separator. The line starts at the text column, and the half pixel puts
    // the 1 px pen squarely on the row's last pixel line, which antialiasing would otherwise smear
    // over two.
    if (index.row() < model_->rowCount() - 1) {
      p->setPen(QPen(t.line, 1));
      p->drawLine(QPointF(x, r.bottom() + 0.5), QPointF(r.right() - 8, r.bottom() + 0.5));
    }
    p->restore();
  }
  // The campaign mark reads "Notify customers" under the pointer.
  bool helpEvent(QHelpEvent* e, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    if (!e || e->type() != QEvent::ToolTip || !index.isValid()) return QStyledItemDelegate::helpEvent(e, view, option, index);
    const QString tip = offerRowTip(option.rect, e->pos(), manage_());
    // Hiding the text here removes a tip still standing when the pointer has moved from the mark
    // to the rest of the row. Returning true in both cases keeps the base class out of it.
    if (tip.isEmpty()) QToolTip::hideText();
    else QToolTip::showText(e->globalPos(), tip, view);
    return true;
  }

 private:
  const WatchedListModel<db::Offer>* model_;
  std::function<bool()> manage_;
};

// Remembers where the mouse last went down or up, because QListView::clicked carries only the
// index and not the position. As an event filter it runs before the view handles the release and
// emits clicked, so the point is already up to date in that slot. It writes into a QPoint owned by
// the caller.
class OfferPressWatch : public QObject {
 public:
  OfferPressWatch(QPoint* at, QObject* parent) : QObject(parent), at_(at) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::MouseButtonPress)
      *at_ = static_cast<QMouseEvent*>(e)->position().toPoint();
    // False lets the event go on to the view; true would swallow the press and no click would come
    // of it.
    return false;
  }

 private:
  QPoint* at_;
};

QLabel* offerLabel(QWidget* parent, const QString& name, qreal size = 13, int weight = 600) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setFont(walletFont(size, weight));
  return l;
}

}  // namespace

// ---- The list ------------------------------------------------------------------------

OffersScreen::OffersScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container), biz_(container.read(activeBusinessIdProvider).value()) {
  // The active business was read once in the initialiser list, and the watch, the model and the
  // writes all use that value. Without a business there is no watch, and render() hides the list,
  // the empty text and the add button alike.
  setObjectName(QStringLiteral("OffersScreen"));
  page_ = buildCommsPage(this, QStringLiteral("offers"));
  auto* host = new QWidget(this);
  auto* grid = new QGridLayout(host);
  grid->setContentsMargins(0, 0, 0, 0);
  body_ = new QWidget;
  body_->setMaximumWidth(760);
  auto* bl = new QVBoxLayout(body_);
  bl->setContentsMargins(8, 0, 8, 0);
  list_ = newPaintedList(body_, true, true);
  list_->setObjectName(QStringLiteral("offersList"));
  auto offers = biz_ ? watchOffersOffThread(container.read(dbProvider), *biz_) : nullptr;
  // Rows are told apart by offer id. Since the delegate paints the rows itself, the accessible
  // text is the only role answered here, which gives screen readers the title.
  model_ = new WatchedListModel<db::Offer>(
      offers,
      [](const db::Offer& o) { return o.id(); },
      [](const db::Offer& o, int role) { return role == Qt::AccessibleTextRole ? QVariant(o.title()) : QVariant(); }, this);
  list_->setModel(model_);
  // Marks that the first result has arrived, even an empty one. Without it render() could not tell
  // a list still being read from one with no offers, and would show the empty text too early.
  if (offers) offers->listen(this, [this](const QList<db::Offer>&) {
    listRead_ = true;
    scheduleRender();
  });
  QPointer<OffersScreen> self(this);
  // The callback holds a QPointer, so a paint after the screen is gone gets false instead of
  // reaching a dead object.
  list_->setItemDelegate(new OfferRowDelegate(model_, [self] { return self && self->canManage(); }, list_));
  // The filter sits on the viewport because an item view receives its mouse events there, not on
  // the view itself.
  list_->viewport()->installEventFilter(new OfferPressWatch(&pressAt_, list_));
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
    // The right is tested at the click itself, as it may have changed since the row was painted.
    // The id is copied out of the row, so it stays valid whatever then happens to the model.
    if (!i.isValid() || !canManage()) return;
    const QString id = model_->rowAt(i.row()).id();
    if (pressAt_.x() > list_->visualRect(i).right() - 8 - kOfferButton) notify(id);
    else edit(id);
  });
  // The choice between list and empty text depends on the row count, so rows coming or going call
  // for a redraw.
  for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    connect(model_, signal, this, [this] {
      loaded_ = true;
      scheduleRender();
    });
  bl->addWidget(list_, 1);
  // The list, the empty text and the add button's holder share the one grid cell and so lie over
  // each other: render() shows either the list or the text, while the button floats at the bottom.
  grid->addWidget(centredBody(host, body_), 0, 0);
  empty_ = new QLabel(host);
  empty_->setObjectName(QStringLiteral("offersEmpty"));
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setFont(walletFont(15, 600));
  grid->addWidget(empty_, 0, 0);
  add_ = new QPushButton(host);
  add_->setObjectName(QStringLiteral("offersAdd"));
  connect(add_, &QPushButton::clicked, this, [] { AppRouter::instance().pushLocation(QStringLiteral("/offer/new")); });
  auto* fab = new QWidget(host);
  auto* fl = new QHBoxLayout(fab);
  fl->setContentsMargins(16, 0, 16, 16);
  fl->addStretch(1);
  fl->addWidget(add_);
  grid->addWidget(fab, 0, 0, Qt::AlignBottom);
  page_.layout->addWidget(host, 1);
  commsRedrawOn(this, container, {QStringLiteral("manage_offers")});
  scheduleRender();
}

bool OffersScreen::canManage() const { return commsPerm(container_, QStringLiteral("manage_offers")); }

void OffersScreen::edit(const QString& offerId) {
  if (canManage()) AppRouter::instance().pushLocation(QStringLiteral("/offer/") + offerId + QStringLiteral("/edit"));
}

// Looks the offer up among the rows the list holds now; an id that is no longer there starts
// nothing. The offer is passed by value, so the coroutine keeps its own copy while the model moves
// on.
void OffersScreen::notify(const QString& offerId) {
  if (!canManage()) return;
  for (const auto& o : model_->rows())
    if (o.id() == offerId) spawn(notifyTask(this, o), this, QStringLiteral("notify offer"));
}

QCoro::Task<> OffersScreen::notifyTask(QPointer<OffersScreen> self, db::Offer offer) {
  if (!self) co_return;
  const Strings& s = currentStrings();
  auto asking = confirmDialog(self, offer.title(), s[Txt::notifyCustomers], s[Txt::notifyCustomers], QStringLiteral("Cancel"));
  const bool yes = co_await asking;
  // While the question stood the screen may have closed or the right been withdrawn, so everything
  // is tested again before anything is written.
  if (!yes || !self || !self->container_ || !self->biz_ || !self->canManage()) co_return;
  // The offer as the list shows it now: changed on another device while the question
  // stood, the customers are told of it as it now reads. One that went is told to nobody
  // and said to have gone.
  for (const auto& o : self->model_->rows())
    if (o.id() == offer.id()) offer = o;
  // Filled inside the write callback and shown in brackets after the message: a result of 3 reads
  // "(3)". When runUserWrite returns false the coroutine ends, with neither a sync request nor
  // that message.
  int n = 0;
  OfferRepo& repo = self->container_->read(offerRepoProvider);
  if (!runUserWrite(self, [&] { n = repo.pushOffer(*self->biz_, offer.discount(), offer.id(), offer.title()); },
                    QStringLiteral("notify offer")))
    co_return;
  requestSync(*self->container_, self);
  showSnack(self, s[Txt::customersNotified] + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')'));
}

void OffersScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  paintCanvas(this);
  page_.bar->retheme();
  page_.bar->setTitle(QStringLiteral("Offers"));
  const bool manage = canManage();
  add_->setVisible(manage && biz_.has_value());
  add_->setText(s[Txt::addOffer]);
  commsStyleButton(add_, true, QStringLiteral("round/add"));
  add_->setMinimumHeight(52);
  // All three parts are needed: a business, a finished first read and no rows. Until that read is
  // done the list stays visible, merely blank, and the empty text stays hidden.
  const bool none = biz_ && listRead_ && model_->rowCount() == 0;
  empty_->setText(s[Txt::noOffersYet]);
  commsMuted(empty_);
  empty_->setVisible(none);
  body_->setVisible(biz_ && !none);
  // The delegate reads the theme, the language and the right while painting, so a change in any of
  // them shows only once the viewport is painted again.
  list_->viewport()->update();
}

// ---- The form ------------------------------------------------------------------------

OfferFormScreen::OfferFormScreen(ProviderContainer& container, std::optional<QString> offerId, QWidget* parent)
    : Screen(parent), container_(&container), offerId_(std::move(offerId)), biz_(container.read(activeBusinessIdProvider).value()) {
  // An offer id means editing and none means a new offer. Every widget is built once here, and
  // render() later shows, hides and labels them.
  setObjectName(QStringLiteral("OfferFormScreen"));
  page_ = buildCommsPage(this, QStringLiteral("offerForm"));
  state_ = new QLabel(this);
  state_->setObjectName(QStringLiteral("offerFormState"));
  state_->setAlignment(Qt::AlignCenter);
  state_->setFont(walletFont(15, 500));
  page_.layout->addWidget(state_, 1);

  auto* column = new QWidget;
  column->setMaximumWidth(720);
  auto* cl = new QVBoxLayout(column);
  cl->setContentsMargins(16, 8, 16, 24);
  cl->setSpacing(8);
  titleLabel_ = offerLabel(column, QStringLiteral("offerTitleLabel"));
  cl->addWidget(titleLabel_);
  title_ = new QLineEdit(column);
  title_->setObjectName(QStringLiteral("offerTitle"));
  title_->setMinimumHeight(44);
  cl->addWidget(title_);
  discountLabel_ = offerLabel(column, QStringLiteral("offerDiscountLabel"));
  cl->addWidget(discountLabel_);
  discount_ = new QLineEdit(column);
  discount_->setObjectName(QStringLiteral("offerDiscount"));
  discount_->setMinimumHeight(44);
  cl->addWidget(discount_);
  cl->addSpacing(4);
  product_ = new QPushButton(column);
  product_->setObjectName(QStringLiteral("offerProduct"));
  connect(product_, &QPushButton::clicked, this, &OfferFormScreen::pickProduct);
  cl->addWidget(product_);
  clearProduct_ = new QPushButton(column);
  clearProduct_->setObjectName(QStringLiteral("offerClearProduct"));
  clearProduct_->setFlat(true);
  connect(clearProduct_, &QPushButton::clicked, this, [this] { setProduct(std::nullopt, std::nullopt); });
  cl->addWidget(clearProduct_, 0, Qt::AlignLeft);
  auto* dates = new QHBoxLayout;
  dates->setSpacing(10);
  start_ = new QPushButton(column);
  start_->setObjectName(QStringLiteral("offerStart"));
  connect(start_, &QPushButton::clicked, this, [this] { pickDay(false); });
  end_ = new QPushButton(column);
  end_->setObjectName(QStringLiteral("offerEnd"));
  connect(end_, &QPushButton::clicked, this, [this] { pickDay(true); });
  dates->addWidget(start_, 1);
  dates->addWidget(end_, 1);
  cl->addLayout(dates);
  // Two switch rows: "Active", then "Notify customers" after its campaign mark.
  active_ = new ProductSwitch(QString(), column);
  active_->setObjectName(QStringLiteral("offerActive"));
  // A new offer starts out active; load() replaces this with the stored value when editing.
  active_->setChecked(true);
  active_->setMinimumHeight(40);
  cl->addWidget(active_);
  auto* notifyRow = new QHBoxLayout;
  notifyRow->setSpacing(10);
  auto* notifyMark = new QLabel(column);
  notifyMark->setObjectName(QStringLiteral("offerNotifyMark"));
  notifyRow->addWidget(notifyMark);
  notify_ = new ProductSwitch(QString(), column);
  notify_->setObjectName(QStringLiteral("offerNotify"));
  notify_->setMinimumHeight(40);
  // Toggling this switch has to redraw, because the audience choice below is visible only while it
  // is on.
  connect(notify_, &QCheckBox::toggled, this, [this] { scheduleRender(); });
  notifyRow->addWidget(notify_, 1);
  cl->addLayout(notifyRow);
  audience_ = new QWidget(column);
  auto* al = new QVBoxLayout(audience_);
  al->setContentsMargins(0, 0, 0, 0);
  auto* seg = new QHBoxLayout;
  seg->setSpacing(0);
  allButton_ = new QPushButton(audience_);
  allButton_->setObjectName(QStringLiteral("offerAudienceAll"));
  connect(allButton_, &QPushButton::clicked, this, [this] { setAllCustomers(true); });
  groupButton_ = new QPushButton(audience_);
  groupButton_->setObjectName(QStringLiteral("offerAudienceGroup"));
  connect(groupButton_, &QPushButton::clicked, this, [this] { setAllCustomers(false); });
  seg->addWidget(allButton_, 1);
  seg->addWidget(groupButton_, 1);
  al->addLayout(seg);
  groupChips_ = new ChipFlow(audience_, 8);
  al->addWidget(groupChips_);
  noGroups_ = offerLabel(audience_, QStringLiteral("offerNoGroups"), 13, 400);
  al->addWidget(noGroups_);
  cl->addWidget(audience_);
  cl->addSpacing(8);
  save_ = new QPushButton(column);
  save_->setObjectName(QStringLiteral("offerSave"));
  connect(save_, &QPushButton::clicked, this, &OfferFormScreen::save);
  cl->addWidget(save_);
  cl->addStretch(1);
  scroll_ = centredScroll(this, column, QStringLiteral("offerFormScroll"));
  page_.layout->addWidget(scroll_, 1);

  commsRedrawOn(this, container, {QStringLiteral("manage_offers")});
  if (biz_) {
    tagWatch_ = Phase4Queries(container.read(dbProvider)).watchTags(*biz_);
    // Every new tag list rebuilds the chips, so groups added or renamed elsewhere appear while the
    // form is open. What has been typed into the fields is untouched.
    tagWatch_->listen(this, [this](const QList<db::Tag>& tags) {
      tags_ = tags;
      rebuildGroups();
    });
  }
  // Must come after the widgets are built, since load() writes straight into the title, the
  // discount and the active switch.
  if (offerId_ && allowed()) load();
  rebuildGroups();
  scheduleRender();
}

bool OfferFormScreen::allowed() const { return commsPerm(container_, QStringLiteral("manage_offers")); }

// Ends in one of two states: missing_ set, or the fields filled and loaded_ set. For a missing
// offer loaded_ stays false, which keeps the form hidden in render() and makes saveTask() refuse
// to write.
void OfferFormScreen::load() {
  if (!container_) return;
  Phase5Queries q(container_->read(dbProvider));
  const std::optional<db::Offer> offer = q.getOffer(*offerId_);
  // An offer that is gone (or of another business) is not there to edit.
  if (!offer || offer->deletedAt() || (biz_ && offer->businessId() != *biz_)) {
    missing_ = true;
    return;
  }
  title_->setText(offer->title());
  discount_->setText(offer->discount().value_or(QString()));
  // The local date is taken, not the stored one: a start saved as 31 May 19:00 UTC is 1 June on a
  // device at UTC+5, and that is the day the user picked.
  if (offer->startsAt()) startDay_ = offer->startsAt()->toLocalTime().date();
  if (offer->endsAt()) endDay_ = offer->endsAt()->toLocalTime().date();
  active_->setChecked(offer->isActive());
  productId_ = offer->productId();
  if (productId_)
    if (const auto product = q.getProduct(*productId_)) productName_ = product->name();
  loaded_ = true;
}

void OfferFormScreen::setStartDay(std::optional<QDate> day) {
  startDay_ = day;
  scheduleRender();
}

void OfferFormScreen::setEndDay(std::optional<QDate> day) {
  endDay_ = day;
  scheduleRender();
}

// Id and name travel together: the id is what gets saved, the name is only the button's text. Both
// empty means the offer covers all products.
void OfferFormScreen::setProduct(std::optional<QString> id, std::optional<QString> name) {
  productId_ = std::move(id);
  productName_ = std::move(name);
  scheduleRender();
}

// The ticked groups are kept when switching to all customers, so switching back finds them still
// ticked.
void OfferFormScreen::setAllCustomers(bool all) {
  allCustomers_ = all;
  rebuildGroups();
  scheduleRender();
}

// The caller is a chip's own callback, and rebuildGroups() clears the chips, that one included.
// For this reason tagId is used only before that call.
void OfferFormScreen::toggleGroup(const QString& tagId) {
  if (groups_.contains(tagId)) groups_.removeAll(tagId);
  else groups_ << tagId;
  rebuildGroups();
}

void OfferFormScreen::pickDay(bool end) { spawn(pickDayTask(this, end), this, QStringLiteral("offer day")); }
void OfferFormScreen::pickProduct() { spawn(pickProductTask(this), this, QStringLiteral("offer product")); }
void OfferFormScreen::save() { spawn(saveTask(this), this, QStringLiteral("save offer")); }

QCoro::Task<> OfferFormScreen::pickDayTask(QPointer<OfferFormScreen> self, bool end) {
  if (!self) co_return;
  // The range runs from 1 January of last year to 1 January three years ahead: on 10 March 2025
  // that is 1 January 2024 to 1 January 2028.
  const QDate today = now().toLocalTime().date();
  const QDate first(today.year() - 1, 1, 1);
  const QDate last(today.year() + 3, 1, 1);
  const std::optional<QDate> current = end ? self->endDay_ : self->startDay_;
  // A stored day outside the picker's range opens the picker at the nearest end of it.
  const QDate initial = std::clamp(current.value_or(today), first, last);
  auto picking = pickDate(self, initial, first, last);
  const std::optional<QDate> day = co_await picking;
  // Closing the picker without a choice leaves the day as it was.
  if (!self || !day) co_return;
  if (end) self->setEndDay(*day);
  else self->setStartDay(*day);
}

QCoro::Task<> OfferFormScreen::pickProductTask(QPointer<OfferFormScreen> self) {
  if (!self || !self->container_ || !self->biz_) co_return;
  // One product is picked, without a quantity. Items out of stock are offered too, since an offer
  // may be prepared before the goods arrive.
  ItemPickConfig config;
  config.businessId = *self->biz_;
  config.multi = false;
  config.editQty = false;
  config.selling = false;
  config.inStockOnly = false;
  config.outNote = true;
  auto picking = openItemPicker(self, *self->container_, config);
  const std::optional<QList<PickedItem>> picked = co_await picking;
  // Leaving the picker or choosing nothing keeps the current product; going back to all products
  // is done with the clear button.
  if (!self || !picked || picked->isEmpty()) co_return;
  self->setProduct(picked->first().product.id(), picked->first().product.name());
}

// Validates, stores the offer, then notifies customers if asked, and closes the page. The saving_
// test makes a second press during a save do nothing.
QCoro::Task<> OfferFormScreen::saveTask(QPointer<OfferFormScreen> self) {
  if (!self || !self->container_ || self->saving_ || !self->allowed()) co_return;
  const std::optional<QString> user = currentUserId();
  if (!self->biz_ || !user) co_return;
  // Saving an edit whose offer was never read would overwrite the stored one with blank fields.
  if (self->editing() && !self->loaded_) co_return;
  const Strings& s = currentStrings();
  const QString title = self->title_->text().trimmed();
  // The title is the one required field. This exit comes before saving_ is set, so there is
  // nothing to undo.
  if (title.isEmpty()) {
    showSnack(self, s[Txt::offerTitle]);
    co_return;
  }
  // From here on the button is disabled, so each way out that leaves the form open has to clear
  // saving_ again, or it could never be saved.
  self->saving_ = true;
  self->scheduleRender();
  const QString discountText = self->discount_->text().trimmed();
  // A blank discount is stored as absent, not as an empty string; spaces alone count as blank.
  const std::optional<QString> discount = discountText.isEmpty() ? std::nullopt : std::optional<QString>(discountText);
  // The start is the first moment of its day, the end the last second of its day, so an
  // offer ending today still shows today.
  const std::optional<QDateTime> starts = self->startDay_ ? std::optional<QDateTime>(offerDayStart(*self->startDay_)) : std::nullopt;
  const std::optional<QDateTime> ends = self->endDay_ ? std::optional<QDateTime>(offerDayEnd(*self->endDay_)) : std::nullopt;
  const bool notify = self->notify_->isChecked();
  ProviderContainer& c = *self->container_;
  OfferRepo& repo = c.read(offerRepoProvider);
  try {
    QString id;
    // Creates only on the first save of a new offer. If create() succeeds and pushOffer() then
    // throws, createdId_ is already set, so the next press takes the else branch, updates that
    // same offer and tries the notification again.
    if (!self->editing() && !self->createdId_) {
      id = repo.create(*user, *self->biz_, discount, ends, self->productId_, starts, title);
      // Stored now: a retry after a failed notification updates this offer, never a second one.
      self->createdId_ = id;
      // create() is given no active state, so a switch turned off needs this second call.
      if (!self->active_->isChecked()) repo.setActive(id);
    } else {
      id = self->editing() ? *self->offerId_ : *self->createdId_;
      const WriteResult r = repo.update(discount, ends, self->active_->isChecked(), id, self->productId_, starts, title);
      // A refused update leaves the form open with its input, shows the reason, and returns before
      // any customer is notified.
      if (!r.ok()) {
        self->saving_ = false;
        self->scheduleRender();
        showRefusal(self, r);
        co_return;
      }
    }
    // Comes after the write because the notification carries the offer's id, which a new offer has
    // only once it is stored.
    if (notify)
      (void)repo.pushOffer(*self->biz_, discount, id, title,
                           self->allCustomers_ ? QStringList{} : self->groups_);
    requestSync(c, self);
    const QString done = notify ? s[Txt::customersNotified] : textOr(s.extraTexts(), QStringLiteral("offerSaved"), QStringLiteral("Offer saved"));
    // The window is taken before the page closes, because the form may be deleted by the closing;
    // the message then still has a widget to appear on. That is also why self is tested once more
    // below.
    QWidget* anchor = self->window();
    closeWalletPage(self);
    showSnack(anchor, done);
    if (self) {
      self->saving_ = false;
      self->scheduleRender();
    }
  } catch (const std::exception& e) {
    if (!self) co_return;
    self->saving_ = false;
    self->scheduleRender();
    showRefusalOrFailure(self, e, QStringLiteral("offer save"));
  }
}

// Chips are built anew instead of updated, as each gets its ticked state from groups_ when
// constructed. Every callback holds its own copy of the id and a guarded pointer to the form.
void OfferFormScreen::rebuildGroups() {
  QPointer<OfferFormScreen> self(this);
  groupChips_->clear();
  for (const auto& tag : tags_) {
    const QString id = tag.id();
    groupChips_->add(new FilterChip(tag.name(), groups_.contains(id), [self, id] {
      if (self) self->toggleGroup(id);
    }, {}, QStringLiteral("offerGroup_") + id));
  }
  scheduleRender();
}

void OfferFormScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  page_.bar->retheme();
  page_.bar->setTitle(editing() ? s[Txt::editOffer] : s[Txt::addOffer]);
  // Three states exclude each other: no right shows the refusal, an edit not yet loaded shows the
  // state label, and otherwise the form appears. A missing offer stays in the second state, with
  // the no-results text in place of the dots.
  const bool ok = allowed();
  page_.denied->setVisible(!ok);
  page_.denied->setText(s[Txt::noAccessToThis]);
  page_.denied->setFont(walletFont(15, 500));
  commsMuted(page_.denied);
  const bool waiting = ok && editing() && !loaded_;
  state_->setVisible(waiting);
  state_->setText(missing_ ? s[Txt::noResults] : QStringLiteral("…"));
  commsMuted(state_);
  scroll_->setVisible(ok && !waiting);
  if (!ok || waiting) return;

  titleLabel_->setText(s[Txt::offerTitle]);
  discountLabel_->setText(s[Txt::discount] + QStringLiteral(" (optional)"));
  discount_->setPlaceholderText(QStringLiteral("20% off"));
  product_->setText(productName_.value_or(QStringLiteral("All products")));
  commsStyleButton(product_, false, QStringLiteral("outlined/inventory_2"));
  clearProduct_->setVisible(productId_.has_value());
  clearProduct_->setText(QStringLiteral("All products"));
  clearProduct_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 16, t.muted, devicePixelRatioF())));
  // The day is given a time of noon because formatDate takes a date and time; at midday a shift of
  // an hour or two cannot move it to the neighbouring date.
  start_->setText(startDay_ ? formatDate(QDateTime(*startDay_, QTime(12, 0))) : s[Txt::starts]);
  end_->setText(endDay_ ? formatDate(QDateTime(*endDay_, QTime(12, 0))) : s[Txt::ends]);
  commsStyleButton(start_, false);
  commsStyleButton(end_, false);
  active_->setText(QStringLiteral("Active"));
  notify_->setText(s[Txt::notifyCustomers]);
  // The mark has no member of its own and is found by the object name given in the constructor. If
  // the two names differ, the icon is silently left out.
  if (auto* mark = findChild<QLabel*>(QStringLiteral("offerNotifyMark")))
    mark->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/campaign"), 20, t.primary, devicePixelRatioF()));
  audience_->setVisible(notify_->isChecked());
  allButton_->setText(QStringLiteral("All customers"));
  groupButton_->setText(QStringLiteral("Specific group"));
  commsStyleButton(allButton_, allCustomers_);
  commsStyleButton(groupButton_, !allCustomers_);
  // For a specific group either the chips or the "No groups yet" line is shown, never both; for
  // all customers neither is.
  groupChips_->setVisible(!allCustomers_ && !tags_.isEmpty());
  noGroups_->setVisible(!allCustomers_ && tags_.isEmpty());
  noGroups_->setText(QStringLiteral("No groups yet"));
  commsMuted(noGroups_);
  save_->setText(saving_ ? QString() : s[Txt::save]);
  save_->setEnabled(!saving_);
  commsStyleButton(save_, true);
  save_->setMinimumHeight(52);
  commsButtonBusy(save_, saving_, sky().muted);
}

void registerOfferScreens(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("OffersScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* { return new OffersScreen(c, parent); });
  registerScreen(container, QStringLiteral("OfferFormScreen"),
                 [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   // A route without an id gives an empty string here, which becomes "no offer"
                   // and opens a blank form; any other value opens that offer for editing.
                   const QString id = m.args.str(QStringLiteral("id"));
                   return new OfferFormScreen(c, id.isEmpty() ? std::nullopt : std::optional<QString>(id), parent);
                 });
}

}  // namespace qirvane
