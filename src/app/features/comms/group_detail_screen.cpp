/*
 * Shows one customer group and carries out changes to it. A background query feeds the full member
 * list and a second one runs while a search is typed; refreshRows picks between them, weaves in ad
 * slots and hands the rows to the model that the delegate paints. The row buttons are painted, not
 * widgets, so painter, tooltip and click handler must work out the same button areas. Changes run
 * as coroutines that check after each wait that the screen still lives, write through runUserWrite
 * and then request a sync; new rows come back through the watches, not by editing members_ in
 * place.
 */
#include "features/comms/group_detail_screen.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QStyledItemDelegate>
#include <QHelpEvent>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/db/app_db.h"
#include "core/engage/ads_pacing.h"
#include "core/db/queries/social_queries.h"
#include "core/db/query.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/user_write.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/people/party_picker.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/stored_image.h"
#include "features/common/khata/khata_sheets.h"
#include "features/common/kit/in_feed_ads.h"
#include "features/common/people/customer_quick_view.h"
#include "features/common/kit/highlight_pulse.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

namespace {
// Height of a member row in pixels. Ad rows take theirs from inFeedAdHeight instead.
constexpr int kMemberRow = 64;
// Side of a painted row button. Paint, the tooltip and the click handler all use it, so a new
// value moves the picture and its hit area together.
constexpr int kMemberButton = 44;
}  // namespace

QList<db::Party> groupMembersOn(sqlite::Connection& c, const QString& businessId, const QString& tagId,
                                const QString& query) {
  // The placeholders are numbered, so they bind by number and not by their place in the text:
  // businessId is ?1 although ?2 comes first. A deleted membership is dropped in the join, a
  // deleted customer in the WHERE.
  QString sql = QStringLiteral(
      "SELECT p.* FROM parties p JOIN party_tags pt ON pt.party_id = p.id AND pt.tag_id = ?2 AND pt.deleted_at IS NULL "
      "WHERE p.business_id = ?1 AND p.deleted_at IS NULL");
  if (query.isEmpty()) return query::queryList<db::PartiesTable>(c, sql + QStringLiteral(" ORDER BY p.name ASC"), businessId, tagId);
  // The 3 is the number of the placeholder that the pattern below fills: typing "ali" binds
  // "%ali%".
  sql += QStringLiteral(" AND ") + partyMatchCondition(QStringLiteral("p"), 3);
  return query::queryList<db::PartiesTable>(c, sql + QStringLiteral(" ORDER BY p.name ASC"), businessId, tagId,
                                            QStringLiteral("%") + query + QStringLiteral("%"));
}

// One member: photo (else the initial), name, the balance (with "view_balances"), the eye and, with
// "manage_tags", the remove button; the row a link pointed at glows.
class GroupMemberDelegate : public QStyledItemDelegate {
 public:
  GroupMemberDelegate(GroupDetailScreen* screen, QObject* parent) : QStyledItemDelegate(parent), screen_(screen) {}
  // The height of an ad row depends on whether a banner is loaded, which is why the screen lays
  // the list out again when the ad source changes.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (screen_ && !screen_->model_->rowAt(index.row()).member)
      return {option.rect.width(), inFeedAdHeight(screen_->ads_->loaded(), false)};
    return {option.rect.width(), kMemberRow};
  }
  // The eye reads "Details" and the red mark "Remove" under the pointer.
  bool helpEvent(QHelpEvent* e, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    // Ad rows and help events other than tooltips go to the base class; only member rows have
    // painted buttons to explain.
    if (!screen_ || !e || e->type() != QEvent::ToolTip || !screen_->model_->rowAt(index.row()).member)
      return QStyledItemDelegate::helpEvent(e, view, option, index);
    const QString tip = memberButtonTip(screen_, option.rect, e->pos().x());
    if (tip.isEmpty()) {
      // Over the name or the amount there is no tip, so one left from a button is taken away.
      // Returning true marks the event as handled.
      QToolTip::hideText();
      return true;
    }
    QToolTip::showText(e->globalPos(), tip, view);
    return true;
  }
  // Finds the button under x from the right edge inwards. For a row 400 wide starting at 0, right
  // is 391: with "manage_tags" an x above 347 is the remove button and 304 to 347 the eye; without
  // it the eye takes the outer place, above 347.
  static QString memberButtonTip(const GroupDetailScreen* screen, const QRect& rowRect, int x) {
    const Strings& s = currentStrings();
    int right = rowRect.adjusted(4, 2, -4, -2).right() - 4;
    if (screen->perm("manage_tags")) {
      if (x > right - kMemberButton) return s[Txt::remove];
      right -= kMemberButton;
    }
    return x > right - kMemberButton ? s[Txt::details] : QString();
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (!screen_) return;
    const SkyTokens& t = sky();
    const GroupRow& row = screen_->model_->rowAt(index.row());
    if (!row.member) {
      paintInFeedAd(p, option.rect, screen_->ads_->banner(), false, t.card);
      return;
    }
    const db::Party& m = *row.member;
    const bool manage = screen_->perm("manage_tags");
    const bool balances = screen_->perm("view_balances");
    // Paired with the restore at the end, so the pen, font and antialiasing of this row do not
    // leak into whatever is painted next.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The insets of the row's card. The hit tests and the highlight's margins repeat these
    // numbers, so they have to change together.
    const QRect r = option.rect.adjusted(4, 2, -4, -2);
    if (option.state & QStyle::State_MouseOver) {
      QPainterPath hover;
      hover.addRoundedRect(r, 12, 12);
      p->fillPath(hover, t.selected);
    }
    const QRectF avatar(r.left() + 10, r.center().y() - 20, 40, 40);
    // Drawing a row is what sets off the loading of its photo here: memberPhoto may start a fetch
    // and return a null image, and the row is repainted when the bytes arrive.
    const QImage photo = screen_->memberPhoto(m);
    if (!photo.isNull()) {
      QPainterPath round;
      round.addEllipse(avatar);
      // A nested save keeps the round clip to the photo; without the restore the name and buttons
      // would be cut off by it.
      p->save();
      p->setClipPath(round);
      paintImageBytes(p, avatar, photo, ImageFit::cover);
      p->restore();
    } else {
      p->setPen(Qt::NoPen);
      p->setBrush(t.selected);
      p->drawEllipse(avatar);
      p->setPen(t.primary);
      p->setFont(walletFont(16, 700));
      p->drawText(avatar, Qt::AlignCenter, m.name().left(1).toUpper());
    }

    // The right edge of the space still free. The row is filled from right to left (remove, eye,
    // amount) and the name gets what remains.
    int right = r.right() - 4;
    const QColor muted = t.muted;
    if (manage) {
      const QRect remove(right - kMemberButton, r.center().y() - kMemberButton / 2, kMemberButton, kMemberButton);
      p->drawPixmap(remove.center() - QPoint(11, 11),
                    IconRegistry::pixmap(QStringLiteral("outlined/person_remove"), 22, money().negative, p->device()->devicePixelRatioF()));
      right -= kMemberButton;
    }
    const QRect eye(right - kMemberButton, r.center().y() - kMemberButton / 2, kMemberButton, kMemberButton);
    p->drawPixmap(eye.center() - QPoint(11, 11),
                  IconRegistry::pixmap(QStringLiteral("outlined/visibility"), 22, muted, p->device()->devicePixelRatioF()));
    right -= kMemberButton + 6;
    // A settled customer, with a balance of 0, shows no amount and leaves that width to the name.
    if (balances && m.balancePaisa() != 0) {
      const QString amount = formatPaisa(m.balancePaisa(), screen_->currency_);
      p->setFont(walletFont(14, 700));
      p->setPen(m.balancePaisa() > 0 ? money().positive : money().negative);
      // The amount may take at most a third of the card: in a row 400 wide the card is 392, so the
      // cap is 130. A longer text loses its beginning, so the last digits stay readable.
      const int w = std::min(p->fontMetrics().horizontalAdvance(amount) + 4, r.width() / 3);
      p->drawText(QRect(right - w, r.top(), w, r.height()), Qt::AlignRight | Qt::AlignVCenter,
                  p->fontMetrics().elidedText(amount, Qt::ElideLeft, w));
      right -= w + 8;
    }
    const int x = int(avatar.right()) + 12;
    p->setFont(walletFont(15, 600));
    p->setPen(t.ink);
    // The floor of 10 keeps the width positive when a very narrow row leaves no space between
    // avatar and buttons.
    p->drawText(QRect(x, r.top(), std::max(10, right - x), r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(m.name(), Qt::ElideRight, std::max(10, right - x)));
    p->restore();
  }

 private:
  // Becomes null when the screen is destroyed, so sizeHint, helpEvent and paint test it before
  // they reach into the screen.
  QPointer<GroupDetailScreen> screen_;
};

namespace {
// Keeps where the pointer was let go, for the row's buttons (checked before the cast).
class GroupPressWatch : public QObject {
 public:
  GroupPressWatch(QPoint* at, QObject* parent) : QObject(parent), at_(at) {}
  // The list's clicked signal carries only an index, not a position. This filter sees the release
  // before the view acts on it, so the point is current when clicked fires. It returns false to
  // let the view handle the event as usual.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::MouseButtonPress)
      *at_ = static_cast<QMouseEvent*>(e)->position().toPoint();
    return false;
  }

 private:
  // Borrowed: it points at the screen's pressAt_, so the screen must outlive this filter, which
  // belongs to the list inside it.
  QPoint* at_;
};
}  // namespace

// The business is read once here and kept, so a later switch of the active business does not move
// an open screen. Without one no watch is started and render hides the body.
GroupDetailScreen::GroupDetailScreen(ProviderContainer& container, QString groupId, std::optional<FocusTarget> focus,
                                     QWidget* parent)
    : Screen(parent), container_(&container), id_(std::move(groupId)), focus_(std::move(focus)),
      biz_(container.read(activeBusinessIdProvider).value()) {
  setObjectName(QStringLiteral("GroupDetailScreen"));
  page_ = buildCommsPage(this, QStringLiteral("group"));
  menu_ = page_.bar->addAction(QStringLiteral("groupMenu"), QStringLiteral("round/more_vert"), QString());
  connect(menu_, &QToolButton::clicked, this, &GroupDetailScreen::openMenu);

  body_ = new QWidget;
  body_->setMaximumWidth(760);
  auto* bl = new QVBoxLayout(body_);
  bl->setContentsMargins(16, 4, 16, 0);
  bl->setSpacing(10);
  auto* head = new QHBoxLayout;
  headIcon_ = new QLabel(body_);
  count_ = new QLabel(body_);
  count_->setObjectName(QStringLiteral("groupCount"));
  count_->setFont(walletFont(14, 600));
  head->addWidget(headIcon_);
  head->addWidget(count_, 1);
  bl->addLayout(head);

  QVBoxLayout* tl = nullptr;
  totals_ = commsCard(body_, QStringLiteral("groupTotals"), &tl);
  auto* row = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  remaining_ = new QLabel(totals_);
  remaining_->setFont(walletFont(12.5, 500));
  totalAmount_ = new QLabel(totals_);
  totalAmount_->setObjectName(QStringLiteral("groupTotal"));
  totalAmount_->setFont(walletFont(24, 800));
  left->addWidget(remaining_);
  left->addWidget(totalAmount_);
  owe_ = new QLabel(totals_);
  owe_->setObjectName(QStringLiteral("groupOwe"));
  owe_->setFont(walletFont(13, 600));
  owe_->setWordWrap(true);
  owe_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addLayout(left, 1);
  row->addWidget(owe_, 1);
  tl->addLayout(row);
  bl->addWidget(totals_);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  sendMsg_ = new QPushButton(body_);
  sendMsg_->setObjectName(QStringLiteral("groupSend"));
  connect(sendMsg_, &QPushButton::clicked, this, [this] {
    if (biz_) openGroupMessage(this, container_, *biz_, id_);
  });
  add_ = new QPushButton(body_);
  add_->setObjectName(QStringLiteral("groupAdd"));
  connect(add_, &QPushButton::clicked, this, &GroupDetailScreen::addMembers);
  buttons->addWidget(sendMsg_, 1);
  buttons->addWidget(add_, 1);
  bl->addLayout(buttons);

  // The field and its clear button share one widget so that render can hide them together.
  searchRow_ = new QWidget(body_);
  auto* sl = new QHBoxLayout(searchRow_);
  sl->setContentsMargins(0, 0, 0, 0);
  search_ = new QLineEdit(searchRow_);
  search_->setObjectName(QStringLiteral("groupSearch"));
  search_->setMinimumHeight(44);
  search_->addAction(QIcon(IconRegistry::pixmap(QStringLiteral("round/search"), 20, sky().muted)), QLineEdit::LeadingPosition);
  connect(search_, &QLineEdit::textChanged, this, &GroupDetailScreen::setQuery);
  sl->addWidget(search_, 1);
  // The callback has nothing to do, because a change of the field's text reaches setQuery through
  // textChanged.
  sl->addWidget(new SearchClearButton(search_, [] {}, searchRow_));
  bl->addWidget(searchRow_);
  auto* divider = new QFrame(body_);
  divider->setFrameShape(QFrame::HLine);
  bl->addWidget(divider);

  empty_ = new QLabel(body_);
  empty_->setObjectName(QStringLiteral("groupEmpty"));
  empty_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  empty_->setContentsMargins(16, 24, 16, 24);
  empty_->setFont(walletFont(14, 500));
  bl->addWidget(empty_);
  list_ = newPaintedList(body_, true, true);
  list_->setObjectName(QStringLiteral("groupMembers"));
  // The key identifies a row: a member's id, or "ad:" and the slot number. Painted rows hold no
  // text of their own, so the accessible text role supplies the member's name; ad rows give none.
  model_ = new WatchedListModel<GroupRow>(
      nullptr, [](const GroupRow& r) { return r.key(); },
      [](const GroupRow& r, int role) {
        return role == Qt::AccessibleTextRole && r.member ? QVariant(r.member->name()) : QVariant();
      },
      this);
  ads_ = new InFeedAdSource(container, this);
  // A banner that comes or goes changes the height of the ad positions.
  connect(ads_, &InFeedAdSource::changed, this, [this] {
    list_->doItemsLayout();
    list_->viewport()->update();
  });
  // Ads switched on or off change the number of rows, not just their height, so the rows are built
  // anew.
  container.listen(showAdsProvider, this, [this](bool&) { refreshRows(); });
  list_->setModel(model_);
  list_->setItemDelegate(new GroupMemberDelegate(this, list_));
  // Mouse events arrive at the viewport, and its coordinates are those visualRect uses in the
  // click handler.
  list_->viewport()->installEventFilter(new GroupPressWatch(&pressAt_, list_));
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
    if (!i.isValid() || !model_->rowAt(i.row()).member) return;
    // A copy, so the id stays valid if the rows are replaced while one of the actions below runs.
    const db::Party m = *model_->rowAt(i.row()).member;
    // The same insets and right-to-left order as in paint. Only x is compared, so a button reacts
    // over the full height of its row. The remove area comes first because, when present, it
    // pushes the eye one button width to the left.
    const QRect r = list_->visualRect(i).adjusted(4, 2, -4, -2);
    int right = r.right() - 4;
    if (perm("manage_tags")) {
      if (pressAt_.x() > right - kMemberButton) {
        removeMember(m.id());
        return;
      }
      right -= kMemberButton;
    }
    if (pressAt_.x() > right - kMemberButton) {
      openDetails(m.id());
      return;
    }
    // A click outside the buttons opens the customer's own page.
    AppRouter::instance().pushLocation(QStringLiteral("/customer/") + m.id());
  });
  bl->addWidget(list_, 1);
  page_.layout->addWidget(centredBody(this, body_), 1);

  // These are the three permissions the screen asks for through perm; a newly used one belongs in
  // this list too.
  commsRedrawOn(this, container, {QStringLiteral("manage_tags"), QStringLiteral("chat_customers"), QStringLiteral("view_balances")});
  if (biz_) {
    AppDb& db = container.read(dbProvider);
    currency_ = db.businessCurrency(*biz_);
    if (currency_.isEmpty()) currency_ = QStringLiteral("PKR");
    // The shop's row: a currency changed while the group is open shows on the balances.
    container.listen(activeBusinessProvider, this, [this](auto&) {
      if (!container_ || !biz_) return;
      currency_ = container_->read(dbProvider).businessCurrency(*biz_);
      if (currency_.isEmpty()) currency_ = QStringLiteral("PKR");
      list_->viewport()->update();
      scheduleRender();
    });
    tagWatch_ = Phase4Queries(db).watchTags(*biz_);
    tagWatch_->listen(this, [this](const QList<db::Tag>& tags) {
      // Cleared before the search, so a group that is no longer among the tags leaves group_
      // empty: the title falls back to the general label and the menu disappears.
      group_.reset();
      for (const auto& t : tags)
        if (t.id() == id_) group_ = t;
      scheduleRender();
    });
    // The background query captures copies of the ids and no pointer to the screen, since it works
    // on a connection handed to it and must not touch the widgets.
    const QString biz = *biz_;
    const QString tag = id_;
    memberWatch_ = db.watchInBackground<QList<db::Party>>(
        [biz, tag](sqlite::Connection& c) { return groupMembersOn(c, biz, tag, QString()); });
    memberWatch_->listen(this, [this](const QList<db::Party>& rows) {
      members_ = rows;
      // Tells an empty group from one whose query has not answered yet; render says there are no
      // members only when this is set.
      membersLoaded_ = true;
      refreshRows();
    });
  }
  // The highlight over the row a link pointed at follows that row as the list scrolls
  // or its rows change.
  if (!pulsingId().isEmpty()) {
    // Waits for the next turn of the event loop, when the list has taken in the scroll or the new
    // rows. Measuring at once could place the highlight by the old layout. The screen as context
    // cancels the call if it is destroyed first.
    const auto follow = [this] { QTimer::singleShot(0, this, &GroupDetailScreen::placePulse); };
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, follow);
    connect(model_, &QAbstractItemModel::modelReset, this, follow);
    connect(model_, &QAbstractItemModel::layoutChanged, this, follow);
    connect(model_, &QAbstractItemModel::rowsInserted, this, follow);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, follow);
  }
  scheduleRender();
}

bool GroupDetailScreen::perm(const char* key) const { return commsPerm(container_, QString::fromLatin1(key)); }

QString GroupDetailScreen::title() const { return group_ ? group_->name() : currentStrings()[Txt::toolbarGroups]; }

// Only a link to a party counts. The id returned can be looked up directly in the model, because a
// member row's key is its party id.
QString GroupDetailScreen::pulsingId() const {
  return focus_ && focus_->kind == u"party" && !focus_->id.isEmpty() ? focus_->id : QString();
}

// isVisible is also false while the screen itself is hidden, so the text is empty then too.
QString GroupDetailScreen::emptyText() const { return empty_->isVisible() ? empty_->text() : QString(); }

// Outer spaces are ignored, so going from "ali" to "ali " does not restart the query. watchSearch
// runs before refreshRows because it clears the old hits, which would otherwise be shown for the
// new text.
void GroupDetailScreen::setQuery(const QString& text) {
  const QString q = text.trimmed();
  if (q == query_) return;
  query_ = q;
  watchSearch();
  refreshRows();
}

// Starts over for each new query. The earlier watch and its rows are dropped first, and
// foundLoaded_ goes back to false so that render does not report "no results" before the new query
// has answered. An empty query ends with no watch at all.
void GroupDetailScreen::watchSearch() {
  searchWatch_.reset();
  found_.clear();
  foundLoaded_ = false;
  if (query_.isEmpty() || !biz_ || !container_) return;
  const QString biz = *biz_;
  const QString tag = id_;
  const QString q = query_;
  searchWatch_ = container_->read(dbProvider).watchInBackground<QList<db::Party>>(
      [biz, tag, q](sqlite::Connection& c) { return groupMembersOn(c, biz, tag, q); });
  searchWatch_->listen(this, [this](const QList<db::Party>& rows) {
    found_ = rows;
    foundLoaded_ = true;
    refreshRows();
  });
}

// In list order and without the ad slots: the search hits while a query is set, otherwise the
// whole group.
QList<db::Party> GroupDetailScreen::shownMembers() const {
  QList<db::Party> out;
  for (const GroupRow& r : model_->rows())
    if (r.member) out.append(*r.member);
  return out;
}

// Rows of member, member, ad, member give the single position 2.
QList<int> GroupDetailScreen::adPositions() const {
  QList<int> out;
  for (int i = 0; i < model_->rows().size(); ++i)
    if (!model_->rows()[i].member) out.append(i);
  return out;
}

// Looks in the screen's own scaled images first, then at what the image source can give at once,
// and only then starts a fetch. Bytes that do not decode count as not found and lead to the fetch
// as well.
QImage GroupDetailScreen::memberPhoto(const db::Party& member) {
  const QString key = member.photoUrl().value_or(QString()).trimmed();
  if (key.isEmpty() || !container_) return {};
  if (const auto at = photos_.constFind(key); at != photos_.cend()) return *at;
  const ImageSourceSeam& seam = container_->read(imageSourceSeamProvider);
  const std::optional<QByteArray> cached = seam.peekImage ? seam.peekImage(key, true) : std::nullopt;
  if (cached) {
    const QImage image = QImage::fromData(*cached);
    // Scaled so that the shorter side is 96: a 400 by 200 photo becomes 192 by 96 and still covers
    // the avatar. The avatar is 40 wide, which leaves detail for dense displays.
    if (!image.isNull()) return photos_[key] = image.scaled(96, 96, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  }
  // Asked for once; the row shows its initial meanwhile and when there is none.
  if (seam.thumbBytes && !photosAsked_.contains(key)) {
    // Noted before the fetch starts and kept even if it fails. Otherwise each repaint of a row
    // without a photo would start another fetch.
    photosAsked_.insert(key);
    spawn(fetchPhoto(this, key), this, QStringLiteral("member photo"));
  }
  return {};
}

// Static, with its arguments by value, because the screen can be destroyed during the wait: the
// values live in the coroutine's own frame and the QPointer shows whether the screen is still
// there.
QCoro::Task<> GroupDetailScreen::fetchPhoto(QPointer<GroupDetailScreen> self, QString key) {
  if (!self || !self->container_) co_return;
  // A copy of the function, so that it stays alive across the wait whatever becomes of the
  // provider's value.
  const auto fetch = self->container_->read(imageSourceSeamProvider).thumbBytes;
  if (!fetch) co_return;
  const std::optional<QByteArray> bytes = co_await fetch(key);
  if (!self || !bytes) co_return;
  const QImage image = QImage::fromData(*bytes);
  if (image.isNull()) co_return;
  self->photos_[key] = image.scaled(96, 96, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  // The repaint makes the delegate ask memberPhoto again, which now finds the image in photos_.
  self->list_->viewport()->update();
}

// Rebuilds the list from the current query, members, hits and ad setting; whatever changes one of
// these must call it. It ends in scheduleRender because the counts, totals and empty text depend
// on the same data.
void GroupDetailScreen::refreshRows() {
  const QList<db::Party>& shown = query_.isEmpty() ? members_ : found_;
  const bool adsOn = container_ && container_->read(showAdsProvider);
  model_->setRows(withAdSlots<GroupRow>(
      shown, adsOn, [](const db::Party& p) { return GroupRow{p, -1}; }, [](int n) { return GroupRow{std::nullopt, n}; }));
  // Ad positions have a height of their own.
  const bool uniform = model_->rowCount() == shown.size();
  // With uniform sizes the list measures one row and takes the rest to be alike. That holds only
  // without ads: 20 members in 20 rows are uniform, while one ad slot makes 21 rows and turns it
  // off.
  if (list_->uniformItemSizes() != uniform) list_->setUniformItemSizes(uniform);
  // The first time the linked member is listed: brought into view and highlighted once.
  if (!pulseView_ && !pulsingId().isEmpty() && model_->indexOfKey(pulsingId()) >= 0) {
    // pulseView_ stays set once created, so later refreshes neither scroll the list away from
    // where the user is nor pulse again. The scroll comes after setRows, when the row exists in
    // the model.
    const int row = model_->indexOfKey(pulsingId());
    list_->scrollTo(model_->index(row), QAbstractItemView::PositionAtCenter);
    pulseView_ = overlayPulse(list_->viewport(), 12);
    pulseView_->setObjectName(QStringLiteral("groupFocusPulse"));
    placePulse();
    pulseView_->setActive(true);
  }
  scheduleRender();
}

void GroupDetailScreen::placePulse() {
  // Over the member card's own rounded shape inside the row.
  const int row = model_->indexOfKey(pulsingId());
  // A member that has left the list, or is filtered out by the search, gives an invalid index. The
  // margins are the card insets used in paint.
  placeOverRow(pulseView_, list_, row < 0 ? QModelIndex() : model_->index(row), QMargins(4, 2, 4, 2));
}

void GroupDetailScreen::addMembers() { spawn(addTask(this), this, QStringLiteral("group members")); }

// Looks the id up in the whole group, not in the shown rows; an unknown id does nothing. The task
// gets its own copy of the member, since members_ may be replaced while the question is open.
void GroupDetailScreen::removeMember(const QString& partyId) {
  for (const auto& m : members_)
    if (m.id() == partyId) spawn(removeTask(this, m), this, QStringLiteral("group member"));
}

void GroupDetailScreen::openDetails(const QString& partyId) {
  if (!container_) return;
  for (const auto& m : members_)
    if (m.id() == partyId) spawn(showCustomerQuickView(this, *container_, m, currency_), this, QStringLiteral("quick view"));
}

void GroupDetailScreen::rename() { spawn(renameTask(this), this, QStringLiteral("group rename")); }
void GroupDetailScreen::deleteGroup() { spawn(deleteTask(this), this, QStringLiteral("group delete")); }

void GroupDetailScreen::openMenu() {
  if (!group_ || !perm("manage_tags")) return;
  const Strings& s = currentStrings();
  // The actions can run after this function has returned, so they hold a guarded pointer instead
  // of this.
  QPointer<GroupDetailScreen> self(this);
  QList<SheetAction> rows;
  rows << SheetAction{QStringLiteral("round/edit"), s[Txt::rename], std::nullopt, [self] {
    if (self) self->rename();
  }, {}, false, QStringLiteral("groupRename")};
  rows << SheetAction{QStringLiteral("round/delete"), s[Txt::deleteAction], std::nullopt, [self] {
    if (self) self->deleteGroup();
  }, {}, true, QStringLiteral("groupDelete")};
  spawn(showActionSheet(this, rows), this, QStringLiteral("group menu"));
}

QCoro::Task<> GroupDetailScreen::addTask(QPointer<GroupDetailScreen> self) {
  if (!self || !self->container_ || !self->biz_ || !self->perm("manage_tags")) co_return;
  QStringList ids;
  // The members as the picker opens. It is given them as the starting selection, and its answer is
  // later compared with the same list to find what was ticked and unticked.
  for (const auto& m : self->members_) ids << m.id();
  auto picking = showRichPartyPickerMulti(self, *self->container_, *self->biz_, ids);
  const std::optional<QStringList> picked = co_await picking;
  if (!self || !self->container_ || !picked) co_return;
  const std::optional<QString> user = currentUserId();
  if (!user) co_return;
  AppDb& db = self->container_->read(dbProvider);
  TagRepo& tags = self->container_->read(tagRepoProvider);
  const QString biz = *self->biz_;
  const QString group = self->id_;
  // The picker's ticks and unticks, applied to the members as they stand when it
  // answers: a member another device added or took off meanwhile stays as it went.
  if (!runUserWrite(self, [&] {
        db.asOneAction([&] {
          // Read inside the same action as the write. Say the picker opened with A and B and
          // returns A and C, while D was added elsewhere: stored is A, B, D, then C is appended
          // and B removed, which leaves A, D, C.
          QStringList wanted = query::queryMapped<QString>(
              db.connection(), QStringLiteral("SELECT party_id FROM party_tags WHERE tag_id = ? AND deleted_at IS NULL"),
              [](const sqlite::Statement& st) { return st.text(0); }, group);
          for (const QString& id : *picked)
            if (!ids.contains(id) && !wanted.contains(id)) wanted << id;
          for (const QString& id : ids)
            if (!picked->contains(id)) wanted.removeAll(id);
          tags.setMembers(biz, group, *user, wanted);
        });
      }, QStringLiteral("add group members")))
    co_return;
  if (self) requestSync(*self->container_, self);
}

QCoro::Task<> GroupDetailScreen::removeTask(QPointer<GroupDetailScreen> self, db::Party member) {
  if (!self || !self->container_ || !self->biz_ || !self->perm("manage_tags")) co_return;
  const Strings& s = currentStrings();
  auto asking = confirmDialog(self, member.name(), s[Txt::remove], s[Txt::remove], QStringLiteral("Cancel"));
  const bool yes = co_await asking;
  if (!yes || !self || !self->container_) co_return;
  const std::optional<QString> user = currentUserId();
  if (!user) co_return;
  // setMembers takes the complete list, so a removal is written as everyone except this member.
  // The list is built after the answer, from members_ as it stands then, to keep changes that came
  // in while the dialog was open.
  QStringList ids;
  for (const auto& m : self->members_)
    if (m.id() != member.id()) ids << m.id();
  if (!runUserWrite(self, [&] { self->container_->read(tagRepoProvider).setMembers(*self->biz_, self->id_, *user, ids); },
                    QStringLiteral("remove group member")))
    co_return;
  requestSync(*self->container_, self);
}

QCoro::Task<> GroupDetailScreen::renameTask(QPointer<GroupDetailScreen> self) {
  if (!self || !self->group_ || !self->perm("manage_tags")) co_return;
  QString typed = self->group_->name();
  // A name the database refuses to store shows the error and is asked again as typed.
  for (;;) {
    const Strings& s = currentStrings();
    auto asked = askName(self, s[Txt::rename], s[Txt::pFullName], typed);
    const std::optional<QString> name = co_await asked;
    // A dismissed dialog or a blank name ends the task without a write. group_ is tested on every
    // round because the tag watch can clear it during the wait.
    if (!self || !self->container_ || !self->group_ || !name || name->trimmed().isEmpty()) co_return;
    TagRepo& repo = self->container_->read(tagRepoProvider);
    const db::Tag group = *self->group_;
    if (runUserWrite(self, [&] { repo.rename(group, name->trimmed()); }, QStringLiteral("rename group"))) break;
    // The untrimmed text goes back into the dialog, so the user continues from exactly what was
    // entered.
    typed = *name;
  }
  requestSync(*self->container_, self);
}

QCoro::Task<> GroupDetailScreen::deleteTask(QPointer<GroupDetailScreen> self) {
  if (!self || !self->group_ || !self->perm("manage_tags")) co_return;
  const Strings& s = currentStrings();
  // A copy taken before the wait, because the tag watch may clear or replace group_ while the
  // question is open.
  const db::Tag group = *self->group_;
  auto asking = confirmDialog(self, group.name(), s[Txt::deleteAction], s[Txt::deleteAction], QStringLiteral("Cancel"));
  const bool yes = co_await asking;
  if (!yes || !self || !self->container_) co_return;
  const std::optional<QString> user = currentUserId();
  if (!user) co_return;
  if (!runUserWrite(self, [&] { self->container_->read(tagRepoProvider).deleteGroup(group, *user); }, QStringLiteral("delete group")))
    co_return;
  requestSync(*self->container_, self);
  NavStack* nav = NavStack::of(self);
  // The page closes only when another lies beneath it. As the only page it stays open.
  if (nav && nav->count() > 1) closeWalletPage(self);
}

// Sets every widget from the stored state and changes none of that state, so it can run after any
// event and in any number.
void GroupDetailScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  page_.bar->retheme();
  page_.bar->setTitle(biz_ ? title() : QString());
  body_->setVisible(biz_.has_value());
  const bool manage = perm("manage_tags");
  menu_->setVisible(manage && group_.has_value());
  // Without a business the body is already hidden, and nothing below has data to show.
  if (!biz_) return;

  headIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/groups"), 22, t.primary, devicePixelRatioF()));
  // Counts the whole group, so the number and the totals do not change while a search narrows the
  // list.
  const int m = int(members_.size());
  count_->setText(QString::number(m) + QLatin1Char(' ') + s[Txt::customers].toLower());

  const bool balances = perm("view_balances");
  totals_->setVisible(balances && m > 0);
  commsRestyleCard(totals_);
  const GroupTotals g = groupTotals(members_);
  remaining_->setText(s[Txt::remaining]);
  commsMuted(remaining_);
  // The amount is shown without its sign and the colour tells the direction: a total of -5000 is
  // formatted as 5000 in the negative colour.
  totalAmount_->setText(formatPaisa(g.total < 0 ? -g.total : g.total, currency_));
  QPalette ap = totalAmount_->palette();
  ap.setColor(QPalette::WindowText, g.total > 0 ? money().positive : g.total < 0 ? money().negative : money().zero);
  totalAmount_->setPalette(ap);
  owe_->setText(fill(s[Txt::nOfMMembersOwe], {{QStringLiteral("{n}"), QString::number(g.owing)},
                                                {QStringLiteral("{m}"), QString::number(g.members)}}));

  sendMsg_->setVisible(perm("chat_customers") && groupMessageAvailable(container_));
  sendMsg_->setText(s[Txt::sendMessage]);
  commsStyleButton(sendMsg_, false, QStringLiteral("round/send"));
  add_->setVisible(manage);
  add_->setText(s[Txt::addMembers]);
  commsStyleButton(add_, true, QStringLiteral("outlined/person_add"));

  // Stays while a query is set even if the last member has gone, so that the text can still be
  // cleared.
  searchRow_->setVisible(m > 0 || !query_.isEmpty());
  search_->setPlaceholderText(s[Txt::searchNameOrPhone]);

  // An answered search without hits says "no results", even in an empty group. An empty group says
  // it has no members, also while a search is still unanswered. Until the first answer the text
  // stays empty and the list is shown in its place.
  QString empty;
  if (membersLoaded_ && m == 0 && query_.isEmpty()) empty = s[Txt::noMembersYet];
  else if (!query_.isEmpty() && foundLoaded_ && found_.isEmpty()) empty = s[Txt::noResults];
  else if (membersLoaded_ && m == 0) empty = s[Txt::noMembersYet];
  empty_->setText(empty);
  commsMuted(empty_);
  empty_->setVisible(!empty.isEmpty());
  // The label and the list take turns in the same space, so exactly one of the two is set visible.
  list_->setVisible(empty.isEmpty());
  list_->viewport()->update();
}

void registerGroupDetailScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("GroupDetailScreen"),
                 [](const RouteMatch& match, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   // The group's id and the optional row to highlight come from the route's
                   // arguments; the parent owns the new screen.
                   return new GroupDetailScreen(c, match.args.str(QStringLiteral("id")), match.args.focus(), parent);
                 });
}

}  // namespace qirvane
