/*
 * Shows a business's suppliers with what is owed to each, or, in the bonus view, the bonus totals
 * per supplier over a date range. The filter, search text, row limit and active business decide
 * which database watches run; rebuildWatches() starts or drops them, their answers fill the row
 * models, and render() puts strings, totals, chips and visibility on the widgets. The row
 * delegates paint straight from the models and from one shared context (time, currency, whether
 * amounts may show), which render() must refresh before the lists repaint. Code that changes the
 * filter, search or limit therefore calls rebuildWatches() afterwards.
 */
#include "features/suppliers/suppliers_screen.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

#include "core/l10n/count_text.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/clock_step.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/money/balance_hero_card.h"
#include "features/common/kit/avatar_paint.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/scroll_foot.h"
#include "features/common/khata/khata_filter_chips.h"
#include "features/common/account/reveal_gate.h"
#include "features/common/stock/product_entry_delegate.h"
#include "features/common/stock/stock_paint.h"
#include "features/suppliers/supplier_filter_page.h"
#include "features/suppliers/supplier_view_kit.h"
#include "features/common/people/supplier_providers.h"
#include "features/common/money/wallet_cards.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"

namespace qirvane {

namespace {
// Rows asked for at first, and how many more each time the user nears the end of the list.
constexpr int kSupPage = 50;
// Distance to the end of the scroll range, in scroll bar units, at which more rows are asked for.
constexpr int kSupNearEnd = 600;
constexpr int kSupDeskWidth = 900;
constexpr int kSupFabRoom = 92;  // under the last row: the floating "Add supplier" and its margins

// A see-through painted list with room under its last row.
FootedListView* footedList(QWidget* parent) {
  auto* list = new FootedListView(parent);
  list->setAutoFillBackground(false);
  list->viewport()->setAutoFillBackground(false);
  return list;
}

// The colour comes in by value, so the theme's own token keeps its alpha.
QColor supTinted(QColor c, qreal a) {
  c.setAlphaF(float(a));
  return c;
}
// Tone 1 means money still to pay and takes the negative colour; -1 means an advance held by the
// supplier and takes the positive one; 0 is settled or unknown and stays muted.
QColor toneColor(int tone) { return tone > 0 ? money().negative : tone < 0 ? money().positive : sky().muted; }
void paintIconTile(QPainter* p, const QRectF& r, const QString& icon) {
  const SkyTokens& t = sky();
  QPainterPath path;
  path.addRoundedRect(r, 12, 12);
  p->fillPath(path, supTinted(t.accent, 0.13));
  // The inset of 10 on each side matches the width less 20 used for the icon size: a 44 wide tile
  // gets a 24 wide icon.
  IconRegistry::paint(p, r.adjusted(10, 10, -10, -10), icon, int(r.width() - 20), t.accent);
}
}  // namespace

// ---- Row texts ---------------------------------------------------------------------------

int daysSincePurchase(const QDateTime& purchase, const QDateTime& now) {
  // Counts full spans of 86400 seconds, not calendar dates: 49 hours is 176400 seconds and gives
  // 2, while 23 hours gives 0. A purchase dated after now also gives 0, so the text never shows a
  // negative count.
  const qint64 secs = purchase.secsTo(now);
  return secs <= 0 ? 0 : int(secs / 86400);
}

// Works out a row's words apart from its painting. The sign of owedPaisa becomes the tone and the
// word, and the amount is printed without it: -2500 gives tone -1, the text for 2500 and the
// advance word. With showBalances false the amount and word stay empty, which paint() takes as the
// sign to leave no room for them. The tone is set either way.
SupplierRowTexts supplierRowTexts(const Strings& s, const SupplierListItem& row, const QDateTime& now, const QString& currency,
                                  bool showBalances) {
  SupplierRowTexts t;
  t.name = row.party.name();
  t.shop = row.party.shopName().value_or(QString()).trimmed();
  t.last = row.lastPurchaseDate ? countText(s, daysSincePurchase(*row.lastPurchaseDate, now), Txt::lastPurchaseNDaysAgoOne,
                                            Txt::lastPurchaseNDaysAgo)
                                : s[Txt::noPurchaseYet];
  t.tone = row.owedPaisa > 0 ? 1 : row.owedPaisa < 0 ? -1 : 0;
  if (showBalances) {
    t.amount = formatPaisa(std::llabs(row.owedPaisa), currency);
    t.word = t.tone > 0 ? s[Txt::toPay] : t.tone < 0 ? s[Txt::advanceWord] : keyedText(s, "loanSettled", "Settled");
  }
  return t;
}

// ---- Bazaar bucket -----------------------------------------------------------------------

BazaarBucketCard::BazaarBucketCard(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("bazaarBucket"));
  setCursor(Qt::PointingHandCursor);
  setMinimumHeight(76);
}

void BazaarBucketCard::setValues(const QString& currency, std::optional<qint64> net, bool showAmount) {
  currency_ = currency;
  net_ = net;
  showAmount_ = showAmount;
  update();
}

// Three outcomes: empty when amounts may not show, a dash while the net is unknown, otherwise the
// amount without its sign. The empty text also tells paintEvent() to give the title the full
// width.
QString BazaarBucketCard::amountText() const {
  if (!showAmount_) return {};
  return net_ ? formatPaisa(std::llabs(*net_), currency_) : QStringLiteral("\u2014");
}

// Stays empty beside the dash, since an unknown net is neither owed, advance nor settled.
QString BazaarBucketCard::statusText() const {
  if (!showAmount_ || !net_) return {};
  const Strings& s = currentStrings();
  return *net_ < 0 ? s[Txt::advanceWord] : *net_ == 0 ? keyedText(s, "loanSettled", "Settled") : s[Txt::toPay];
}

// The amount column is measured and drawn first, because the title and subtitle on the left get
// only the width it leaves.
void BazaarBucketCard::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  const Strings& s = currentStrings();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  paintStockCard(p, card, 14, hover_ ? t.selected : t.card);
  const QRectF tile(card.left() + 14, card.center().y() - 22, 44, 44);
  paintIconTile(&p, tile, QStringLiteral("outlined/storefront"));
  const int tone = !net_ ? 0 : *net_ > 0 ? 1 : *net_ < 0 ? -1 : 0;
  const QColor colour = toneColor(tone);
  // Stays 0 when there is no amount, so no room is kept for the right column.
  int endW = 0;
  const QString amount = amountText();
  const QString status = statusText();
  if (!amount.isEmpty()) {
    // fontMetrics() answers for the painter's current font, so each text's font must be set before
    // it is measured and set again before it is drawn.
    p.setFont(walletFont(16, 800));
    endW = p.fontMetrics().horizontalAdvance(amount);
    p.setFont(walletFont(12, 600));
    // The column is as wide as the wider of amount and status, plus 4 to spare.
    endW = std::max(endW, p.fontMetrics().horizontalAdvance(status)) + 4;
    const QRectF end(card.right() - 14 - endW, card.top(), endW, card.height());
    p.setPen(colour);
    p.setFont(walletFont(16, 800));
    p.drawText(QRectF(end.left(), end.top() + 14, end.width(), 24), Qt::AlignRight | Qt::AlignVCenter, amount);
    if (!status.isEmpty()) {
      p.setFont(walletFont(12, 600));
      p.drawText(QRectF(end.left(), end.top() + 38, end.width(), 20), Qt::AlignRight | Qt::AlignVCenter, status);
    }
  }
  const qreal x = tile.right() + 12;
  // Room between the icon and the amount column, with 14 of padding and a gap of 8. In a widget
  // 360 wide, x is 70.5 and card.right() is 359.5, so an endW of 80 leaves 187. The floor of 40
  // keeps the width positive on a very narrow card.
  const qreal w = std::max<qreal>(40, card.right() - 14 - endW - 8 - x);
  p.setPen(t.ink);
  p.setFont(walletFont(15, 700));
  const QString title = keyedText(s, "bazaarBucket", "Bazaar khata");
  p.drawText(QRectF(x, card.top() + 12, w, 24), Qt::AlignLeft | Qt::AlignVCenter, p.fontMetrics().elidedText(title, Qt::ElideRight, int(w)));
  // The subtitle in up to two lines, a longer one ending in an ellipsis.
  const QString sub = keyedText(s, "bazaarBucketSub", "Open-market buys \u2014 counted in totals");
  AutoTextItem subText(controls::labelContent(sub, walletFont(12, 500), t.muted, 2));
  // The text item is laid out outside a label, so it is handed the widget's font and direction;
  // without the direction a right-to-left language would not follow the widget.
  subText.setSurrounding(font(), layoutDirection());
  subText.layout(w);
  subText.draw(&p, QPointF(x, card.top() + 36), t.muted);
}

void BazaarBucketCard::mouseReleaseEvent(QMouseEvent* e) {
  // Opens on release, and only inside the card, so a press that is dragged off before letting go
  // does nothing.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
    AppRouter::instance().pushLocation(QStringLiteral("/suppliers/bazaar"));
}
void BazaarBucketCard::enterEvent(QEnterEvent*) {
  hover_ = true;
  update();
}
void BazaarBucketCard::leaveEvent(QEvent*) {
  hover_ = false;
  update();
}

// ---- Painted rows ------------------------------------------------------------------------

SupplierRowDelegate::SupplierRowDelegate(const SupplierRowContext* ctx, const WatchedListModel<SupplierListItem>* model, QObject* parent)
    : QStyledItemDelegate(parent), ctx_(ctx), model_(model) {}

// The height depends on whether there is a shop name, and the test is the same trimmed one
// supplierRowTexts() uses, so a name of spaces alone reserves no line. It has to agree with the
// steps of y in paint(): name 22, shop 20, last purchase 20.
QSize SupplierRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const bool shop = !model_->rowAt(index.row()).party.shopName().value_or(QString()).trimmed().isEmpty();
  return {option.rect.width(), shop ? 92 : 74};
}

void SupplierRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const SkyTokens& tk = sky();
  // The context is read at paint time, so a new currency, time or balance setting shows on the
  // next repaint without touching the model.
  const SupplierRowTexts t = supplierRowTexts(currentStrings(), model_->rowAt(index.row()), ctx_->now, ctx_->currency, ctx_->showBalances);
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  // The card is drawn inside the row: 16 at the sides, and 4 above and below, which makes a gap of
  // 8 between neighbouring cards.
  const QRect card = option.rect.adjusted(16, 4, -16, -4);
  paintStockCard(*p, card, 14, option.state & QStyle::State_MouseOver ? tk.selected : tk.card);
  const QRect in = card.adjusted(14, 8, -14, -8);
  const QRectF avatar(in.left(), in.center().y() - 22, 44, 44);
  const QString photoKey = model_->rowAt(index.row()).party.photoUrl().value_or(QString()).trimmed();
  QImage photo;
  // The picture is asked for at the avatar's width and the device's pixel ratio. One that arrives
  // later is picked up by the repaint tied to the cache's arrived signal.
  if (ctx_->photos && !photoKey.isEmpty())
    photo = ctx_->photos->imageOf(photoKey, productPhotoPick(avatar.width(), p->device()->devicePixelRatioF()));
  paintAvatarCircle(p, avatar, t.name, photo);
  // With no amount this stays 0 and the name may run to the card's padding.
  int endW = 0;
  if (!t.amount.isEmpty()) {
    p->setFont(walletFont(15.5, 800));
    endW = p->fontMetrics().horizontalAdvance(t.amount);
    p->setFont(walletFont(12, 600));
    endW = std::max(endW, p->fontMetrics().horizontalAdvance(t.word)) + 4;
    const QColor c = toneColor(t.tone);
    p->setPen(c);
    p->setFont(walletFont(15.5, 800));
    p->drawText(QRect(in.right() - endW, in.center().y() - 22, endW, 24), Qt::AlignRight | Qt::AlignVCenter, t.amount);
    p->setFont(walletFont(12, 600));
    p->drawText(QRect(in.right() - endW, in.center().y() + 2, endW, 20), Qt::AlignRight | Qt::AlignVCenter, t.word);
  }
  const int x = in.left() + 56;
  // The name column ends 10 short of the amount column. In a row 360 wide, x is 86 and in.right()
  // is 329, so an endW of 80 leaves 153; the floor of 40 covers narrower rows.
  const int w = std::max(40, in.right() - endW - 10 - x);
  int y = in.top() + 2;
  p->setPen(tk.ink);
  p->setFont(walletFont(15, 700));
  p->drawText(QRect(x, y, w, 22), Qt::AlignLeft | Qt::AlignVCenter, p->fontMetrics().elidedText(t.name, Qt::ElideRight, w));
  y += 22;
  p->setFont(walletFont(13, 500));
  if (!t.shop.isEmpty()) {
    p->setPen(tk.ink);
    p->drawText(QRect(x, y, w, 20), Qt::AlignLeft | Qt::AlignVCenter, p->fontMetrics().elidedText(t.shop, Qt::ElideRight, w));
    // Moves on only when a shop name was drawn, so the last purchase line closes up under the name
    // otherwise.
    y += 20;
  }
  p->setPen(tk.muted);
  p->setFont(walletFont(12.5, 500));
  p->drawText(QRect(x, y, w, 20), Qt::AlignLeft | Qt::AlignVCenter, p->fontMetrics().elidedText(t.last, Qt::ElideRight, w));
  p->restore();
}

SupplierBonusRowDelegate::SupplierBonusRowDelegate(const SupplierRowContext* ctx, const WatchedListModel<SupplierBonus>* model,
                                                   QObject* parent)
    : QStyledItemDelegate(parent), ctx_(ctx), model_(model) {}

// Every bonus row has two lines of text, so one height serves them all.
QSize SupplierBonusRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const { return {option.rect.width(), 74}; }

void SupplierBonusRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const SkyTokens& tk = sky();
  const Strings& s = currentStrings();
  const SupplierBonus& row = model_->rowAt(index.row());
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  const QRect card = option.rect.adjusted(16, 4, -16, -4);
  // A row without a supplier id stands for the bazaar. It has no page to open, so it gets the
  // storefront tile and no hover colour.
  const bool tappable = row.partyId.has_value();
  paintStockCard(*p, card, 14, tappable && (option.state & QStyle::State_MouseOver) ? tk.selected : tk.card);
  const QRect in = card.adjusted(14, 8, -14, -8);
  const QRectF lead(in.left(), in.center().y() - 22, 44, 44);
  if (tappable) paintAvatarCircle(p, lead, row.name);
  else paintIconTile(p, lead, QStringLiteral("outlined/storefront"));
  const QColor c = money().positive;
  const QString word = keyedText(s, "supBonus", "Bonus");
  // Left empty when balances may not show. The word beside it is still drawn, so unlike a supplier
  // row this one keeps its right column.
  const QString amount = ctx_->showBalances ? formatPaisa(row.paisa, ctx_->currency) : QString();
  p->setFont(walletFont(15.5, 800));
  int endW = p->fontMetrics().horizontalAdvance(amount);
  p->setFont(walletFont(12, 600));
  // An empty amount measures 0, and the word alone then sets the width.
  endW = std::max(endW, p->fontMetrics().horizontalAdvance(word)) + 4;
  p->setPen(c);
  if (!amount.isEmpty()) {
    p->setFont(walletFont(15.5, 800));
    p->drawText(QRect(in.right() - endW, in.center().y() - 22, endW, 24), Qt::AlignRight | Qt::AlignVCenter, amount);
  }
  p->setFont(walletFont(12, 600));
  // Without an amount the word moves up 12, to sit at the middle of the row instead of on the
  // second line.
  p->drawText(QRect(in.right() - endW, amount.isEmpty() ? in.center().y() - 10 : in.center().y() + 2, endW, 20),
              Qt::AlignRight | Qt::AlignVCenter, word);
  const int x = in.left() + 56;
  const int w = std::max(40, in.right() - endW - 10 - x);
  p->setPen(tk.ink);
  p->setFont(walletFont(15, 700));
  p->drawText(QRect(x, in.top() + 4, w, 22), Qt::AlignLeft | Qt::AlignVCenter, p->fontMetrics().elidedText(row.name, Qt::ElideRight, w));
  p->setPen(tk.muted);
  p->setFont(walletFont(12.5, 500));
  const QString sub = QString::number(row.count) + QStringLiteral(" \u00B7 ") + keyedText(s, "supBonusPill", "Bonus");
  p->drawText(QRect(x, in.top() + 28, w, 20), Qt::AlignLeft | Qt::AlignVCenter, p->fontMetrics().elidedText(sub, Qt::ElideRight, w));
  p->restore();
}

// ---- Screen ------------------------------------------------------------------------------

SuppliersScreen::SuppliersScreen(ProviderContainer& container, std::optional<QDateTime> bonusFrom, std::optional<QDateTime> bonusTo,
                                 QWidget* parent)
    : Screen(parent), container_(&container), filter_(supplierFilterForLink(bonusFrom, bonusTo)) {
  setObjectName(QStringLiteral("SuppliersScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  filterButton_ = new WalletFilterButton(0, [this] { openFilters(); }, bar_);
  filterButton_->setObjectName(QStringLiteral("supFilterButton"));
  bar_->actions()->addWidget(filterButton_);

  auto* column = new QWidget(this);
  column->setMaximumWidth(kSupDeskWidth);
  auto* cl = new QVBoxLayout(column);
  cl->setContentsMargins(0, 0, 0, 0);
  cl->setSpacing(8);
  auto* top = new QWidget(column);
  auto* tl = new QVBoxLayout(top);
  tl->setContentsMargins(16, 4, 16, 0);
  tl->setSpacing(8);
  totalsCard_ = new BalanceHeroCard(BalanceHeroCard::Options{}, top);
  totalsCard_->setObjectName(QStringLiteral("supTotalsCard"));
  search_ = new QLineEdit(top);
  search_->setObjectName(QStringLiteral("supSearch"));
  search_->setClearButtonEnabled(true);
  search_->setMinimumHeight(44);
  // Added without a picture; render() supplies it, since its colour follows the theme and its size
  // the pixel ratio.
  searchIcon_ = search_->addAction(QIcon(), QLineEdit::LeadingPosition);
  searchIcon_->setObjectName(QStringLiteral("supSearchIcon"));
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) {
    // Each other edit restarts the wait, so a run of quick typing does not start a query per
    // letter.
    if (t.isEmpty()) applySearch();  // the clear button: at once
    else searchWait_.restart();
  });
  chips_ = new ActiveFilterChips(top);
  chips_->setObjectName(QStringLiteral("supChips"));
  bazaarCard_ = new BazaarBucketCard(top);
  count_ = new QLabel(top);
  count_->setObjectName(QStringLiteral("supCount"));
  tl->addWidget(totalsCard_);
  tl->addWidget(search_);
  tl->addWidget(chips_);
  tl->addWidget(bazaarCard_);
  tl->addWidget(count_);

  // Without rows: a truck (a gift in the bonus view) over what stands in for them.
  emptyIcon_ = new QLabel(column);
  emptyIcon_->setObjectName(QStringLiteral("supEmptyIcon"));
  emptyIcon_->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
  emptyIcon_->setContentsMargins(16, 32, 16, 0);
  empty_ = new QLabel(column);
  empty_->setObjectName(QStringLiteral("supEmpty"));
  empty_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  empty_->setWordWrap(true);
  empty_->setContentsMargins(16, 8, 16, 0);

  lists_ = new QStackedWidget(column);
  list_ = footedList(lists_);
  list_->setObjectName(QStringLiteral("supList"));
  // Rows are identified by supplier id. The value callback returns nothing because the delegate
  // reads whole rows through rowAt() and paints them itself.
  rows_ = new WatchedListModel<SupplierListItem>(nullptr, [](const SupplierListItem& r) { return r.party.id(); },
                                                 [](const SupplierListItem&, int) { return QVariant(); }, this);
  list_->setModel(rows_);
  // The delegate keeps a pointer to ctx_, not a copy, so what render() and the line below write
  // there later still reaches it.
  list_->setItemDelegate(new SupplierRowDelegate(&ctx_, rows_, list_));
  ctx_.photos = new ProductThumbCache(container, list_);
  // A photo that arrives changes no row data, so the viewport has to be told to repaint. Using the
  // viewport as context ends the connection with it.
  connect(ctx_.photos, &ProductThumbCache::arrived, list_->viewport(), [this] { list_->viewport()->update(); });
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
    if (i.isValid()) openRow(i.row());
  });
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this,
          [this](int v) { scrolledTo(list_->verticalScrollBar()->maximum() - v); });
  bonusList_ = footedList(lists_);
  bonusList_->setObjectName(QStringLiteral("supBonusList"));
  // The bazaar row has no supplier id, so "-" stands in as its key.
  bonusRows_ = new WatchedListModel<SupplierBonus>(nullptr, [](const SupplierBonus& r) { return r.partyId.value_or(QStringLiteral("-")); },
                                                   [](const SupplierBonus&, int) { return QVariant(); }, this);
  bonusList_->setModel(bonusRows_);
  bonusList_->setItemDelegate(new SupplierBonusRowDelegate(&ctx_, bonusRows_, bonusList_));
  connect(bonusList_, &QListView::clicked, this, [this](const QModelIndex& i) {
    if (i.isValid()) openBonusRow(i.row());
  });
  lists_->addWidget(list_);
  lists_->addWidget(bonusList_);
  cl->addWidget(top);
  cl->addWidget(emptyIcon_);
  // This label and the list stage below both take the spare height, but render() shows just one of
  // them at a time, depending on whether there are rows.
  cl->addWidget(empty_, 1);
  // The arrow first follows the supplier list's scroll bar; render() hands it the other list's bar
  // when the view changes.
  const SupplierScrollTopStage stage = supplierScrollTopStage(lists_, list_->verticalScrollBar(), QStringLiteral("sup-top"), column);
  listsStage_ = stage.stage;
  listsTop_ = stage.fab;
  listsTop_->setObjectName(QStringLiteral("supScrollTop"));
  cl->addWidget(listsStage_, 1);

  // "Add supplier" floats at the page's bottom corner; the rows end clear of it and the
  // back-to-top arrow stands above it.
  listsCorner_ = stage.corner;
  foot_ = new QWidget(this);
  auto* fl = new QHBoxLayout(foot_);
  fl->setContentsMargins(0, 0, 16, 16);
  add_ = new WalletSaveButton(foot_);
  add_->setObjectName(QStringLiteral("supAdd"));
  add_->setMinimumHeight(52);
  add_->setIconName(QStringLiteral("round/add"));
  connect(add_, &QPushButton::clicked, this, [] { AppRouter::instance().pushLocation(QStringLiteral("/party/new?kind=supplier")); });
  fl->addWidget(add_);

  lockIcon_ = new QLabel(this);
  lockIcon_->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
  lock_ = new QLabel(this);
  lock_->setObjectName(QStringLiteral("supLock"));
  lock_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  lock_->setWordWrap(true);
  body_ = centredBody(this, column);
  bodyStage_ = new QWidget(this);
  auto* bodyGrid = new QGridLayout(bodyStage_);
  bodyGrid->setContentsMargins(0, 0, 0, 0);
  bodyGrid->addWidget(body_, 0, 0);
  // Shares the grid cell with the body, so the button floats over the rows and takes no height
  // from them. Stacking order then matters, hence the raise() that follows.
  bodyGrid->addWidget(foot_, 0, 0, Qt::AlignBottom | Qt::AlignRight);
  foot_->raise();

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(bodyStage_, 1);
  // The icon and the text below it each take half the page. One is aligned to the bottom and the
  // other to the top, so together they meet at the middle.
  l->addWidget(lockIcon_, 1);
  l->addWidget(lock_, 1);

  container.listen(stringsProvider, this, [this](AppStrings&) {
    rebuildWatches();  // the bazaar row of the bonus list is named in the language
    scheduleRender();
  });
  // Membership, business and the suppliers switch can each change whether or for whom the queries
  // may run, so the watches are looked at again before drawing.
  const auto again = [this](auto&) {
    rebuildWatches();
    scheduleRender();
  };
  container.listen(myMembershipProvider, this, again);
  container.listen(activeBusinessIdProvider, this, again);
  container.listen(suppliersEnabledProvider, this, again);
  // Hiding balances changes only what is drawn, so no query is restarted.
  container.listen(balancesHiddenProvider, this, [this](auto&) { scheduleRender(); });
  // The shop's row: a currency changed elsewhere shows on the totals and every row at once.
  container.listen(activeBusinessProvider, this, [this](auto&) { scheduleRender(); });
  // Past midnight "Last purchase {n} days ago" counts from the new day, and a bonus
  // view of today, this month or up to today takes the new day in.
  onNewDay(container, this, [this](const QDate&) {
    rebuildWatches();
    scheduleRender();
  });
  // The listeners above react to changes; the first load is started here, once all the widgets and
  // models it writes to exist.
  rebuildWatches();
  scheduleRender();
}

SuppliersScreen::~SuppliersScreen() = default;

bool SuppliersScreen::perm(const char* key) const {
  return container_ && container_->read(hasPermProvider(QString::fromLatin1(key)));
}

bool SuppliersScreen::allowed() const { return container_ && suppliersAllowed(*container_); }

// An empty string stands for no active business, which rebuildWatches() takes as a reason to run
// no queries.
QString SuppliersScreen::businessId() const {
  return container_ ? container_->read(activeBusinessIdProvider).value().value_or(QString()) : QString();
}

// Brings the running queries in line with the business, access, filter, search and limit. Each
// watch is remembered by a key of everything its query depends on, and an unchanged key leaves it
// running, so calling this too often costs little. An input added to a query must also go into its
// key, or a change of it would be missed.
void SuppliersScreen::rebuildWatches() {
  if (!container_) return;
  const QString biz = businessId();
  // Compared as an optional, so an unset lastBiz_ differs even from an empty id.
  if (std::optional<QString>(biz) != lastBiz_) {
    // Another business: nothing of the last one stays on screen.
    lastBiz_ = biz;
    rows_->setRows({});
    bonusRows_->setRows({});
    allBonus_.clear();
    totals_.reset();
    bazaar_.reset();
    listKey_.reset();
    bonusKey_.reset();
    totalsKey_.reset();
    // Until the new business's list answers, render() leaves the empty text blank and does not
    // claim there are no suppliers.
    listAnswered_ = false;
    shown_ = 0;
  }
  AppDb& db = container_->read(dbProvider);
  // Dropping the keys with the watches makes the queries start afresh once access or a business
  // comes back.
  if (biz.isEmpty() || !allowed()) {
    listWatch_.reset();
    bonusWatch_.reset();
    totalsWatch_.reset();
    listKey_.reset();
    bonusKey_.reset();
    totalsKey_.reset();
    return;
  }
  if (totalsKey_ != biz) {
    totalsKey_ = biz;
    // The listener is tied to a scope object of its own, replaced along with the watch.
    // deleteLater() removes the old one once control is back in the event loop.
    if (totalsScope_) totalsScope_->deleteLater();
    totalsScope_ = new QObject(this);
    // The query captures a copy of the id and not the screen, so background work never reaches
    // into the widget's members. Both totals come as one pair, so the card is not drawn from one
    // new and one old figure.
    totalsWatch_ = db.watchInBackground<std::pair<SupplierTotals, SupplierTotals>>([biz](sqlite::Connection& c) {
      return std::pair<SupplierTotals, SupplierTotals>(SupplierQueries::supplierTotalsOn(c, biz), SupplierQueries::bazaarTotalsOn(c, biz));
    });
    totalsWatch_->listen(totalsScope_, [this](const std::pair<SupplierTotals, SupplierTotals>& t) {
      totals_ = t.first;
      bazaar_ = t.second;
      scheduleRender();
    });
  }
  if (filter_.bonusView()) {
    // Only one of the two lists is watched at a time. Clearing the key as well makes the supplier
    // list load again on leaving the bonus view.
    listWatch_.reset();
    listKey_.reset();
    const QDate today = Clock::current().now().toLocalTime().date();
    const SupplierBonusRange r = supplierBonusRange(filter_, today);
    const QString bazaarName = keyedText(*container_->read(stringsProvider), "bazaar", "Bazaar");
    // The key holds the resolved dates, so a range that moves with today gets a new key on a new
    // day. It also holds the bazaar's name, which the query puts on that row, so a change of
    // language runs it again.
    const QString key = biz + QLatin1Char('|') + r.from.toString(Qt::ISODate) + QLatin1Char('|') + r.to.toString(Qt::ISODate) +
                        QLatin1Char('|') + bazaarName;
    if (bonusKey_ == key) return;
    bonusKey_ = key;
    if (bonusScope_) bonusScope_->deleteLater();
    bonusScope_ = new QObject(this);
    bonusWatch_ = db.watchInBackground<QList<SupplierBonus>>([biz, r, bazaarName](sqlite::Connection& c) {
      return SupplierQueries::supplierBonusBySupplierOn(c, biz, r.from, r.to, bazaarName);
    });
    bonusWatch_->listen(bonusScope_, [this](const QList<SupplierBonus>& rows) {
      // The full answer is kept apart from the shown rows, so a search can narrow or widen them
      // without a new query.
      allBonus_ = rows;
      applyBonusRows();
    });
    return;
  }
  bonusWatch_.reset();
  bonusKey_.reset();
  // The limit is part of the arguments: asking for more rows runs the query again for a longer
  // list, rather than fetching a next page to append.
  const SupplierListArgs args = supplierListArgs(filter_, query_, limit_);
  if (listKey_ && listKey_->first == biz && listKey_->second == args) return;
  listKey_ = std::pair<QString, SupplierListArgs>(biz, args);
  // The shown rows stay until the new key's rows arrive.
  if (listScope_) listScope_->deleteLater();
  listScope_ = new QObject(this);
  listWatch_ = db.watchInBackground<QList<SupplierListItem>>(
      [biz, args](sqlite::Connection& c) { return SupplierQueries::supplierListOn(c, biz, args); });
  listWatch_->listen(listScope_, [this](const QList<SupplierListItem>& rows) {
    // Compared with limit_ in scrolledTo() to tell whether there may be more rows.
    shown_ = int(rows.size());
    listAnswered_ = true;
    ++deliveries_;
    rows_->setRows(rows);
    // Row heights differ with the shop name, so the new rows need a fresh layout.
    list_->doItemsLayout();
    scheduleRender();
  });
}

// Narrows the kept answer by name, ignoring case, and adds up only the rows that remain, so the
// total on the card agrees with the list under it. With "Alpha" at 50000 and "Beta" at 30000, the
// search "al" keeps one row and a total of 50000; an empty search gives both and 80000.
void SuppliersScreen::applyBonusRows() {
  const QString q = query_.toLower();
  QList<SupplierBonus> kept;
  qint64 total = 0;
  for (const SupplierBonus& b : allBonus_) {
    if (!q.isEmpty() && !b.name.toLower().contains(q)) continue;
    kept.append(b);
    total += b.paisa;
  }
  bonusTotal_ = total;
  bonusRows_->setRows(kept);
  bonusList_->doItemsLayout();
  scheduleRender();
}

void SuppliersScreen::setFilter(const SupplierFilter& filter) {
  filter_ = filter;
  // A new filter starts from the first page again, however far the old list had grown.
  limit_ = kSupPage;
  rebuildWatches();
  scheduleRender();
}

void SuppliersScreen::openFilters() {
  if (!container_) return;
  QPointer<SuppliersScreen> self(this);
  const QString currency = walletCurrencyOf(container_->read(dbProvider), lastBiz_);
  spawn(showSupplierFilterPage(this, currency, filter_, [self](const SupplierFilter& f) {
          // The filter page may answer after this screen is gone, so the pointer is checked first.
          if (self) self->setFilter(f);
        }),
        this, QStringLiteral("supplier filters"));
}

void SuppliersScreen::applySearch() {
  // Ends a wait still running from typing, so the same text is not applied a second time.
  searchWait_.cancel();
  const QString q = search_->text().trimmed();
  // Compared after trimming, so adding a space at the end neither reloads the list nor resets its
  // limit.
  if (q == query_) return;
  query_ = q;
  limit_ = kSupPage;
  // The search text is not part of the bonus key, so rebuildWatches() would find nothing changed
  // there; the rows must be narrowed here. For the supplier list the text is in the query's
  // arguments.
  if (filter_.bonusView()) applyBonusRows();
  rebuildWatches();
  scheduleRender();
}

void SuppliersScreen::searchNow(const QString& text) {
  // Setting the text sets off textChanged, which may start the wait; the direct call after it
  // applies the text at once and cancels that wait.
  search_->setText(text);
  applySearch();
}

void SuppliersScreen::scrolledTo(int remaining) {
  // Fewer rows than the limit means the list is complete or a longer one is still on its way. With
  // 50 shown of 50 the limit grows to 100, and further scrolling does nothing while 50 are still
  // shown. If 73 arrive, 73 is under 100 and growth stops. The bonus list is loaded whole and
  // needs none of this.
  if (filter_.bonusView() || remaining > kSupNearEnd || shown_ < limit_) return;
  limit_ += kSupPage;
  rebuildWatches();
}

void SuppliersScreen::openRow(int row) {
  if (row < 0 || row >= rows_->rowCount()) return;
  AppRouter::instance().pushLocation(QStringLiteral("/supplier/") + rows_->rowAt(row).party.id());
}

void SuppliersScreen::openBonusRow(int row) {
  if (row < 0 || row >= bonusRows_->rowCount()) return;
  const auto& id = bonusRows_->rowAt(row).partyId;
  // The bazaar row has no id, so a click on it opens nothing.
  if (id && !id->isEmpty()) AppRouter::instance().pushLocation(QStringLiteral("/supplier/") + *id);
}

// Builds one chip per active condition; the conditions are independent, so several can show
// together. It reads the container without checking it, so the caller must, as render() does.
QList<ActiveFilterChip> SuppliersScreen::activeChips() {
  const Strings& s = *container_->read(stringsProvider);
  const QString currency = walletCurrencyOf(container_->read(dbProvider), lastBiz_);
  const QDate today = Clock::current().now().toLocalTime().date();
  QList<ActiveFilterChip> out;
  QPointer<SuppliersScreen> self(this);
  // Makes a chip's removal action. The change is applied to the filter as it stands when the chip
  // is clicked, so other settings made since then are kept.
  const auto change = [self](SupplierFilter::Changes c) {
    return [self, c] {
      if (self) self->setFilter(self->filter_.copyWith(c));
    };
  };
  if (filter_.bonusView()) {
    SupplierFilter::Changes c;
    c.clearBonus = true;
    out.append({change(c), keyedText(s, "supBonusHead", "Bonus given") + QStringLiteral(" \u00B7 ") + supplierBonusRangeLabel(s, filter_, today)});
  }
  if (filter_.balance) {
    SupplierFilter::Changes c;
    c.clearBalance = true;
    const QString label = *filter_.balance == u"has_balance" ? s[Txt::toPay]
                          : *filter_.balance == u"advance"   ? s[Txt::advanceGiven]
                                                             : keyedText(s, "loanSettled", "Settled");
    out.append({change(c), label});
  }
  if (filter_.hideZero) {
    SupplierFilter::Changes c;
    c.hideZero = false;
    out.append({change(c), s[Txt::hideZeroBalance]});
  }
  if (filter_.from || filter_.to) {
    SupplierFilter::Changes c;
    c.clearDates = true;
    // An open end leaves its side of the dash blank, so a filter with only a start date reads as
    // that date and a dash. The amount chip below works the same way.
    out.append({change(c), (filter_.from ? formatDateShort(*filter_.from) : QString()) + QStringLiteral(" \u2013 ") +
                               (filter_.to ? formatDateShort(*filter_.to) : QString())});
  }
  if (filter_.minPaisa || filter_.maxPaisa) {
    SupplierFilter::Changes c;
    c.clearAmounts = true;
    out.append({change(c), (filter_.minPaisa ? formatPaisa(*filter_.minPaisa, currency) : QString()) + QStringLiteral(" \u2013 ") +
                               (filter_.maxPaisa ? formatPaisa(*filter_.maxPaisa, currency) : QString())});
  }
  // Sorting by amount owed is the default and gets no chip; removing a sort chip goes back to it.
  if (filter_.sort != u"owed") {
    SupplierFilter::Changes c;
    c.sort = QStringLiteral("owed");
    out.append({change(c), filter_.sort == u"name" ? s[Txt::nameAToZDash] : s[Txt::recentlyActive]});
  }
  return out;
}

// Puts the whole current state on the widgets, whatever changed, so callers only need to update
// their fields first. It starts no queries of its own.
void SuppliersScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  bar_->setTitle(s[Txt::suppliers]);
  filterButton_->setCount(filter_.activeCount());
  // Without access the page shows only the lock and returns early, so nothing below runs and no
  // balance is worked out.
  const bool ok = allowed();
  bodyStage_->setVisible(ok);
  lock_->setVisible(!ok);
  lockIcon_->setVisible(!ok);
  if (!ok) {
    foot_->hide();
    setMutedLabel(lock_, 15);
    lockIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/lock"), 56, t.muted, devicePixelRatioF()));
    lock_->setText(s[Txt::noAccessToThis]);
    return;
  }
  const QString currency = walletCurrencyOf(container_->read(dbProvider), lastBiz_);
  const bool balances = perm("view_supplier_balances");
  const bool hidden = container_->read(balancesHiddenProvider).value();
  ctx_.currency = currency;
  ctx_.showBalances = balances;
  // One moment is taken for all rows, so they count their days from the same time until the next
  // render.
  ctx_.now = Clock::current().now();
  const bool bonus = filter_.bonusView();
  const QDate today = ctx_.now.toLocalTime().date();

  // The balance card, or the bonus card in the bonus view.
  totalsCard_->setVisible(perm("view_supplier_total"));
  BalanceHeroCard::Options o;
  o.currency = currency;
  o.hidden = hidden;
  o.eyeKey = QStringLiteral("supEye");
  QPointer<SuppliersScreen> self(this);
  o.onToggleHidden = [self] {
    if (self && self->container_) spawn(toggleBalancesHidden(QPointer<QWidget>(self.data()), self->container_), self, QStringLiteral("suppliers eye"));
  };
  if (bonus) {
    o.icon = QStringLiteral("outlined/card_giftcard");
    o.title = keyedText(s, "supBonusTotal", "Bonus received");
    // The total after the search, as applyBonusRows() left it, not that of all the rows in the
    // range.
    o.amountPaisa = bonusTotal_;
    o.amountKey = QStringLiteral("supBonusTotal");
    o.footIcon = QStringLiteral("outlined/event");
    o.footText = keyedText(s, "supBonusWindow", "Only bonus in these dates") + QStringLiteral(" \u00B7 ") + supplierBonusRangeLabel(s, filter_, today);
  } else {
    o.icon = QStringLiteral("outlined/local_shipping");
    o.title = s[Txt::colBalance];
    o.amountKey = QStringLiteral("supTotalBalance");
    // Until both totals have arrived, the figures stay unset rather than 0, which would read as a
    // settled account.
    if (totals_ && bazaar_) {
      const SupplierBalanceFigures f = supplierBalanceFigures(*totals_, *bazaar_);
      // The sign goes into the word beside the amount: a net of -2500 shows 2500 with the advance
      // word. At exactly 0 there is a status text and no side word.
      o.amountPaisa = std::llabs(f.netPaisa);
      if (f.netPaisa == 0) o.statusText = keyedText(s, "loanSettled", "Settled");
      else o.sideText = f.netPaisa > 0 ? s[Txt::toPay] : s[Txt::advanceWord];
      o.stats = {BalanceHeroStat{QStringLiteral("round/north_east"), s[Txt::toPaySuppliers], f.toPayPaisa, QStringLiteral("supTotalOwed"), {}},
                 BalanceHeroStat{QStringLiteral("round/south_west"), s[Txt::advanceWithSuppliers], f.advancePaisa,
                                 QStringLiteral("supTotalAdvance"), {}}};
    } else {
      o.stats = {BalanceHeroStat{QStringLiteral("round/north_east"), s[Txt::toPaySuppliers], std::nullopt, QStringLiteral("supTotalOwed"), {}},
                 BalanceHeroStat{QStringLiteral("round/south_west"), s[Txt::advanceWithSuppliers], std::nullopt,
                                 QStringLiteral("supTotalAdvance"), {}}};
    }
  }
  totalsCard_->setOptions(o);

  search_->setPlaceholderText(s[Txt::searchNamePhoneShop]);
  searchIcon_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/search"), 20, t.muted, devicePixelRatioF())));
  const QList<ActiveFilterChip> chips = activeChips();
  chips_->setVisible(!chips.isEmpty());
  chips_->setChips(chips, s[Txt::clear], [self] {
    // A default filter drops every chip and leaves the bonus view too. The search text is held in
    // query_, so it stays.
    if (self) self->setFilter(SupplierFilter{});
  });

  // The bazaar bucket: it answers the filter and the search, and the user may see it.
  const std::optional<qint64> net = bazaar_ ? std::optional<qint64>(bazaarNetPaisa(*bazaar_)) : std::nullopt;
  bool bucket = !bonus && bazaarAnswersFilters(filter_, net) && bazaarAnswersSearch(query_);
  // A user who may not record purchases gets the card only once the bazaar totals have arrived and
  // show purchases.
  if (!perm("record_purchase") && (!bazaar_ || bazaar_->purchasedPaisa == 0)) bucket = false;
  bazaarCard_->setVisible(bucket);
  // With balances hidden the card gets neither the net nor leave to show an amount, so its title
  // takes the full width.
  bazaarCard_->setValues(currency, hidden ? std::nullopt : net, balances && !hidden);

  // The rows, or what stands in for them.
  if (lists_->currentIndex() != (bonus ? 1 : 0)) {
    lists_->setCurrentIndex(bonus ? 1 : 0);
    listsTop_->setController(bonus ? bonusList_->verticalScrollBar() : list_->verticalScrollBar());
  }
  const int n = bonus ? bonusRows_->rowCount() : rows_->rowCount();
  const bool answered = bonus ? bonusWatch_ && bonusWatch_->lastValue().has_value() : listAnswered_;
  setMutedLabel(count_, 12.5);
  count_->setText(countText(s, n, Txt::nSuppliersOne, Txt::nSuppliers));
  count_->setVisible(n > 0);
  listsStage_->setVisible(n > 0);
  empty_->setVisible(n == 0);
  setMutedLabel(empty_, 15);
  emptyIcon_->setVisible(n == 0 && answered);
  if (n == 0 && answered)
    emptyIcon_->setPixmap(IconRegistry::pixmap(bonus ? QStringLiteral("outlined/card_giftcard") : QStringLiteral("outlined/local_shipping"),
                                               48, sky().muted, devicePixelRatioF()));
  if (!answered) empty_->clear();
  else if (bonus) empty_->setText(keyedText(s, "supBonusNone", "Nobody gave a bonus in these dates"));
  else if (!query_.isEmpty() || filter_.active()) empty_->setText(s[Txt::noResults]);
  else empty_->setText(s[Txt::noSuppliersYet]);
  // Row amounts need both the permission and balances not hidden. This is the value the delegates
  // see, as it is set before the repaints below.
  ctx_.showBalances = balances && !hidden;
  list_->viewport()->update();
  bonusList_->viewport()->update();

  const bool add = perm("manage_suppliers");
  foot_->setVisible(add);
  add_->setLabel(s[Txt::addSupplier]);
  // Wide enough for its mark and whole label, with room either side.
  add_->setMinimumWidth(int(std::ceil(QFontMetricsF(walletFont(walletControlsStyle().saveSize, 700)).horizontalAdvance(s[Txt::addSupplier]))) +
                        20 + 8 + 4 + 44);
  // The cast holds because both lists are made by footedList(). Without the button the last row
  // needs only a plain margin of 16.
  for (QListView* l : {list_, bonusList_}) static_cast<FootedListView*>(l)->setFoot(add ? kSupFabRoom : 16);
  // Lifts the arrow by 76 when the button shows. The button's least height of 52 and its margin of
  // 16 take up 68, so the arrow stays clear of it.
  listsCorner_->setContentsMargins(0, 0, 16, add ? kSupFabRoom - 16 : 0);
}

void registerSuppliersScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("SuppliersScreen"), [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
    // The dates come from the route's arguments and may be missing; the constructor turns them
    // into the starting filter, so a link can open the bonus view directly. The parent owns the
    // new screen.
    return new SuppliersScreen(c, m.args.date(QStringLiteral("bonusFrom")), m.args.date(QStringLiteral("bonusTo")), parent);
  });
}

}  // namespace qirvane
