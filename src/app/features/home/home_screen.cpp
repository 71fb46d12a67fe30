/*
 * Builds the home page: a fixed bar with the business name and the bells, over a scrolled body
 * that is replaced as a whole. Provider listeners and database or preference watches write into
 * state_ and ask for a render through scheduleRender(). render() refreshes the bar each time,
 * starts the watches for the current business, and joins what the body depends on into a key. The
 * body is built again when that key differs from builtKey_, so a change the key does not hold,
 * such as language, mode or rights, must clear builtKey_ first. Hooks and the registration of the
 * home tab close the code.
 */
#include "features/home/home_screen.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include <qcoro/qcorotask.h>

#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/phase1_queries.h"
#include "core/media/upload_service.h"
#include "db/tables/businesses.h"
#include "core/db/queries/social_queries.h"
#include "core/repos/entry_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/util/log.h"
#include "core/util/errors.h"
#include "core/auth/permission_providers.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/responsive/window_class.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/home/announcement_banner.h"
#include "features/home/edit_shortcuts_page.h"
#include "features/home/home_editor_screens.h"
#include "features/home/home_balances.h"
#include "features/common/comms/chat_providers.h"
#include "features/common/home/home_calls.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/home/notification_bell.h"
#include "features/common/home/home_charts.h"
#include "features/home/home_group_card.h"
#include "features/home/outbox_warning_banner.h"
#include "features/common/khata/khata_quick_view.h"
#include "core/text/auto_text.h"
#include "features/common/kit/ad_card.h"
#include "features/common/home/learn_cta_card.h"
#include "features/common/home/referral_promo.h"
#include "features/common/people/customer_login.h"
#include "features/common/people/party_picker.h"
#include "core/util/async.h"
#include "core/nav/shell_actions.h"
#include "core/providers/shared_providers.h"
#include "l10n/text_fields.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/pull_refresh.h"
#include "features/common/kit/turning_spinner.h"
#include "features/common/kit/user_write.h"

namespace qirvane {

namespace {

// Measures of the home page.
struct HomePageStyle {
  int narrowSide = 16;
  int narrowTop = 4;
  int wideLeft = 20, wideTop = 8, wideRight = 20, wideBottom = 28;
  int wideMax = 1360;
  // Compared with the width of the scroll viewport, not of the window: at 899 the wide page stacks
  // its cards, at 900 it sets them side by side.
  int wideSplit = 900;
  int flowMinHeight = 168;
  int pencil = 32;
};
const HomePageStyle& pageStyle() {
  static const HomePageStyle s;
  return s;
}

// A painted card with a centred column: icon, text and a filled button.
class EmptyHomeCard : public QWidget {
 public:
  EmptyHomeCard(const QString& text, const QString& button, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("homeEmptyCard"));
    auto* col = new QVBoxLayout(this);
    // The card is painted 12 below the widget's top and 4 above its bottom, so the sums read as
    // outer gap plus inner padding: 18 above the icon and 14 under the button. Keep them in step
    // with the insets in paintEvent.
    col->setContentsMargins(16, 12 + 18, 16, 4 + 14);
    col->setSpacing(10);
    auto* icon = new QLabel(this);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/dashboard_customize"), 30, sky().accent, devicePixelRatioF()));
    col->addWidget(icon);
    // 13.5 points, muted and centred, at most three lines.
    AutoTextContent look;
    look.text = text;
    look.style.font = controls::fontPx(13.5);
    look.style.color = sky().muted;
    look.maxLines = 3;
    look.overflow = TextOverflow::ellipsis;
    look.align = Qt::AlignHCenter;
    auto* label = new AutoText(look, this);
    label->setObjectName(QStringLiteral("homeEmptyText"));
    // With the horizontal hint ignored, a long text takes the width of the column and wraps or
    // ends in an ellipsis there instead of widening the card.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    col->addWidget(label);
    auto* b = new QPushButton(button, this);
    b->setObjectName(QStringLiteral("homeEmptyMakeIt"));
    b->setProperty("qirvaneButton", QStringLiteral("filled"));
    connect(b, &QPushButton::clicked, this, [] { AppRouter::instance().pushLocation(QStringLiteral("/home-layout")); });
    col->addWidget(b, 0, Qt::AlignHCenter);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(sky().line, 1));
    p.setBrush(sky().card);
    // The half units put the 1-wide outline on pixel centres, so it stays sharp. The 12 and 4 in
    // the insets are the outer gaps counted in the layout margins.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 12.5, -0.5, -4.5), 20, 20);
  }
};

// The 32-point round pencil over the shortcuts card.
class EditPencil : public QToolButton {
 public:
  explicit EditPencil(QWidget* parent) : QToolButton(parent) {
    setObjectName(QStringLiteral("homeEditShortcuts"));
    setFixedSize(pageStyle().pencil, pageStyle().pencil);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // One unit is kept free on each side so that the outline of the circle is not cut off at the
    // edge of the widget.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(sky().line, 1));
    p.setBrush(sky().card);
    p.drawEllipse(r);
    // 8 is half of the 16-wide icon, which centres it in the circle.
    p.drawPixmap(QPointF(r.center().x() - 8, r.center().y() - 8),
                 IconRegistry::pixmap(QStringLiteral("round/edit"), 16, sky().accent, devicePixelRatioF()));
  }
};

}  // namespace

// Cuts the visible blocks at the calls block, so that the narrow page can put its banners between
// the two parts. For group, calls, learn the result is before = group, calls set, after = learn.
// hasMainContent looks at the whole visible list, so a group standing after the calls counts too.
HomeBlockSplit splitHomeBlocks(const HomeLayout& layout) {
  HomeBlockSplit split;
  const QList<HomeBlock> visible = layout.visible();
  int callsAt = -1;
  for (int i = 0; i < visible.size(); ++i) {
    // With several calls blocks the last one sets the cut, and the earlier ones stay in the first
    // part as plain blocks.
    if (visible[i].kind == HomeBlockKind::calls) callsAt = i;
    if (visible[i].kind == HomeBlockKind::group || visible[i].kind == HomeBlockKind::balances) split.hasMainContent = true;
  }
  // Without a calls block everything lands in the first part and calls stays empty, which callers
  // have to test before use.
  if (callsAt < 0) {
    split.before = visible;
    return split;
  }
  split.before = visible.mid(0, callsAt);
  split.calls = visible[callsAt];
  split.after = visible.mid(callsAt + 1);
  return split;
}

HomeScreen::HomeScreen(ProviderContainer& container, QWidget* parent) : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("HomeScreen"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("homeAppBar"));
  auto* bl = new QHBoxLayout(bar);
  bl->setContentsMargins(16, 8, 8, 4);
  title_ = new HomeBarTitle(bar);
  title_->setObjectName(QStringLiteral("homeBusinessName"));
  QFont tf = title_->font();
  tf.setPixelSize(19);
  tf.setWeight(QFont::ExtraBold);
  title_->setFont(tf);
  title_->setCursor(Qt::PointingHandCursor);
  // A QLabel has no click signal, so taps on the name and on the arrow are caught in
  // eventFilter().
  title_->installEventFilter(this);
  bl->addWidget(title_);
  // The drop-down mark right after the name; a tap on it opens the switcher as well.
  titleArrow_ = new QLabel(bar);
  titleArrow_->setObjectName(QStringLiteral("homeBusinessArrow"));
  titleArrow_->setCursor(Qt::PointingHandCursor);
  titleArrow_->installEventFilter(this);
  bl->addWidget(titleArrow_);
  bl->addStretch(1);
  alerts_ = new HomeAlertsBell(bar);
  alerts_->setObjectName(QStringLiteral("homeAlerts"));
  connect(alerts_, &QToolButton::clicked, this, [] { AppRouter::instance().pushLocation(QStringLiteral("/alerts")); });
  bl->addWidget(alerts_);
  // The warning mark with the count as its badge.
  duplicates_ = new HomeAlertsBell(bar);
  duplicates_->setObjectName(QStringLiteral("homeDuplicates"));
  // Hidden until a render finds flagged duplicates and the right to delete entries.
  duplicates_->hide();
  connect(duplicates_, &QToolButton::clicked, this, [] { AppRouter::instance().pushLocation(QStringLiteral("/duplicates")); });
  bl->addWidget(duplicates_);
  customize_ = new QToolButton(bar);
  customize_->setObjectName(QStringLiteral("homeCustomize"));
  customize_->setAutoRaise(true);
  customize_->setIconSize(QSize(22, 22));
  connect(customize_, &QToolButton::clicked, this, [] { AppRouter::instance().pushLocation(QStringLiteral("/home-layout")); });
  bl->addWidget(customize_);
  bl->addSpacing(4);
  col->addWidget(bar);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("homeScroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  col->addWidget(scroll_, 1);
  puller_ = pullToSync(scroll_, container);

  try {
    // Read just to find out whether a database is there. On failure the constructor ends with
    // hasDb_ false and no listeners, and render() then returns at once, so the page keeps its bar
    // and an empty scroll area.
    container.read(dbProvider);
  } catch (const AppError&) {
    // A container without the boot's database (before an account opens): a bare page.
    hasDb_ = false;
    return;
  }
  followBusiness();
  // The unread counts show in the bar, which each render refreshes, so builtKey_ stays and the
  // body is not built again for a new message.
  container.listen(notificationsUnreadProvider, this, [this](AsyncCell<qint64>&) { scheduleRender(); });
  container.listen(unreadMessagesProvider, this, [this](AsyncCell<qint64>&) { scheduleRender(); });
  // Texts are set while the body is being built and the language is not part of the key. Without
  // clearing the key, render() would keep the body in the old language. The same holds for the
  // three listeners below, whose values decide which cards appear.
  container.listen(stringsProvider, this, [this](AppStrings&) { builtKey_.clear(); scheduleRender(); });
  container.listen(appModeProvider, this, [this](AppModeNotifier&) { builtKey_.clear(); scheduleRender(); });
  container.listen(homeFeatureSwitchesProvider, this, [this](HomeFeatureSwitchesNotifier&) { builtKey_.clear(); scheduleRender(); });
  container.listen(myMembershipProvider, this, [this](AsyncCell<std::optional<db::BusinessMember>>&) {
    builtKey_.clear();
    scheduleRender();
  });
  startUpRepair();
  scheduleRender();
}

HomeBarTitle::HomeBarTitle(QWidget* parent) : QLabel(parent) { setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred); }

// A minimum width of 0 lets the layout squeeze the name. With the label's own hint, a long
// business name would push the buttons out of the bar.
QSize HomeBarTitle::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void HomeBarTitle::paintEvent(QPaintEvent*) {
  // One line; a name too long for the bar ends in an ellipsis.
  QPainter p(this);
  p.setFont(font());
  p.setPen(palette().color(QPalette::WindowText));
  const QRect r = contentsRect();
  // The text is shortened while painting, so text() still returns the full name and a wider bar
  // shows more of it without a new setText.
  p.drawText(r, Qt::AlignVCenter | Qt::AlignLeading, fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
}

HomeAlertsBell::HomeAlertsBell(QWidget* parent) : QToolButton(parent) {
  setAutoRaise(true);
  setIconSize(QSize(22, 22));
  setCursor(Qt::PointingHandCursor);
}

void HomeAlertsBell::setCounts(qint64 alerts, qint64 messages) {
  // Each render calls this, so equal counts return before asking for a repaint.
  if (alerts == alerts_ && messages == messages_) return;
  alerts_ = alerts;
  messages_ = messages;
  update();
}

// Three answers: a text to paint as a count, an empty string for a plain dot, and nothing for no
// badge. Alerts win over messages: 3 alerts and 5 messages give the text for 3, no alerts and 5
// messages give the dot, and none of either gives nothing.
std::optional<QString> HomeAlertsBell::badge() const {
  if (alerts_ >= 1) return NotificationBell::badgeText(alerts_);
  if (messages_ > 0) return QString();
  return std::nullopt;
}

void HomeAlertsBell::paintEvent(QPaintEvent* e) {
  // The button paints first so that the badge lies on top of the icon.
  QToolButton::paintEvent(e);
  const std::optional<QString> text = badge();
  if (!text) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor red = money().negative;
  if (text->isEmpty()) {
    p.setPen(Qt::NoPen);
    p.setBrush(red);
    p.drawEllipse(QRectF(width() / 2.0 + 3, 6, 8, 8));
    return;
  }
  p.setFont(walletFont(10, 800));
  // The badge grows with its text but is at least as wide as its height of 16. A text 6 wide gives
  // 14, raised to 16, and with the radius of 8 that is a circle; a text 20 wide gives a pill of
  // 28.
  const qreal w = std::max<qreal>(16, p.fontMetrics().horizontalAdvance(*text) + 8);
  const QRectF badgeRect(width() / 2.0 + 1, 2, w, 16);
  QPainterPath path;
  path.addRoundedRect(badgeRect, 8, 8);
  p.fillPath(path, red);
  p.setPen(Qt::white);
  p.drawText(badgeRect, Qt::AlignCenter, *text);
}

void HomeScreen::startUpRepair() {
  // One-off repair of old installment dates in the businesses this owner owns.
  const std::optional<QString> mode = container_->read(appModeProvider).value();
  const std::optional<QString> user = currentUserId();
  // The repair runs just in shopkeeper mode with a known user, because the businesses to repair
  // are looked up by their owner.
  if (!mode || *mode != appmode::kShopkeeper || !user) return;
  try {
    const QSet<QString> owned = Phase2Queries(container_->read(dbProvider)).ownedBusinessIds(*user);
    container_->read(entryRepoProvider).healPrincipalDatesOnce(QStringList(owned.begin(), owned.end()));
  } catch (const std::exception& e) {
    // A failed repair is logged and goes no further: this runs inside the constructor, where an
    // exception would keep the home page from opening.
    logLine("[home] ", QStringLiteral("date repair skipped: ") + QString::fromUtf8(e.what()));
  }
}

// Called on each render, so it has to be cheap when nothing changed: the same business with a
// running watch, or still no business, returns at once. A new business drops the old watch and
// sets the count back to 0, so the former business's number is not shown for the new one.
void HomeScreen::followDuplicates() {
  const QString biz = state_.business ? state_.business->id : QString();
  if (biz == duplicatesFor_ && (duplicatesWatch_ || biz.isEmpty())) return;
  duplicatesFor_ = biz;
  // The listener hangs on this context object. It goes before the watch is replaced, so rows of
  // the former business can't write into duplicateCount_ any more.
  delete duplicatesContext_.data();
  duplicatesWatch_.reset();
  duplicateCount_ = 0;
  if (biz.isEmpty()) return;
  duplicatesContext_ = new QObject(this);
  duplicatesWatch_ = Phase1Queries(container_->read(dbProvider)).watchFlaggedDuplicates(biz);
  duplicatesWatch_->listen(duplicatesContext_, [this](const QList<db::Entry>& rows) {
    // The count is not in the body key, so the render this leads to changes the warning mark in
    // the bar and leaves the body alone.
    duplicateCount_ = rows.size();
    scheduleRender();
  });
}

// The active id and the list of businesses come from two sources and may arrive in either order.
// Each listener stores its part and calls pickBusiness(), which copes with the other part still
// missing.
void HomeScreen::followBusiness() {
  container_->listen(activeBusinessIdProvider, this, [this](ActiveBusinessNotifier& n) {
    state_.activeId = n.value();
    pickBusiness();
  }, true);
  container_->listen(businessesProvider, this, [this](AsyncCell<QList<db::Business>>& c) {
    // Kept apart from the list, because an empty list can mean either that nothing is loaded yet
    // or that there are no businesses. pickBusiness() draws conclusions from a missing row just
    // when this is true.
    state_.businessesLoaded = c.value().hasValue();
    state_.businesses = c.value().hasValue() ? c.value().value() : QList<db::Business>();
    pickBusiness();
  }, true);
}

// Finds the row of the active id in the loaded list and copies the id, name and currency the page
// needs. The result is cleared first, so an unknown id or a deleted row leaves no business and
// render() shows the waiting ring.
void HomeScreen::pickBusiness() {
  state_.business.reset();
  for (const db::Business& b : state_.businesses)
    if (state_.activeId && b.id() == *state_.activeId && !b.deletedAt())
      state_.business = Business{b.id(), b.name(), b.currency()};
  // Only a row that says it was deleted counts: a business not pulled yet is no reason to leave.
  if (state_.businessesLoaded && state_.activeId && !state_.business && leaving_ != *state_.activeId) {
    // The list can't tell a deleted business from one that has not arrived, so the table is asked
    // directly. No row means keep waiting; a row with a deletion time means leave.
    const auto gone = query::queryOne<db::BusinessesTable>(
        container_->read(dbProvider).connection(), QStringLiteral("SELECT * FROM businesses WHERE id = ?"), *state_.activeId);
    if (gone && gone->deletedAt()) {
      // Set before the task starts: the providers can call pickBusiness() again while the deletion
      // is running, and the test on leaving_ then keeps a second task from starting for the same
      // id.
      leaving_ = *state_.activeId;
      spawn(leaveDeletedBusiness(this, leaving_), this, QStringLiteral("home: deleted business"));
    }
  }
  scheduleRender();
}

// Takes the screen as a QPointer and the id by value, because the screen can be destroyed while
// the deletion is awaited. After the await, self has to be tested again before it counts as alive.
QCoro::Task<> HomeScreen::leaveDeletedBusiness(QPointer<HomeScreen> self, QString businessId) {
  if (!self || !self->container_) co_return;
  AppDb& db = self->container_->read(dbProvider);
  // The folder is worked out before the await, while the container is known to be there;
  // afterwards it could no longer be reached through self.
  const QString media = mediaFolderOf(db);
  {
    auto deleting = db.deleteBusinessLocal(businessId);
    co_await deleting;
  }
  // Files go after the rows, and before the test on self, so this step does not depend on the
  // screen still being open. Just the jump to the splash page does.
  clearBusinessMedia(media, businessId);
  if (!self) co_return;
  AppRouter::instance().go(QStringLiteral("/splash"));
}

void HomeScreen::ensureShortcutsLoaded() {
  if (!state_.business || !container_) return;
  // The default number of shortcuts follows the window's width, or the widget's own while it has
  // no window. resizeEvent() uses the same expression, and the two must agree, or a resize would
  // ask for a render each time.
  const int n = defaultShortcutCountFor(window() ? window()->width() : width());
  // The running watch is kept while both the business and the count are the same. A change of
  // either one starts a new watch, since the count is passed to it.
  if (state_.shortcutsFor == state_.business->id && state_.shortcutCount == n && shortcutWatch_) return;
  state_.shortcutsFor = state_.business->id;
  state_.shortcutCount = n;
  delete shortcutContext_.data();
  shortcutContext_ = new QObject(this);
  shortcutWatch_ = watchHomeActionIds(container_->read(userPrefsProvider), state_.business->id, n);
  shortcutWatch_->listen(shortcutContext_, [this](const QStringList& ids) {
    // An equal list returns early. This also covers the echo after openEditShortcuts() has saved a
    // list and already put it into the state.
    if (ids == state_.shortcutIds) return;
    state_.shortcutIds = ids;
    scheduleRender();
  });
}

// Follows the saved layout of the current business. storedLayout is an optional inside an
// optional: the outer one empty means not read yet, the inner one empty means read but nothing
// saved.
void HomeScreen::watchLayout() {
  if (!state_.business || !container_) return;
  if (state_.layoutFor == state_.business->id && layoutWatch_) return;
  state_.layoutFor = state_.business->id;
  // Back to not read yet, so the layout of the former business is not applied to the new one while
  // its own is on the way.
  state_.storedLayout.reset();
  delete layoutContext_.data();
  layoutContext_ = new QObject(this);
  layoutWatch_ = container_->read(userPrefsProvider).watch(homeLayoutKey(state_.business->id));
  layoutWatch_->listen(layoutContext_, [this](const std::optional<QString>& v) {
    // The outer test lets the first delivery through even when nothing is saved; from then on just
    // real changes lead to a render.
    if (state_.storedLayout && *state_.storedLayout == v) return;
    state_.storedLayout = v;
    scheduleRender();
  });
}

// Opens the business switcher when the button is released on the name or the arrow, and swallows
// that event. While no switcher is set in the shell actions, the event goes on to the base class.
bool HomeScreen::eventFilter(QObject* watched, QEvent* e) {
  if ((watched == title_ || watched == titleArrow_) && e->type() == QEvent::MouseButtonRelease &&
      shellActions().showBusinessSwitcher) {
    shellActions().showBusinessSwitcher(this);
    return true;
  }
  return Screen::eventFilter(watched, e);
}

HomeLayoutState HomeScreen::layoutState() const { return homeLayoutFrom(state_.storedLayout, state_.shortcutIds); }

void HomeScreen::resizeEvent(QResizeEvent* e) {
  Screen::resizeEvent(e);
  const bool wide = isWide(this);
  const int n = defaultShortcutCountFor(window() ? window()->width() : width());
  // The wide dashboard orders its cards by the width the page offers: crossing the split
  // builds it again, and the balances column keeps its share of the width.
  const bool split = wide && scroll_->viewport()->width() >= pageStyle().wideSplit;
  if (wide != state_.wide || split != wideSplit_ || (state_.business && n != state_.shortcutCount)) scheduleRender();
  else if (wideBalances_) wideBalances_->setFixedWidth(wideBalancesWidth());
}

// Gives the balances column 5 of 12 parts of the space in its row. 56 equals the column's side
// margins of 20 and 20 plus the gap of 16. A viewport of 1200 gives 1144 * 5 / 12 = 476, and from
// 1360 on it stays at 1304 * 5 / 12 = 543.
int HomeScreen::wideBalancesWidth() const {
  const int W = std::min(scroll_->viewport()->width(), pageStyle().wideMax);
  return int((W - 56) * 5.0 / 12.0);
}

// Brings the bar up to date on each call, then replaces the body if its key has changed. Bar
// settings therefore need no place in the key, while whatever a builder reads must either be in
// the key or clear builtKey_ when it changes.
void HomeScreen::render() {
  if (!container_ || !hasDb_) return;
  const Strings& s = *container_->read(stringsProvider);
  customize_->setToolTip(textOr(s.extraTexts(), QStringLiteral("hlCustomize"), s[Txt::appearance]));
  customize_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/dashboard_customize"), 22, sky().ink, devicePixelRatioF())));
  state_.wide = isWide(this);
  title_->setText(state_.business ? state_.business->name : QString());
  titleArrow_->setVisible(state_.business.has_value());
  titleArrow_->setPixmap(IconRegistry::pixmap(QStringLiteral("round/expand_more"), 22, sky().ink, devicePixelRatioF()));
  alerts_->setVisible(state_.business && container_->read(canSeeAlertsProvider));
  alerts_->setToolTip(s[Txt::alerts]);
  alerts_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/notifications"), 22, sky().ink, devicePixelRatioF())));
  // Each count only with its right; one not read yet counts as none.
  const auto unread = [this](const Provider<AsyncCell<qint64>>& p, const char* perm) -> qint64 {
    if (!container_->read(hasPermProvider(QString::fromLatin1(perm)))) return 0;
    return container_->read(p).value().valueOr(0);
  };
  alerts_->setCounts(unread(notificationsUnreadProvider, "view_alerts"), unread(unreadMessagesProvider, "chat_customers"));
  // Comes before duplicateCount_ is read, because a change of business sets that count back to 0
  // here.
  followDuplicates();
  const bool dupes = duplicateCount_ > 0 && container_->read(hasPermProvider(QStringLiteral("delete_entry")));
  duplicates_->setVisible(dupes);
  // The second count is 0 on purpose: this mark shows a number or nothing, and not the plain dot
  // for messages.
  duplicates_->setCounts(duplicateCount_, 0);
  duplicates_->setToolTip(s[Txt::possibleDuplicates] + QStringLiteral(" (") + QString::number(duplicateCount_) + u')');
  duplicates_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/warning_amber"), 22, money().negative, devicePixelRatioF())));
  if (state_.business) {
    // Both calls change state that the key reads: they store the shortcut count and reset the
    // layout of a former business. They must stay ahead of the key.
    ensureShortcutsLoaded();
    watchLayout();
  }
  wideSplit_ = state_.wide && scroll_->viewport()->width() >= pageStyle().wideSplit;
  const QString key = QStringList{state_.wide ? u"w"_qs : u"n"_qs, state_.business ? state_.business->id : QString(),
                                  state_.business ? state_.business->name + state_.business->currency : QString(),
                                  state_.storedLayout ? state_.storedLayout->value_or(QStringLiteral("<none>")) : QStringLiteral("<loading>"),
                                  state_.shortcutIds.join(u','), QString::number(state_.shortcutCount),
                                  wideSplit_ ? u"s"_qs : QString()}
                          .join(QChar(0x1f));
  // Keeping the body also keeps its scroll position and the state of its cards. The second test
  // covers the first render, when there is no body yet.
  if (key == builtKey_ && scroll_->widget()) return;
  builtKey_ = key;
  QWidget* body = nullptr;
  if (!state_.business) {
    // No business yet (or its row is gone): only a turning ring in the middle.
    body = new QWidget;
    auto* l = new QVBoxLayout(body);
    auto* wait = new TurningRing(body, 32);
    wait->setObjectName(QStringLiteral("homeWait"));
    wait->setColor(sky().accent);
    l->addWidget(wait, 0, Qt::AlignCenter);
  } else {
    body = state_.wide ? buildWide() : buildNarrow();
  }
  // The keys held inside the body being replaced go to the same control of the new one
  // (the period pill, a tile), else to its first stop: never to a control that is going.
  QWidget* keys = QApplication::focusWidget();
  const bool keysInBody = keys && scroll_->widget() && scroll_->widget()->isAncestorOf(keys);
  // The name is copied now, because the focused control belongs to the body that is about to go.
  const QString keysName = keysInBody ? keys->objectName() : QString();
  // takeWidget() hands the old body back; setWidget() alone would delete it on the spot.
  // deleteLater() lets code still running in one of its controls return first.
  QWidget* old = scroll_->takeWidget();
  scroll_->setWidget(body);
  if (old) old->deleteLater();
  if (keysInBody) giveKeysInto(body, keysName);
}

// Moves the keyboard focus into a new body: to the control with the given name if one can take it,
// else to the first control in tab order. An empty name goes straight to the second way.
void HomeScreen::giveKeysInto(QWidget* body, const QString& name) {
  // Once the new body is laid out (a control placed by its block shows only then), and
  // only while the keys are nowhere the user can see.
  QTimer::singleShot(0, body, [this, body = QPointer<QWidget>(body), name] {
    // The timer has the body as its context, so it does not fire for a body already destroyed; one
    // that is hidden gets no focus either.
    if (!body || !body->isVisible()) return;
    QWidget* now = QApplication::focusWidget();
    // A visible control elsewhere in this window, for instance in the bar, already has the focus,
    // so it is left there. Focus on this screen itself or on one of its ancestors does not count
    // as a real place, and the search goes on.
    if (now && now != this && now->isVisible() && !now->isAncestorOf(this) && window()->isAncestorOf(now)) return;
    const auto takesKeys = [](const QWidget* w) {
      // Controls with a focus proxy are passed over, because setFocus() on them would hand the
      // focus to another widget.
      return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy();
    };
    if (!name.isEmpty())
      for (QWidget* w : body->findChildren<QWidget*>(name))
        if (takesKeys(w)) {
          w->setFocus(Qt::OtherFocusReason);
          return;
        }
    // The focus chain is a ring through the whole window, so the loop ends when it is back at the
    // body, and widgets outside the body have to be filtered out.
    for (QWidget* w = body->nextInFocusChain(); w && w != body; w = w->nextInFocusChain())
      if (body->isAncestorOf(w) && takesKeys(w)) {
        w->setFocus(Qt::TabFocusReason);
        return;
      }
  });
}

// The result is a HomeGroupCard in every case, though typed as a plain widget. block() and
// buildWide() rely on this when they cast it back to set the corner pencil, so a different card
// type here would break them.
QWidget* HomeScreen::groupCard(const QStringList& items, HomeTileStyle style, int cols, const std::optional<QString>& title,
                               std::optional<int> limit, QWidget* parent) {
  HomeGroupCard::Config c;
  c.items = items;
  c.style = style;
  c.cols = cols;
  c.title = title;
  c.limit = limit;
  c.topPad = 16;
  auto* card = new HomeGroupCard(*container_, c, parent);
  return card;
}

QWidget* HomeScreen::editPencil(QWidget* parent) {
  auto* pencil = new EditPencil(parent);
  connect(pencil, &QToolButton::clicked, this, &HomeScreen::openEditShortcuts);
  return pencil;
}

// Makes the widget for one layout block, or returns null when there is nothing this user may see,
// so callers must test the result. The balances and calls cases read state_.business without a
// test; render() calls the builders just when a business is set.
QWidget* HomeScreen::block(const HomeBlock& b, const HomeLayoutState& ls, QWidget* parent) {
  const bool employee = homeAccessOf(*container_).employee();
  switch (b.kind) {
    case HomeBlockKind::group: {
      // The limit and the pencil belong to the shortcuts group of the default layout. In a
      // customised layout a group with the same id is drawn like the others, with all its items
      // passed on and no pencil.
      const bool shortcuts = ls.isDefault && b.id == u"shortcuts";
      auto* card = static_cast<HomeGroupCard*>(groupCard(
          b.items, b.style, b.cols, b.title, shortcuts ? std::optional<int>(maxShortcutsFor(window()->width())) : std::nullopt, parent));
      if (shortcuts && !employee) card->setCorner(editPencil(card));
      return card;
    }
    case HomeBlockKind::balances: {
      QStringList rest = b.cards;
      // Cash in hand has a card of its own and is not bound to view_totals here, so it leaves the
      // list for the totals block. With cashinhand and sales but without that right, just the cash
      // card is shown; with sales alone the whole block is dropped.
      rest.removeAll(QStringLiteral("cashinhand"));
      const bool cash = b.cards.contains(QStringLiteral("cashinhand"));
      const bool totals = !rest.isEmpty() && container_->read(hasPermProvider(QStringLiteral("view_totals")));
      if (!cash && !totals) return nullptr;
      auto* section = new QWidget(parent);
      section->setObjectName(QStringLiteral("HomeBalancesSection"));
      auto* l = new QVBoxLayout(section);
      l->setContentsMargins(0, 0, 0, 0);
      l->setSpacing(10);
      if (cash) l->addWidget(new HomeCashInHandCard(*container_, section));
      if (totals) l->addWidget(new HomeBalancesBlock(*container_, state_.business->id, state_.business->currency, rest, false, section));
      return section;
    }
    case HomeBlockKind::calls:
      // Today's calls list is a right of its own ("See today's calls list").
      if (!container_->read(hasPermProvider(QStringLiteral("view_calls")))) return nullptr;
      return new HomeCallsSection(*container_, state_.business->id, state_.business->currency, b.limit, parent);
    case HomeBlockKind::widget:
      return makeHomeWidgetBlock(*container_, b.w, false, parent);
    case HomeBlockKind::learn:
      return new LearnCtaCard(*container_, nullptr, parent);
  }
  return nullptr;
}

QWidget* HomeScreen::emptyHomeCard(QWidget* parent) {
  const Strings& s = *container_->read(stringsProvider);
  return new EmptyHomeCard(textOr(s.extraTexts(), QStringLiteral("hlEmptyHome"), QString()),
                           textOr(s.extraTexts(), QStringLiteral("hlTitle"), QStringLiteral("Make it yours")), parent);
}

// Lays out the user's own blocks in their order, with the banners and the ad card at a fixed
// place: after the first part and before the calls block. Without a calls block they follow all
// the others.
QWidget* HomeScreen::buildNarrow() {
  const HomePageStyle& st = pageStyle();
  const HomeLayoutState ls = layoutState();
  const HomeBlockSplit split = splitHomeBlocks(ls.layout);
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("homeNarrowBody"));
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(st.narrowSide, st.narrowTop, st.narrowSide, 24);
  col->setSpacing(0);
  // Shown when the layout has no group and no balances block, even if others such as the learn
  // card are present; those still follow below it.
  if (!split.hasMainContent) col->addWidget(emptyHomeCard(body));
  auto add = [&](const HomeBlock& b) {
    // A block that came back null adds neither a widget nor its spacing, so hidden blocks leave no
    // gap.
    if (QWidget* w = block(b, ls, body)) {
      if (b.kind == HomeBlockKind::balances) col->addSpacing(4);
      col->addWidget(w);
    }
  };
  for (const HomeBlock& b : split.before) add(b);
  col->addSpacing(12);
  col->addWidget(new OutboxWarningBanner(*container_, body));
  col->addWidget(new AnnouncementBanner(*container_, body));
  col->addWidget(new ReferralHomeBanner(*container_, [] { AppRouter::instance().pushLocation(QStringLiteral("/referral")); }, body));
  col->addWidget(new AdInFeedCard(*container_, true, std::nullopt, body));
  if (split.calls) add(*split.calls);
  for (const HomeBlock& b : split.after) add(b);
  col->addStretch(1);
  return body;
}

// Builds a fixed dashboard: unlike the narrow page it does not go through the saved blocks, and
// just the shortcut ids come from the user's settings. Rights decide which cards exist, and the
// viewport width decides whether they stand in pairs. It needs a business to be set.
QWidget* HomeScreen::buildWide() {
  const HomePageStyle& st = pageStyle();
  const bool employee = homeAccessOf(*container_).employee();
  const bool totals = container_->read(hasPermProvider(QStringLiteral("view_totals")));
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("homeWideBody"));
  auto* outer = new QHBoxLayout(page);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* column = new QWidget(page);
  column->setMaximumWidth(st.wideMax);
  // At most 1360 wide, centred: the stretches share what the column leaves.
  outer->addStretch(0);
  outer->addWidget(column, 1);
  outer->addStretch(0);
  auto* col = new QVBoxLayout(column);
  col->setContentsMargins(st.wideLeft, st.wideTop, st.wideRight, st.wideBottom);
  col->setSpacing(0);
  const int M = scroll_->viewport()->width();
  // Filled again just in the side-by-side case below, the one where the block has a fixed width.
  // In the other cases resizeEvent() then has no width to adjust.
  wideBalances_ = nullptr;
  QWidget* balances = totals ? new HomeBalancesBlock(*container_, state_.business->id, state_.business->currency,
                                                     {QStringLiteral("sales"), QStringLiteral("received"), QStringLiteral("remaining")},
                                                     false, column)
                             : nullptr;
  // The chart cards are the owner's; staff see the balances block alone (when allowed).
  const bool ownerCards = homeShowsOwnerCards(*container_);
  // Side by side needs the width, the right to totals and the owner's cards together. An owner's
  // page without totals gives the flow chart the full row, and in the remaining cases the balances
  // stand alone if they are allowed.
  if (M >= st.wideSplit && balances && ownerCards) {
    auto* row = new QWidget(column);
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(16);
    balances->setParent(row);
    // The width has to be fixed before the chart's minimum height is set, since that height is
    // asked for the balances block at its current width. This makes the chart at least as tall as
    // its neighbour.
    balances->setFixedWidth(wideBalancesWidth());
    wideBalances_ = balances;
    rl->addWidget(balances, 0, Qt::AlignTop);
    auto* flow = new DesktopChartCard(*container_, DesktopChartCard::Kind::flow, true, row);
    flow->setMinimumHeight(balances->heightForWidth(balances->width()));
    rl->addWidget(flow, 1);
    col->addWidget(row);
  } else if (M >= st.wideSplit && !balances && ownerCards) {
    col->addWidget(new DesktopChartCard(*container_, DesktopChartCard::Kind::flow, false, column));
  } else if (balances) {
    col->addWidget(balances);
  }
  // The money doors row.
  col->addWidget(groupCard({QStringLiteral("cash"), QStringLiteral("daybook"), QStringLiteral("kharche"), QStringLiteral("loans"),
                            QStringLiteral("suppliers"), QStringLiteral("investors"), QStringLiteral("staff"), QStringLiteral("insights")},
                           HomeTileStyle::tile, 4, std::nullopt, std::nullopt, column));
  col->addSpacing(M >= st.wideSplit ? 16 : 12);
  // The limit follows the window's width as on the narrow page, while the spacing around the card
  // follows the viewport.
  auto* quick = static_cast<HomeGroupCard*>(
      groupCard(state_.shortcutIds, HomeTileStyle::circle, 4, std::nullopt, maxShortcutsFor(window()->width()), column));
  if (!employee) quick->setCorner(editPencil(quick));
  col->addWidget(quick);
  col->addSpacing(12);
  col->addWidget(new LearnCtaCard(*container_, nullptr, column));
  col->addWidget(new OutboxWarningBanner(*container_, column));
  col->addWidget(new AnnouncementBanner(*container_, column));
  col->addWidget(new AdInFeedCard(*container_, true, std::nullopt, column));
  col->addSpacing(M >= st.wideSplit ? 16 : 12);
  if (ownerCards && M >= st.wideSplit) {
    // Khata split and top debtors side by side, 5 to 7, equally tall.
    auto* pair = new QWidget(column);
    auto* pl = new QHBoxLayout(pair);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->setSpacing(16);
    pl->addWidget(new DesktopChartCard(*container_, DesktopChartCard::Kind::khatas, true, pair), 5);
    pl->addWidget(new DesktopChartCard(*container_, DesktopChartCard::Kind::debtors, true, pair), 7);
    col->addWidget(pair);
  } else if (ownerCards) {
    // Under the split width no chart has been placed further up, so the owner's charts come from
    // this one widget.
    col->addWidget(makeDesktopCharts(*container_, column));
  }
  col->addSpacing(M >= st.wideSplit ? 16 : 12);
  // The right is tested here as well, because this page creates the section directly and does not
  // pass through block().
  if (container_->read(hasPermProvider(QStringLiteral("view_calls"))))
    col->addWidget(new HomeCallsSection(*container_, state_.business->id, state_.business->currency, 0, column));
  col->addStretch(1);
  return page;
}

// Opens the shortcut editor on the navigation stack and saves the list it returns. The business id
// is copied at opening, so the list is saved for the business that was edited even if another one
// is active when the page closes.
void HomeScreen::openEditShortcuts() {
  if (!state_.business || !container_) return;
  NavStack* stack = AppRouter::instance().view();
  if (!stack) return;
  const QString businessId = state_.business->id;
  auto* page = new EditShortcutsPage(businessId, state_.shortcutIds, window()->width(), stack);
  std::shared_ptr<NavResultSlot> slot = stack->pushPage(page, QStringLiteral("EditShortcutsScreen"));
  QPointer<HomeScreen> self(this);
  connect(slot.get(), &NavResultSlot::finished, this, [self, slot, businessId] {
    const NavResult& r = slot->result();
    // A cancelled page or one without a value changes nothing. An empty list is still a value and
    // is saved as such.
    if (!self || !self->container_ || r.cancelled || !r.value) return;
    const QStringList ids = r.value->toStringList();
    UserPrefs& prefs = self->container_->read(userPrefsProvider);
    // If the write does not succeed, the state keeps the old shortcuts, so the page goes on
    // showing what is stored.
    if (!runUserWrite(self, [&] { saveHomeActionIds(prefs, businessId, ids); }, QStringLiteral("home shortcuts"))) return;
    // Set at once instead of waiting for the preference watch; when that delivers the same list,
    // it finds no difference and does nothing.
    self->state_.shortcutIds = ids;
    self->scheduleRender();
  });
}

namespace {

// Runs the party picker for the active business and passes the chosen id on. If the picker is
// closed without a choice, or the asking widget is gone by then, the callback is not called.
QCoro::Task<> homeHooksPickCustomer(QPointer<QWidget> from, QPointer<ProviderContainer> container,
                                    std::function<void(const QString&)> picked) {
  if (!from || !container) co_return;
  const std::optional<QString> biz = container->read(activeBusinessIdProvider).value();
  if (!biz) co_return;
  auto picking = showRichPartyPickerSingle(from, *container, *biz, QStringLiteral("customer"));
  const std::optional<db::Party> party = co_await picking;
  // Only while the screen that asked is still open.
  if (party && from && picked) picked(party->id());
}

// Reads the customer afresh by id, so one that is missing or deleted by now ends the flow without
// opening anything.
QCoro::Task<> homeHooksCreateLogin(QPointer<QWidget> from, QPointer<ProviderContainer> container, QString partyId) {
  if (!from || !container) co_return;
  Phase1Queries q(container->read(dbProvider));
  const std::optional<db::Party> party = q.getParty(partyId);
  if (!party || party->deletedAt()) co_return;
  const QList<db::PartyPhone> phones = q.phonesOfParty(partyId);
  // The first phone number is offered to the login flow; a customer without any number gets an
  // empty string.
  auto creating = createCustomerLogin(from, *container, *party, phones.isEmpty() ? QString() : phones.first().phone());
  co_await creating;
}

// The item is taken by value: the hook receives it by reference, and the coroutine may go on after
// that call has returned.
QCoro::Task<> homeHooksQuickView(QPointer<QWidget> from, QPointer<ProviderContainer> container, KhataBoardItem item) {
  if (!from || !container) co_return;
  auto showing = showKhataQuickView(from, *container, item, true);
  co_await showing;
}

}  // namespace

// Gives the shared home hooks their implementations. The lambdas hold the container through a
// QPointer, as the hooks may outlive it, and each coroutine ends at once when the container or the
// asking widget is gone.
void bindHomeHooks(ProviderContainer& container) {
  bindAnnouncementPictures(container);
  QPointer<ProviderContainer> c(&container);
  setHomeCustomerPicker([c](QWidget* from, std::function<void(const QString& partyId)> picked) {
    spawn(homeHooksPickCustomer(QPointer<QWidget>(from), c, std::move(picked)), from, QStringLiteral("home customer picker"));
  });
  setHomeCustomerLoginFlow([c](QWidget* from, const QString& partyId) {
    spawn(homeHooksCreateLogin(QPointer<QWidget>(from), c, partyId), from, QStringLiteral("home customer login"));
  });
  setHomeKhataQuickView([c](QWidget* from, const KhataBoardItem& item) {
    spawn(homeHooksQuickView(QPointer<QWidget>(from), c, item), from, QStringLiteral("home khata quick view"));
  });
}

void registerHomeScreens(ProviderContainer& container) {
  bindHomeHooks(container);
  registerHomeEditorScreens(container);
  // The factory gets the container as an argument and captures nothing, and each call makes a new
  // screen owned by the given parent.
  registerHomeTab(container, 0, [](ProviderContainer& c, QWidget* parent) -> QWidget* { return new HomeScreen(c, parent); });
}

}  // namespace qirvane
