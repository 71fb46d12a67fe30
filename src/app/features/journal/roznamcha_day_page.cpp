/*
 * Shows one day of the journal as a scrolling column: a summary board, an account strip, a heading
 * with filters, the list of lines and a box for what was not cash. A new day, filter, viewer or
 * business goes through rebuildWatch, which starts a background read; its result lands in result_,
 * and rebuild then makes the blocks around the list anew from result_, gates_ and filter_. The
 * list, its model and the empty box live as long as the page. Taps on filters and on the account
 * bar change nothing here: they go out through onFilter_ and onAccounts_, and the page follows
 * once setFilter or setAccountsOpen is called.
 */
#include "features/journal/roznamcha_day_page.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/money_format.h"
#include "core/journal/journal_rules.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/app_config_repo.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/log.h"
#include "core/util/time_util.h"
#include "db/tables/wallets.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/money/money_direction.h"
#include "features/common/money/expense_privacy.h"
#include "features/common/account/reveal_gate.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"
#include "core/prefs/user_prefs.h"
#include "core/prefs/account_notifiers.h"

namespace qirvane {


namespace {

const QirvaneTheme& jrTheme() { return ThemeController::instance().theme(); }

// Wrapping is on for each label made here, so a caller whose figure must stay on one line turns it
// off afterwards. An empty name leaves the object name unset.
QLabel* jrText(QWidget* parent, const QString& text, qreal px, int weight, const QColor& colour,
                  const QString& name = {}) {
  auto* l = new QLabel(text, parent);
  l->setFont(controls::fontPx(px, weight));
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, colour);
  l->setPalette(p);
  l->setWordWrap(true);
  if (!name.isEmpty()) l->setObjectName(name);
  return l;
}

// The parent must not be null, since its pixel ratio decides how sharp the pixmap is drawn. The
// fixed size keeps a layout from stretching the label.
QLabel* jrIcon(QWidget* parent, const QString& icon, int size, const QColor& colour) {
  auto* l = new QLabel(parent);
  l->setPixmap(IconRegistry::pixmap(icon, size, colour, parent->devicePixelRatioF()));
  l->setFixedSize(size, size);
  return l;
}

// An account's second line on one line: the provider name gives way (with an ellipsis)
// and the masked number after it always shows whole. "shownText" holds what is drawn.
class JrSubLine : public QWidget {
 public:
  // The font is set before the height, because the fixed height is measured from it. The
  // unshortened text is kept as the accessible name, where a missing half brings no stray space
  // with it.
  JrSubLine(QWidget* parent, std::optional<QString> head, std::optional<QString> tail, const QColor& colour)
      : QWidget(parent), head_(head.value_or(QString())), tail_(tail.value_or(QString())), colour_(colour) {
    setObjectName(QStringLiteral("rozAccountSub"));
    setFont(controls::fontPx(12, 500));
    // Ignored lets the layout make the line narrower than its text. With a policy that respects
    // the size hint, a long provider name would push the card wider instead of being shortened.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(fontMetrics().height());
    setAccessibleName(head_.isEmpty() ? tail_ : tail_.isEmpty() ? head_ : head_ + QLatin1Char(' ') + tail_);
    setProperty("shownText", shown());
  }
  // Measures the accessible name because it holds the full text, while shown() depends on the
  // width the widget has at the moment.
  QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(accessibleName()), fontMetrics().height()}; }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    // What fits depends on the width, so the property is worked out again at each resize to stay
    // equal to what paintEvent draws.
    setProperty("shownText", shown());
    QWidget::resizeEvent(e);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(colour_);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignVCenter | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft), shown());
  }

 private:
  // The tail and the space before it are measured first and the head gets what remains. In a width
  // of 100 with a tail part of 40, the head is shortened to 60; with a tail part of 100 or more no
  // room is left, and the tail stands alone without the space.
  QString shown() const {
    const QFontMetrics fm = fontMetrics();
    if (head_.isEmpty()) return tail_;
    if (tail_.isEmpty()) return fm.elidedText(head_, Qt::ElideRight, width());
    const int room = width() - fm.horizontalAdvance(QLatin1Char(' ') + tail_);
    const QString head = room > 0 ? fm.elidedText(head_, Qt::ElideRight, room) : QString();
    return head.isEmpty() ? tail_ : head + QLatin1Char(' ') + tail_;
  }
  QString head_, tail_;
  QColor colour_;
};

// A plain box with rounded corners and an optional border, for the page's blocks.
class JrBox : public QWidget {
 public:
  // The border is given as a colour, and one with zero alpha means no border. A gradient, when
  // given, takes the place of the fill.
  JrBox(QWidget* parent, QColor fill, QColor border, std::optional<QLinearGradient> gradient = std::nullopt)
      : QWidget(parent), fill_(fill), border_(border), gradient_(gradient) {}
  std::function<void()> onClick;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset keeps a 1 px outline, which is centred on its path, inside the widget
    // instead of cutting it at the edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (gradient_) {
      // Works on a copy whose ends are set to the present corners, so a caller supplies just the
      // colour stops and the gradient follows each resize.
      QLinearGradient g = *gradient_;
      g.setStart(r.topLeft());
      g.setFinalStop(r.bottomRight());
      p.setBrush(g);
    } else {
      p.setBrush(fill_);
    }
    p.setPen(border_.alpha() ? QPen(border_, 1) : Qt::NoPen);
    p.drawRoundedRect(r, 16, 16);
  }
  // Acts on release and only while the pointer is still inside, so sliding off the box before
  // letting go cancels the tap. A box without onClick does nothing.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (onClick && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) onClick();
  }

 private:
  QColor fill_, border_;
  std::optional<QLinearGradient> gradient_;
};

// A bare QWidget paints no background by itself, so the line shows through autoFillBackground and
// the palette's Window colour.
QWidget* jrRule(QWidget* parent, QColor colour) {
  auto* r = new QWidget(parent);
  r->setFixedHeight(1);
  r->setAutoFillBackground(true);
  QPalette p = r->palette();
  p.setColor(QPalette::Window, colour);
  r->setPalette(p);
  return r;
}

}  // namespace

// ---- Lines --------------------------------------------------------------------------

JournalLineDelegate::JournalLineDelegate(const WatchedListModel<JournalLineItem>* model, const QString* currency,
                                         QObject* parent)
    : QStyledItemDelegate(parent), model_(model), currency_(currency) {}

// Every row has the same height because rebuild sizes the whole list as the number of rows times
// kRowHeight. A row height that varied would leave a gap or cut off the last lines.
QSize JournalLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return {option.rect.width(), kRowHeight};
}

void JournalLineDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The row is taken straight from the model by its number, as the model's data roles return empty
  // values.
  const JournalLineItem& item = model_->rowAt(index.row());
  const QirvaneTheme& t = jrTheme();
  // A transfer is tested before the direction, so either leg of a transfer gets the neutral
  // colour, the swap icon and no sign, whether its direction is "in" or not.
  const bool transfer = item.tx.source() == QLatin1String("transfer");
  const bool in = item.tx.direction() == QLatin1String("in");
  const QColor colour = transfer ? t.sky.muted : in ? t.money.positive : t.money.negative;
  const QString icon = transfer ? QStringLiteral("round/swap_horiz")
                                : in ? QStringLiteral("round/south_west") : QStringLiteral("round/north_east");
  const QString sign = transfer ? QString() : in ? QStringLiteral("+") : QString(QChar(0x2212));
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  // The 3.5 px taken off above and below leaves 7 px between two neighbouring cards, though the
  // rows themselves touch.
  const QRectF r = QRectF(option.rect).adjusted(0.5, 3.5, -0.5, -3.5);
  p->setPen(QPen(t.sky.line, 1));
  p->setBrush(option.state & QStyle::State_MouseOver ? t.sky.fill : t.sky.card);
  p->drawRoundedRect(r, 12, 12);
  const bool rtl = option.direction == Qt::RightToLeft;
  // Positions are mirrored by hand for right-to-left text: the tile moves to the right edge and
  // the amount to the left one.
  const QRectF tile(rtl ? r.right() - 12 - 36 : r.left() + 12, r.center().y() - 18, 36, 36);
  p->setPen(Qt::NoPen);
  p->setBrush(controls::withAlpha(colour, 0.14));
  p->drawRoundedRect(tile, 10, 10);
  p->drawPixmap(QPointF(tile.center().x() - 10, tile.center().y() - 10),
                IconRegistry::pixmap(icon, 20, colour, p->device()->devicePixelRatioF()));
  // Stays 0 when the amount is withheld, which hands that width to the title.
  qreal amountWidth = 0;
  const QFont af = controls::fontPx(15, 800);
  if (item.amountShown) {
    const QString amount = sign + formatPaisa(item.tx.amountPaisa(), *currency_);
    amountWidth = controls::textWidth(amount, af) + 4;
    const QRectF ar(rtl ? r.left() + 12 : r.right() - 12 - amountWidth, r.top(), amountWidth, r.height());
    controls::drawText(p, ar, amount, af, colour, 1, rtl ? Qt::AlignLeft : Qt::AlignRight);
  }
  // The text gets what lies between the tile and the amount. Left to right in a row 400 wide from
  // x 0, the card runs from 0.5 to 399.5 and the tile ends at 48.5, so text starts at 60.5; an
  // amount of 80 ends it at 299.5, a width of 239.
  const qreal left = rtl ? r.left() + 12 + amountWidth + 8 : tile.right() + 12;
  const qreal right = rtl ? tile.left() - 12 : r.right() - 12 - amountWidth - 8;
  // On a very narrow row the two edges can cross, and the minimum of 20 keeps the text rectangle
  // from having a negative width.
  const qreal w = std::max<qreal>(20, right - left);
  if (item.subtitle) {
    controls::drawText(p, QRectF(left, r.top() + 9, w, 22), item.title, controls::fontPx(14.5, 700), t.sky.ink);
    controls::drawText(p, QRectF(left, r.top() + 31, w, 18), *item.subtitle, controls::fontPx(12), t.sky.muted);
  } else {
    controls::drawText(p, QRectF(left, r.top(), w, r.height()), item.title, controls::fontPx(14.5, 700), t.sky.ink);
  }
  p->restore();
}

// ---- The page ---------------------------------------------------------------------------

JournalDayPage::JournalDayPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(&container), filter_(rozDefaultFilter()) {
  // The list, the empty box and the stretch at the end are put in the column once. rebuild relies
  // on that order: it inserts its upper block at index 0 and its lower one right behind the empty
  // box.
  setObjectName(QStringLiteral("rozDayPage"));
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("rozDayScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  column_ = new QWidget(scroll_);
  column_->setAutoFillBackground(false);
  column_->setMaximumWidth(1360);
  blocks_ = new QVBoxLayout(column_);
  blocks_->setContentsMargins(12, 12, 12, 16);
  blocks_->setSpacing(10);
  list_ = newPaintedList(column_, true, true);
  list_->setObjectName(QStringLiteral("rozLines"));
  // The list does not scroll by itself, because rebuild makes it as tall as its rows and the outer
  // scroll area moves the whole column.
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  model_ = new WatchedListModel<JournalLineItem>(
      nullptr, [](const JournalLineItem& i) { return i.key(); }, [](const JournalLineItem&, int) { return QVariant(); },
      list_);
  list_->setModel(model_);
  // The delegate holds the address of currency_, not a copy, so a currency that comes with a later
  // read is used at the next repaint without telling the delegate.
  list_->setItemDelegate(new JournalLineDelegate(model_, &currency_, list_));
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
    if (!i.isValid()) return;
    const db::WalletTransaction& tx = model_->rowAt(i.row()).tx;
    AppRouter::instance().pushLocation(QStringLiteral("/wallet/") + tx.walletId() + QStringLiteral("/tx/") + tx.id());
  });
  empty_ = new QLabel(column_);
  empty_->setObjectName(QStringLiteral("rozLinesEmpty"));
  empty_->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
  empty_->setWordWrap(true);
  // The label's own text sits at its bottom while a layout inside the same label holds the icon at
  // its top. The minimum height keeps the two apart when the text is short.
  empty_->setMinimumHeight(110);
  // The box's icon above its text (filter-off when filters hide the lines, else a night).
  auto* emptyLayout = new QVBoxLayout(empty_);
  emptyLayout->setContentsMargins(0, 0, 0, 0);
  emptyIcon_ = new QLabel(empty_);
  emptyIcon_->setObjectName(QStringLiteral("rozLinesEmptyIcon"));
  emptyLayout->addWidget(emptyIcon_, 0, Qt::AlignTop | Qt::AlignHCenter);
  emptyLayout->addStretch(1);
  blocks_->addWidget(list_);
  blocks_->addWidget(empty_);
  blocks_->addStretch(1);
  // The scroll area's widget is what centredBody returns, which need not be column_. That is why
  // updatePinned measures against scroll_->widget().
  scroll_->setWidget(centredBody(scroll_, column_));
  scroll_->viewport()->setAutoFillBackground(false);
  // QScrollArea::setWidget switches background filling on for the widget it is given, so switching
  // it off has to come after that call.
  scroll_->widget()->setAutoFillBackground(false);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(scroll_);
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updatePinned(); });

  // A new viewer or business changes what may be read and needs a fresh query. Hidden balances and
  // the language change only how known figures look, so those two listeners just rebuild. None of
  // them reads a day until setDay has given a valid one.
  container.listen(walletViewerProvider, this, [this](ValueNotifier<WalletViewer>&) { refresh(); });
  container.listen(activeBusinessIdProvider, this, [this](auto&) { refresh(); });
  container.listen(balancesHiddenProvider, this, [this](BalancesHiddenNotifier&) { rebuild(); });
  container.listen(stringsProvider, this, [this](AppStrings&) { rebuild(); });
}

JournalDayPage::~JournalDayPage() = default;

// With the day unchanged, a new isToday alters only the wording of the closing line, so the page
// is redrawn from the figures it has. A different day needs a new watch, and day_ must be set
// before rebuildWatch, which reads it.
void JournalDayPage::setDay(const QDate& day, bool isToday) {
  if (day == day_ && isToday == isToday_ && watch_) return;
  const bool sameDay = day == day_;
  day_ = day;
  isToday_ = isToday;
  if (sameDay) rebuild();
  else rebuildWatch();
}

void JournalDayPage::setFilter(const RoznamchaFilter& filter) {
  if (filter == filter_) return;
  filter_ = filter;
  // The day's figures do not depend on the list's filter: the board, the account strip and
  // the pinned buttons keep the day's last known value while the lines are read again, so
  // the page keeps its height and its scroll position.
  rebuildWatch(/*keepShown=*/true);
}

// Opening or closing the strip needs no query, since the figures of the accounts are already in
// result_.
void JournalDayPage::setAccountsOpen(bool open) {
  if (open == accountsOpen_) return;
  accountsOpen_ = open;
  rebuild();
}

void JournalDayPage::refresh() { rebuildWatch(); }

QString JournalDayPage::currency() const { return currency_; }

void JournalDayPage::rebuildWatch(bool keepShown) {
  // Until a valid day is set there is nothing to ask for, so provider changes that arrive earlier
  // end here.
  if (!container_ || !day_.isValid()) return;
  const WalletViewer viewer = walletViewerOf(*container_);
  // The gates are worked out before the query because gates_.entries decides whether the read is
  // asked for rows.
  gates_ = rozGatesOf(viewer, walletsFeatureOn(), AppConfigRepo::notifiers().roznamchaEnabled.value());
  const std::optional<QString> biz = container_->read(activeBusinessIdProvider).value();
  AppDb& db = container_->read(dbProvider);
  // A provisional currency for whatever is drawn before the read returns. It is never left empty:
  // no business or a blank setting gives PKR, and a successful read replaces it.
  currency_ = biz ? walletCurrencyOf(db, biz) : QStringLiteral("PKR");
  if (currency_.isEmpty()) currency_ = QStringLiteral("PKR");
  // Without keepShown the old figures go at once and the skeleton takes their place, so one day's
  // amounts do not stand under another day. With it they stay until the new result arrives.
  if (!keepShown) result_ = {};
  const QDateTime when = localMidnight(day_);
  const RoznamchaFilter filter = filter_;
  const bool withRows = gates_.entries;
  // The query takes copies of the viewer, business, day and filter because it runs in the
  // background and may run again later. Reading members or providers from inside it would mix in
  // state that the page may be changing at that moment.
  watch_ = db.watchInBackground<JournalDayResult>([viewer, biz, when, filter, withRows](sqlite::Connection& c) {
    JournalDayResult out;
    if (!biz) {
      // An empty read, unlike a missing one, counts as loaded, so a page without a business does
      // not stay on the skeleton.
      out.read = RoznamchaDayRead{};
      return out;
    }
    try {
      // The business's wallets that are not deleted are loaded first, to work out which of them
      // this viewer may see. That set then limits the day read.
      const QList<db::Wallet> live = query::queryList<db::WalletsTable>(
          c, QStringLiteral("SELECT * FROM wallets WHERE business_id = ? AND deleted_at IS NULL"), *biz);
      const VisibleWallets only = rozOnlyWalletIds(viewer, biz, live);
      out.read = RoznamchaRepo::readOn(c, *biz, when, filter, withRows, only);
      out.currency = query::scalarOpt<QString>(c, QStringLiteral("SELECT currency FROM businesses WHERE id = ? LIMIT 1"), *biz)
                         .value_or(QString())
                         .trimmed();
    } catch (const std::exception& e) {
      // The exception is turned into text so that it reaches the page as an ordinary result.
      // rebuild shows the problem box when the result has an error and no read.
      out.error = QString::fromUtf8(e.what());
    }
    return out;
  });
  watch_->listen(this, [this](const JournalDayResult& r) {
    // The database's words go to the log; the page says "Something went wrong".
    if (!r.error.isEmpty() && r.error != result_.error) logLine("[journal] ", QStringLiteral("day read failed: ") + r.error);
    // Must follow the logging test above, which compares the new error with the previous one. That
    // way a failure repeated by successive reads is logged once, not at each of them.
    result_ = r;
    // Only a result with a read may change the currency; after a failed one the last known
    // currency stays.
    if (r.read) currency_ = r.currency.isEmpty() ? QStringLiteral("PKR") : r.currency;
    rebuild();
  });
  // The watches and id sets of the former business are dropped before new ones start, so its ids
  // cannot mask lines of this one. A reset set means "not known yet", which differs from a loaded
  // set with no ids.
  personal_.reset();
  assigned_.reset();
  personalIds_.reset();
  assignedIds_.reset();
  assignedUser_ = container_->read(assignedFilterUserIdProvider);
  // The ids of personal expenses are needed just when the viewer may not see such expenses, as
  // they tell rebuild which lines to mask.
  if (biz && !gates_.personalExpenses) {
    personal_ = watchPersonalExpenseIds(db, *biz);
    personal_->listen(this, [this](const QSet<QString>& ids) {
      personalIds_ = ids;
      rebuild();
    });
  }
  // Without an assigned user the viewer sees every entry's identity, and there is nothing to look
  // up.
  if (biz && assignedUser_) {
    assigned_ = Phase1Queries(db).watchAssignedEntryIds(*biz, *assignedUser_);
    assigned_->listen(this, [this](const QSet<QString>& ids) {
      assignedIds_ = ids;
      rebuild();
    });
  }
  // Draws the new gates and either the skeleton or the kept figures now, without waiting for the
  // watches to answer.
  rebuild();
}

// Touches no wallet data in the database: it redraws from the state the page holds and can run at
// any point, also before the first read. Work that must survive a redraw has to be kept in a
// member, since the blocks above and below the list are thrown away.
void JournalDayPage::rebuild() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const QirvaneTheme& t = jrTheme();
  // The old blocks leave the layout at once; their deletion waits for the event loop.
  for (QWidget* old : {dynamic_, tail_, pinned_}) {
    // All three are null on the first run. Later, deleteLater keeps a block alive until control is
    // back in the event loop, so a click handler inside it that leads here does not lose its
    // widget halfway.
    if (!old) continue;
    blocks_->removeWidget(old);
    old->hide();
    old->deleteLater();
  }
  // Both would otherwise point at widgets about to be deleted. Clearing them also makes
  // updatePinned return at once if the scroll bar moves before new ones exist.
  pinned_ = nullptr;
  pairAnchor_ = nullptr;
  // The build methods below fill this again in the order they run: board, account strip, then the
  // not-cash box.
  boardTexts_.clear();
  dynamic_ = new QWidget(column_);
  auto* dl = new QVBoxLayout(dynamic_);
  dl->setContentsMargins(0, 0, 0, 0);
  dl->setSpacing(10);
  blocks_->insertWidget(0, dynamic_);
  tail_ = new QWidget(column_);
  auto* tl = new QVBoxLayout(tail_);
  tl->setContentsMargins(0, 0, 0, 0);
  // The index is looked up after the upper block was inserted, because that insertion shifted the
  // others by one. The result is a place between the empty box and the stretch.
  blocks_->insertWidget(blocks_->indexOf(empty_) + 1, tail_);

  const std::optional<RoznamchaDay> day =
      result_.read ? std::optional<RoznamchaDay>(result_.read->day) : std::nullopt;
  if (gates_.board()) {
    // A read wins over an error, and with neither the page is still waiting. The skeleton's fixed
    // height holds the board's place meanwhile.
    if (day) {
      buildBoard(dl, *day);
    } else if (!result_.error.isEmpty()) {
      auto* box = new JrBox(dynamic_, t.sky.card, t.sky.line);
      box->setObjectName(QStringLiteral("rozProblem"));
      auto* bl = new QVBoxLayout(box);
      bl->setContentsMargins(16, 14, 16, 14);
      bl->addWidget(jrText(box, s[Txt::somethingWentWrong], 13, 400, t.sky.muted, QStringLiteral("rozProblemText")));
      dl->addWidget(box);
    } else {
      auto* skeleton = new JrBox(dynamic_, t.sky.fill, QColor(0, 0, 0, 0));
      skeleton->setObjectName(QStringLiteral("rozBoardSkeleton"));
      skeleton->setFixedHeight(210);
      dl->addWidget(skeleton);
    }
  }
  // The strip waits for the day, while the heading is drawn without one and shows a count of 0
  // until the rows are in.
  if (day && gates_.accounts) buildStrip(dl, *day);
  if (gates_.entries) buildHeading(dl, day);
  if (!gates_.board() && !gates_.accounts && !gates_.entries) {
    auto* lock = new QWidget(dynamic_);
    lock->setObjectName(QStringLiteral("rozLocked"));
    auto* ll = new QVBoxLayout(lock);
    ll->setContentsMargins(0, 48, 0, 0);
    auto* icon = jrIcon(lock, QStringLiteral("outlined/lock"), 40, t.sky.muted);
    ll->addWidget(icon, 0, Qt::AlignHCenter);
    auto* text = jrText(lock, s[Txt::noAccessToThis], 15, 600, t.sky.muted);
    text->setAlignment(Qt::AlignCenter);
    ll->addWidget(text);
    dl->addWidget(lock);
  }

  // The lines.
  QList<JournalLineItem> items;
  if (gates_.entries && result_.read) {
    const bool seesAll = !assignedUser_;
    for (const db::WalletTransaction& tx : result_.read->rows) {
      JournalLineItem item{tx, {}, std::nullopt, gates_.entryAmounts};
      const ZaatiMask mask = zaatiMaskOf(gates_.personalExpenses, personalIds_, tx.source(), tx.sourceId());
      // Hiding who a line concerns applies to lines whose source is "entry"; others keep their
      // note whatever the assigned ids say.
      const bool hideIdentity = tx.source() == QLatin1String("entry") &&
                                !entryLegIdentityVisible(assignedIds_, tx.sourceId(), seesAll);
      const QString note = tx.note().value_or(QString()).trimmed();
      if (mask == ZaatiMask::personal) {
        // The note is left out on purpose here, and there is no subtitle either, so the row gives
        // away nothing beyond its being a personal expense.
        item.title = s[Txt::personalExpense];
      } else if (mask == ZaatiMask::none && !hideIdentity && !note.isEmpty()) {
        // The note was trimmed, so its first line cannot be blank. A note "Rent\nMarch" gives the
        // title "Rent", with the source as the second line.
        item.title = note.section(QLatin1Char('\n'), 0, 0);
        item.subtitle = walletSourceLabel(s, tx.source());
      } else {
        // Taken for an empty note, a hidden identity or a mask that is neither none nor personal.
        // Without a subtitle the delegate uses the row's full height for the title.
        item.title = walletSourceLabel(s, tx.source());
      }
      items << item;
    }
  }
  model_->setRows(items);
  list_->setVisible(gates_.entries && !items.isEmpty());
  // Room for all rows at once, so the outer scroll area does the scrolling. It depends on the
  // delegate's uniform row height.
  list_->setFixedHeight(int(items.size()) * JournalLineDelegate::kRowHeight + 2);
  // The currency and the theme are not part of the rows, so a repaint is asked for even when the
  // rows themselves did not change.
  list_->viewport()->update();
  // The read must be in before the list counts as empty; otherwise a page that is loading would
  // claim that no money moved.
  const bool showEmpty = gates_.entries && result_.read && items.isEmpty();
  empty_->setVisible(showEmpty);
  if (showEmpty) {
    const bool filtered = rozExtraFilterCount(filter_) > 0;
    empty_->setText(filtered ? s[Txt::noEntriesMatch] : s[Txt::noMoneyMovedDay]);
    // The rule names the box itself, because the icon inside is a QLabel too and a bare QLabel
    // rule would give it the same border and padding.
    empty_->setStyleSheet(QStringLiteral("QLabel#rozLinesEmpty { color: %1; border: 1px solid %2; border-radius: 14px; "
                                         "padding: 18px; }")
                              .arg(t.sky.muted.name(), t.sky.line.name()));
    const QString icon = filtered ? QStringLiteral("round/filter_alt_off") : QStringLiteral("outlined/nights_stay");
    emptyIcon_->setPixmap(IconRegistry::pixmap(icon, 28, t.sky.muted, devicePixelRatioF()));
    emptyIcon_->setProperty("iconName", icon);
  }
  if (gates_.udhaar && result_.read &&
      (result_.read->nonCash.gaveCount > 0 || result_.read->nonCash.receivedNoAccountCount > 0))
    buildNonCash(tl, result_.read->nonCash);
  // An empty tail would still take the column's spacing, so it is hidden when nothing was built
  // into it.
  tail_->setVisible(tl->count() > 0);
  // The pinned copy was made hidden, so a redraw while scrolled down must decide here whether it
  // shows, not wait for the next scroll.
  updatePinned();
}

void JournalDayPage::buildBoard(QVBoxLayout* into, const RoznamchaDay& day) {
  const Strings& s = currentStrings();
  const QirvaneTheme& t = jrTheme();
  const bool hidden = container_->read(balancesHiddenProvider).value();
  // Carries the two colours alone; JrBox sets its ends when painting.
  QLinearGradient g;
  g.setColorAt(0, t.sky.heroStart);
  g.setColorAt(1, t.sky.heroEnd);
  auto* board = new JrBox(dynamic_, t.sky.heroStart, QColor(0, 0, 0, 0), g);
  board->setObjectName(QStringLiteral("rozBoard"));
  auto* bl = new QVBoxLayout(board);
  bl->setContentsMargins(18, 14, 18, 14);
  bl->setSpacing(8);
  const QColor white(Qt::white);
  const QColor soft = controls::withAlpha(white, 0.75);
  const auto money = [&](qint64 v) { return hidden ? rozHiddenAmount() : formatPaisa(v, currency_); };
  const auto line = [&](const QString& label, qint64 amount, qreal size) {
    auto* w = new QWidget(board);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    l->addWidget(jrText(w, label, 12.5, 600, soft));
    l->addWidget(jrText(w, money(amount), size, 800, white));
    // Keeps a plain "label: amount" copy of what the label shows, mask included, for boardTexts().
    boardTexts_ << label + QStringLiteral(": ") + money(amount);
    return w;
  };
  int blocks = 0;
  const auto add = [&](QWidget* w) {
    // The rule goes before each block except the first. Three blocks get two rules, and a block
    // left out by its gate leaves no stray rule behind.
    if (blocks++ > 0) bl->addWidget(jrRule(board, controls::withAlpha(white, 0.18)));
    bl->addWidget(w);
  };
  // The eye is made before it is known which row will carry it: the opening line if that is shown,
  // otherwise the row of flow figures.
  auto* eye = new QToolButton(board);
  eye->setObjectName(QStringLiteral("rozEye"));
  eye->setAutoRaise(true);
  eye->setIcon(QIcon(IconRegistry::pixmap(
      hidden ? QStringLiteral("outlined/visibility_off") : QStringLiteral("outlined/visibility"), 20, white, devicePixelRatioF())));
  eye->setIconSize(QSize(20, 20));
  eye->setCursor(Qt::PointingHandCursor);
  // The toggle runs asynchronously and can outlast the page or the container, so it is handed
  // guarded pointers that turn null when either is gone.
  QPointer<ProviderContainer> c = container_;
  QPointer<QWidget> self = this;
  connect(eye, &QToolButton::clicked, this, [self, c] { spawn(toggleBalancesHidden(self, c), self); });
  if (gates_.startEnd) {
    auto* top = new QWidget(board);
    auto* tl = new QHBoxLayout(top);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->addWidget(line(s[Txt::dayStart], day.openingPaisa(), 17), 1);
    tl->addWidget(eye, 0, Qt::AlignTop);
    add(top);
  }
  if (gates_.flow) {
    auto* row = new QWidget(board);
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(8);
    // A stat is led by an icon or, when the icon name is empty, by a character such as "=".
    // Received and spent drop the sign of their amount, since the label already gives the
    // direction; the day's balance keeps it.
    const auto stat = [&](const QString& lead, const QString& icon, const QString& label, qint64 v, bool sign) {
      auto* w = new QWidget(row);
      auto* l = new QVBoxLayout(w);
      l->setContentsMargins(0, 0, 0, 0);
      l->setSpacing(2);
      auto* head = new QHBoxLayout;
      head->setSpacing(4);
      if (!icon.isEmpty()) head->addWidget(jrIcon(w, icon, 14, soft));
      else head->addWidget(jrText(w, lead, 12.5, 800, soft));
      head->addWidget(jrText(w, label, 12, 600, soft), 1);
      l->addLayout(head);
      const QString text = hidden ? rozHiddenAmount() : sign ? rozSigned(v, currency_) : formatPaisa(std::abs(v), currency_);
      l->addWidget(jrText(w, text, 15, 800, white));
      boardTexts_ << label + QStringLiteral(": ") + text;
      rl->addWidget(w, 1);
    };
    stat({}, QStringLiteral("round/south_west"), s[Txt::received], day.inPaisa(), false);
    stat({}, QStringLiteral("round/north_east"), s[Txt::spent], day.outPaisa(), false);
    stat(QStringLiteral("="), {}, s[Txt::dayBalance], day.netPaisa(), true);
    if (!gates_.startEnd) rl->addWidget(eye, 0, Qt::AlignTop);
    add(row);
  }
  if (gates_.startEnd) add(line(isToday_ ? s[Txt::rightNow] : s[Txt::atDayEnd], day.closingPaisa(), 22));
  const auto note = [&](const QString& icon, const QString& text, QColor textColour, QColor iconColour) {
    auto* w = new QWidget(board);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    l->addWidget(jrIcon(w, icon, 16, iconColour), 0, Qt::AlignTop);
    // The icon and up to two lines of text, then an ellipsis.
    AutoTextContent look;
    look.text = text;
    look.style.font = controls::fontPx(12.5, 500);
    look.style.color = textColour;
    look.maxLines = 2;
    look.overflow = TextOverflow::ellipsis;
    auto* label = new AutoText(std::move(look), w);
    label->setObjectName(QStringLiteral("rozBoardNote"));
    l->addWidget(label, 1);
    boardTexts_ << text;
    add(w);
  };
  if (gates_.transfers && day.movePaisa() > 0)
    note(QStringLiteral("round/swap_horiz"),
         s[Txt::movedBetweenOwn] + QStringLiteral(": ") + formatPaisa(day.movePaisa(), currency_) +
             QStringLiteral(" \u00B7 ") + s[Txt::notCountedReceivedSpent],
         soft, soft);
  if (!day.stripComplete())
    note(QStringLiteral("outlined/info"), s[Txt::moneyOnUnreceivedAccount], white, t.money.negative);
  // With neither row built, the eye was put in no layout and would sit loose in the board's top
  // left corner.
  if (!gates_.startEnd && !gates_.flow) eye->hide();
  into->addWidget(board);
}

void JournalDayPage::buildStrip(QVBoxLayout* into, const RoznamchaDay& day) {
  if (day.accounts.isEmpty()) return;
  const Strings& s = currentStrings();
  const QirvaneTheme& t = jrTheme();
  const bool hidden = container_->read(balancesHiddenProvider).value();
  const RozEdgeGate gate = rozEdgeGate(container_->read(activeBusinessIdProvider).value(), gates_);
  qint64 sum = 0, total = 0;
  // Both totals come from one pass: sum is the day's net movement and total adds up the closing
  // balances. Accounts with 500 in and 200 out, and with 0 in and 100 out, give a sum of 300 - 100
  // = 200.
  for (const RoznamchaAccountDay& a : day.accounts) sum += a.inPaisa - a.outPaisa, total += a.closingPaisa();
  // A combined closing balance is shown only when the viewer may see the opening and closing of
  // every account. If even one is withheld, the closed bar shows the net movement instead.
  const bool every = rozEdgesEvery(day, gate);
  const QColor sumColour = sum < 0 ? t.money.negative : t.money.positive;

  auto* strip = new JrBox(dynamic_, t.sky.card, t.sky.line);
  strip->setObjectName(QStringLiteral("rozAccounts"));
  auto* sl = new QVBoxLayout(strip);
  sl->setContentsMargins(14, 10, 14, 10);
  sl->setSpacing(8);
  // A box with neither fill nor border, used for its onClick. Plain labels do not take mouse
  // events, so a tap on the texts inside reaches it as well.
  auto* header = new JrBox(strip, QColor(0, 0, 0, 0), QColor(0, 0, 0, 0));
  header->setObjectName(QStringLiteral("rozAccountsBar"));
  header->setCursor(Qt::PointingHandCursor);
  const bool open = accountsOpen_;
  QPointer<JournalDayPage> self = this;
  header->onClick = [self, open] {
    if (self && self->onAccounts_) self->onAccounts_(!open);
  };
  auto* hl = new QHBoxLayout(header);
  hl->setContentsMargins(0, 0, 0, 0);
  hl->setSpacing(10);
  hl->addWidget(jrIcon(header, QStringLiteral("outlined/account_balance_wallet"), 22, t.sky.primary));
  auto* titles = new QVBoxLayout;
  titles->setSpacing(0);
  titles->addWidget(jrText(header, s[Txt::cbAccounts] + QStringLiteral(" (") + QString::number(day.accounts.size()) +
                                          QLatin1Char(')'),
                              15, 800, t.sky.ink));
  titles->addWidget(jrText(header, open ? keyedText(s, "rozAccountsHide", "Tap to close")
                                           : keyedText(s, "rozAccountsOpen", "Open all accounts"),
                              12, 500, t.sky.muted));
  hl->addLayout(titles, 1);
  if (!open) {
    auto* summary = new QVBoxLayout;
    summary->setSpacing(0);
    // These figures stand beside the title, so wrapping is turned off to keep an amount from
    // breaking over two lines.
    const auto right = [&](QLabel* l) {
      l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      l->setWordWrap(false);
      summary->addWidget(l);
      boardTexts_ << l->text();
    };
    if (every) {
      right(jrText(header, s[Txt::atDayEnd], 11.5, 600, t.sky.muted));
      right(jrText(header, hidden ? rozHiddenAmount() : formatPaisa(total, currency_), 15, 800, t.sky.ink));
      if (sum != 0) right(jrText(header, rozSigned(sum, currency_), 12, 700, sumColour));
    } else {
      right(jrText(header, keyedText(s, "rozDayBalanceShort", "Day balance"), 11.5, 600, t.sky.muted));
      right(jrText(header, hidden ? rozHiddenAmount() : rozSigned(sum, currency_), 15, 800, sumColour));
    }
    hl->addLayout(summary);
  }
  hl->addWidget(jrIcon(header, open ? QStringLiteral("round/expand_less") : QStringLiteral("round/expand_more"), 22,
                          t.sky.muted));
  sl->addWidget(header);
  if (open) {
    for (const RoznamchaAccountDay& a : day.accounts) {
      // Asked for each account by itself, so one card can show its opening and closing while the
      // next shows just the movement.
      const bool edges = gate(a.wallet, a.walletId);
      auto* card = new JrBox(strip, t.sky.canvas, t.sky.line);
      card->setObjectName(QStringLiteral("rozAccountCard"));
      auto* cl = new QVBoxLayout(card);
      cl->setContentsMargins(14, 10, 14, 10);
      cl->setSpacing(6);
      auto* head = new QHBoxLayout;
      auto* names = new QVBoxLayout;
      names->setSpacing(0);
      names->addWidget(jrText(card, a.wallet ? walletDisplayName(s, *a.wallet) : s[Txt::unknownAccount], 14.5, 800,
                                 t.sky.ink, QStringLiteral("rozAccountName")));
      if (a.wallet) {
        const auto head = walletSubHead(s, *a.wallet);
        const auto mask = walletMaskOf(*a.wallet);
        // Either half is enough for the line; with both missing it is left out, so no blank row
        // appears under the name.
        if (head || mask) names->addWidget(new JrSubLine(card, head, mask, t.sky.muted));
      }
      head->addLayout(names, 1);
      if (a.wallet) head->addWidget(jrIcon(card, QStringLiteral("round/chevron_right"), 20, t.sky.muted));
      cl->addLayout(head);
      cl->addWidget(jrRule(card, t.sky.line));
      const auto edgeLine = [&](const QString& label, qint64 v, bool emphasis, QColor colour) {
        auto* row = new QHBoxLayout;
        row->addWidget(jrText(card, label, 12.5, 600, t.sky.muted), 1);
        auto* amount = jrText(card, hidden ? rozHiddenAmount() : formatPaisa(v, currency_), emphasis ? 16 : 13.5,
                                 emphasis ? 800 : 600, colour);
        amount->setWordWrap(false);
        row->addWidget(amount);
        cl->addLayout(row);
      };
      if (edges) {
        edgeLine(s[Txt::dayStart], a.openingPaisa, false, t.sky.muted);
        cl->addWidget(jrRule(card, t.sky.line));
      }
      auto* figs = new QHBoxLayout;
      const auto fig = [&](const QString& icon, const QString& lead, const QString& label, const QString& text,
                           QColor colour) {
        auto* w = new QVBoxLayout;
        w->setSpacing(1);
        auto* h = new QHBoxLayout;
        h->setSpacing(4);
        if (!icon.isEmpty()) h->addWidget(jrIcon(card, icon, 13, colour));
        else h->addWidget(jrText(card, lead, 12, 800, t.sky.muted));
        h->addWidget(jrText(card, label, 11.5, 600, t.sky.muted), 1);
        w->addLayout(h);
        w->addWidget(jrText(card, text, 13.5, 800, colour));
        figs->addLayout(w, 1);
      };
      // With 500 in and 200 out this is 300, drawn in the positive colour; a net of 0 counts as
      // positive too.
      const qint64 net = a.inPaisa - a.outPaisa;
      fig(QStringLiteral("round/south_west"), {}, s[Txt::received], formatPaisa(a.inPaisa, currency_), t.money.positive);
      fig(QStringLiteral("round/north_east"), {}, s[Txt::spent], formatPaisa(a.outPaisa, currency_), t.money.negative);
      fig({}, QStringLiteral("="), s[Txt::dayBalance], rozSigned(net, currency_),
          net < 0 ? t.money.negative : t.money.positive);
      cl->addLayout(figs);
      if (edges) {
        cl->addWidget(jrRule(card, t.sky.line));
        edgeLine(s[Txt::atDayEnd], a.closingPaisa(), true, t.sky.ink);
      }
      if (a.wallet) {
        // The id is copied because the account belongs to the day that rebuild passed in, which is
        // gone by the time of a tap. An account whose wallet was not found keeps its figures but
        // gets no arrow and no tap.
        const QString id = a.walletId;
        card->setCursor(Qt::PointingHandCursor);
        card->onClick = [id] { AppRouter::instance().pushLocation(QStringLiteral("/wallet/") + id); };
      }
      sl->addWidget(card);
    }
  }
  into->addWidget(strip);
}

// Lists the choices that make sense for this day, in the order clear, transfers, sources. Each
// carries its own copies of the day and filter, so it still works if a new result replaces result_
// while the sheet is open.
QList<JournalDayPage::Option> JournalDayPage::options(bool withClear) const {
  QList<Option> out;
  if (!result_.read) return out;
  const Strings& s = currentStrings();
  const RoznamchaDay day = result_.read->day;
  const RoznamchaFilter f = filter_;
  if (withClear && rozExtraFilterCount(f) > 0)
    out << Option{s[Txt::clear], QStringLiteral("round/filter_alt_off"), [] { return rozDefaultFilter(); }};
  if (day.moveCount() > 0)
    out << Option{s[Txt::transfers],
                  f.direction == QStringLiteral("transfer") ? QStringLiteral("filled/check_circle")
                                                            : QStringLiteral("round/swap_horiz"),
                  [f] { return rozToggleTransfers(f); }};
  const QStringList sources = rozFilterSources(day);
  // With a single source the choice would not narrow the list, so sources are offered from two
  // upwards.
  if (sources.size() >= 2)
    for (const QString& src : sources)
      out << Option{walletSourceLabel(s, src),
                    f.source == src ? QStringLiteral("filled/check_circle") : QStringLiteral("outlined/label"),
                    [day, f, src] { return rozChooseSource(day, f, src); }};
  return out;
}

QStringList JournalDayPage::filterOptions() const {
  QStringList out;
  for (const Option& o : options(true)) out << o.label;
  return out;
}

// The label is the key: the first option with that text is applied, and a label that matches none
// does nothing.
void JournalDayPage::chooseFilterOption(const QString& label) {
  for (const Option& o : options(true))
    if (o.label == label) {
      proposeFilter(o.apply());
      return;
    }
}

// The page does not take on the new filter by itself. With no handler set a tap has no effect.
void JournalDayPage::proposeFilter(const RoznamchaFilter& f) {
  if (onFilter_) onFilter_(f);
}

void JournalDayPage::buildHeading(QVBoxLayout* into, const std::optional<RoznamchaDay>& day) {
  const Strings& s = currentStrings();
  const QirvaneTheme& t = jrTheme();
  auto* heading = new QWidget(dynamic_);
  auto* hl = new QHBoxLayout(heading);
  hl->setContentsMargins(4, 4, 0, 0);
  const int count = result_.read ? int(result_.read->rows.size()) : 0;
  hl->addWidget(jrText(heading, s[Txt::entries] + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')'), 14,
                          800, t.sky.muted, QStringLiteral("rozLinesHeading")),
                1);
  const int extra = rozExtraFilterCount(filter_);
  // Judged by the day's own line count, not by the rows shown, so a filter that hides every line
  // does not take away the button needed to undo it. Clear is not counted as a reason to show the
  // button.
  if (day && day->lineCount() >= 1 && !options(false).isEmpty()) {
    auto* btn = new QToolButton(heading);
    btn->setObjectName(QStringLiteral("rozFilter"));
    btn->setToolTip(s[Txt::filters]);
    btn->setAutoRaise(true);
    // The tune icon carries the number of extra filters in a small badge on its corner.
    const qreal dpr = devicePixelRatioF();
    QPixmap mark(QSize(30, 28) * dpr);
    // Set before painting, so the drawing below works in logical units. At a ratio of 2 the pixmap
    // has 60 x 56 real pixels but is still drawn on as 30 x 28.
    mark.setDevicePixelRatio(dpr);
    mark.fill(Qt::transparent);
    {
      // The painter lives in its own block so that it has finished with the pixmap before the icon
      // is made from it.
      QPainter mp(&mark);
      mp.setRenderHint(QPainter::Antialiasing);
      mp.drawPixmap(QPointF(2, 4), IconRegistry::pixmap(QStringLiteral("round/tune"), 22, extra > 0 ? t.sky.primary : t.sky.ink, dpr));
      if (extra > 0) {
        // Runs from x 15 to 30, ending flush with the right edge of the 30 px pixmap.
        const QRectF badge(15, 0, 15, 15);
        mp.setPen(QPen(t.sky.card, 1.5));
        mp.setBrush(t.sky.primary);
        mp.drawEllipse(badge);
        QFont bf = font();
        bf.setPixelSize(9);
        bf.setWeight(QFont::Bold);
        mp.setFont(bf);
        mp.setPen(t.scheme.onPrimary);
        mp.drawText(badge, Qt::AlignCenter, QString::number(extra));
      }
    }
    btn->setIcon(QIcon(mark));
    btn->setIconSize(QSize(30, 28));
    btn->setToolButtonStyle(Qt::ToolButtonIconOnly);
    btn->setProperty("badgeCount", extra);
    btn->setCursor(Qt::PointingHandCursor);
    connect(btn, &QToolButton::clicked, this, [this] {
      QList<SheetAction> actions;
      QPointer<JournalDayPage> self = this;
      // The options are gathered at the moment of the tap, so the sheet's check marks match the
      // filter then in force. The page is held by a guarded pointer because it may be gone before
      // a choice is made.
      for (const Option& o : options(true)) {
        auto apply = o.apply;
        actions << SheetAction{o.icon, o.label, std::nullopt, [self, apply] {
                                 if (self) self->proposeFilter(apply());
                               }};
      }
      spawn(showActionSheet(this, actions), this);
    });
    hl->addWidget(btn);
  }
  into->addWidget(heading);
  if (extra > 0 && day) {
    auto* chips = new QWidget(dynamic_);
    chips->setObjectName(QStringLiteral("rozFilterChips"));
    auto* cl = new QHBoxLayout(chips);
    cl->setContentsMargins(0, 0, 0, 0);
    const auto chip = [&](const QString& label, std::function<RoznamchaFilter()> next) {
      // The two spaces before the cross matter: filterChips() cuts the text at the first double
      // space to get the label back.
      auto* b = new QPushButton(label + QStringLiteral("  \u2715"), chips);
      b->setObjectName(QStringLiteral("rozFilterChip"));
      b->setCursor(Qt::PointingHandCursor);
      QPointer<JournalDayPage> self = this;
      connect(b, &QPushButton::clicked, this, [self, next] {
        if (self) self->proposeFilter(next());
      });
      cl->addWidget(b);
    };
    const RoznamchaFilter f = filter_;
    if (f.direction == QStringLiteral("transfer")) chip(s[Txt::transfers], [] { return rozDefaultFilter(); });
    if (f.source)
      chip(walletSourceLabel(s, *f.source), [f] { return f.copyWith(std::nullopt, std::nullopt, false, true); });
    cl->addStretch(1);
    into->addWidget(chips);
  }
  if (day && day->lineCount() >= 1) {
    // Called twice, for the pair in the column and for its pinned copy, so both show the same
    // amounts and the same active side. Without the flow gate the buttons have no amounts under
    // them.
    const auto makePair = [this, day](QWidget* parent) {
      const Strings& s = currentStrings();
      const RoznamchaFilter f = filter_;
      std::optional<QString> inSub, outSub;
      if (gates_.flow) inSub = formatPaisa(day->inPaisa(), currency_), outSub = formatPaisa(day->outPaisa(), currency_);
      QPointer<JournalDayPage> self = this;
      return new InOutPair(
          s[Txt::received], s[Txt::spent], inSub, outSub, f.direction == QStringLiteral("in"),
          f.direction == QStringLiteral("out"),
          [self, f] {
            // A tap on the side that is already active proposes nothing, which spares a needless
            // read.
            if (self && f.direction != QStringLiteral("in")) self->proposeFilter(f.copyWith(QStringLiteral("in")));
          },
          [self, f] {
            if (self && f.direction != QStringLiteral("out")) self->proposeFilter(f.copyWith(QStringLiteral("out")));
          },
          QStringLiteral("rozInBtn"), QStringLiteral("rozOutBtn"), parent);
    };
    pairAnchor_ = makePair(dynamic_);
    into->addWidget(pairAnchor_);
    // A child of the scroll area itself rather than of the column, so it stays in place while the
    // content moves under it.
    auto* pinned = new JrBox(scroll_, t.sky.canvas, QColor(0, 0, 0, 0));
    pinned->setObjectName(QStringLiteral("rozPinned"));
    auto* pl = new QVBoxLayout(pinned);
    pl->setContentsMargins(12, 8, 12, 8);
    InOutPair* copy = makePair(pinned);
    // The copy gets other object names, so that a search by name does not confuse it with the pair
    // in the column.
    copy->inButton()->setObjectName(QStringLiteral("rozInBtnPinned"));
    copy->outButton()->setObjectName(QStringLiteral("rozOutBtnPinned"));
    pl->addWidget(copy, 0, Qt::AlignVCenter);
    pinned->hide();
    pinned_ = pinned;
  }
}

// Shows the pinned pair once the top of the original has scrolled out of view. Runs on each scroll
// and at the end of each rebuild, and does nothing when the day has no pair.
void JournalDayPage::updatePinned() {
  if (!pinned_ || !pairAnchor_) return;
  const int y = pairAnchor_->mapTo(scroll_->widget(), QPoint(0, 0)).y();
  // Both numbers are pixels from the top of the content. With the pair at 300, a scroll value of
  // 300 still shows the original, and 301 brings up the copy.
  const bool pin = scroll_->verticalScrollBar()->value() > y;
  if (pin) {
    // The pinned header's height follows the text size: the pair's two lines (or one
    // without the flow figures) and the header's and buttons' insets.
    const int h = std::max(inOutStickyExtent(this, gates_.flow), pairAnchor_->height() + 16);
    // Takes the viewport's left edge and width so that the bar does not cover a scroll bar. The 16
    // px in the height are the bar's own margins, 8 above and 8 below: a pair 56 high needs at
    // least 72.
    pinned_->setGeometry(scroll_->viewport()->geometry().left(), 0, scroll_->viewport()->width(), h);
    // The bar and the viewport are siblings, so it has to be lifted above the content to be seen.
    pinned_->raise();
  }
  pinned_->setVisible(pin);
}

// The caller has checked that at least one of the two counts is above zero, so the box does not
// appear with a bare title. Each row then depends on its own count.
void JournalDayPage::buildNonCash(QVBoxLayout* into, const RoznamchaNonCash& n) {
  const Strings& s = currentStrings();
  const QirvaneTheme& t = jrTheme();
  auto* box = new JrBox(tail_, t.sky.fill, t.sky.line);
  box->setObjectName(QStringLiteral("rozNonCash"));
  auto* bl = new QVBoxLayout(box);
  bl->setContentsMargins(14, 10, 14, 12);
  bl->setSpacing(8);
  bl->addWidget(jrText(box, s[Txt::notCash], 13, 800, t.sky.muted));
  const auto row = [&](const QString& icon, const QString& top, const QString& bottom) {
    auto* r = new QHBoxLayout;
    r->setSpacing(10);
    r->addWidget(jrIcon(box, icon, 20, t.sky.muted), 0, Qt::AlignTop);
    auto* col = new QVBoxLayout;
    col->setSpacing(1);
    col->addWidget(jrText(box, top, 13, 600, t.sky.ink));
    col->addWidget(jrText(box, bottom, 13.5, 800, t.sky.ink));
    r->addLayout(col, 1);
    bl->addLayout(r);
    boardTexts_ << top + QStringLiteral(": ") + bottom;
  };
  if (n.gaveCount > 0)
    row(QStringLiteral("round/call_made"), s[Txt::creditGivenToday],
        formatPaisa(n.gavePaisa, currency_) + QStringLiteral(" \u00B7 ") + QString::number(n.gaveCount) +
            QLatin1Char(' ') + s[Txt::khatasLower]);
  if (n.receivedNoAccountCount > 0)
    row(QStringLiteral("outlined/help_outline"),
        QString::number(n.receivedNoAccountCount) + QLatin1Char(' ') + s[Txt::paymentsNoAccount],
        formatPaisa(n.receivedNoAccountPaisa, currency_));
  into->addWidget(box);
}

QStringList JournalDayPage::boardTexts() const { return boardTexts_; }

QStringList JournalDayPage::lineTitles() const {
  QStringList out;
  for (const JournalLineItem& i : model_->rows()) out << i.title;
  return out;
}

QStringList JournalDayPage::lineAmounts() const {
  QStringList out;
  // A withheld amount gives an empty string instead of being skipped, so the entries stay in step
  // with those of lineTitles().
  for (const JournalLineItem& i : model_->rows()) out << (i.amountShown ? formatPaisa(i.tx.amountPaisa(), currency_) : QString());
  return out;
}

// Finds the label by its object name in the current block. The result is empty before the first
// rebuild and when the entries are not shown.
QString JournalDayPage::headingText() const {
  auto* l = dynamic_ ? dynamic_->findChild<QLabel*>(QStringLiteral("rozLinesHeading")) : nullptr;
  return l ? l->text() : QString();
}

// isVisibleTo asks whether the box would show within this page, so the answer is right even while
// the page itself is not on screen.
QString JournalDayPage::emptyText() const { return empty_->isVisibleTo(this) ? empty_->text() : QString(); }

QStringList JournalDayPage::filterChips() const {
  QStringList out;
  if (!dynamic_) return out;
  // Searches the current block alone; chips of an earlier one may still await deletion but hang
  // under their own old parent.
  for (auto* b : dynamic_->findChildren<QPushButton*>(QStringLiteral("rozFilterChip")))
    out << b->text().section(QStringLiteral("  "), 0, 0);
  return out;
}

}  // namespace qirvane
