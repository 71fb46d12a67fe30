/*
 * Builds two pages: a landing page with two cards that lead to staff and to customer permissions,
 * and a list of a business's logins followed by its staff records without one. Each constructor
 * lays out fixed widgets without text, and render() fills in words, icons and theme colours, so a
 * language change just asks for another render. The list page gets its data from two watches that
 * bindBusiness() ties to one context object; a switch of business deletes that object and starts
 * over. The watches fill members_ and employees_ and schedule a render, which throws the old rows
 * away and builds new ones.
 */
#include "features/team/team_screens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/prefs/user_prefs.h"
#include "core/db/queries/social_queries.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/employee_repo.h"
#include "core/repos/money_providers.h"
#include "core/responsive/window_class.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/people/employee_form_logic.h"
#include "features/common/people/employee_providers.h"
#include "features/common/kit/highlight_pulse.h"
#include "features/team/customer_settings_screens.h"
#include "features/team/employee_form_screen.h"
#include "features/common/people/quick_employee_login.h"
#include "core/l10n/language_notifier.h"

namespace qirvane {

namespace {

const Strings& teamStrings(ProviderContainer& c) { return *c.read(stringsProvider); }

// The background is written with its alpha as #AARRGGBB, because the plain name() would drop it
// and leave a solid pill. Green 16A34A softened to alpha 40 comes out as #2816a34a.
QString pillSheet(const QColor& fg, const QColor& bg) {
  return QStringLiteral("QLabel{color:%1;background:%2;border-radius:10px;padding:2px 10px;font-weight:600;}")
      .arg(fg.name(), bg.name(QColor::HexArgb));
}

QColor soft(QColor c, int alpha) {
  c.setAlpha(alpha);
  return c;
}

// One tappable row: an avatar, a bold title, an optional second line and a pill.
class TeamRow : public QPushButton {
 public:
  TeamRow(const QString& icon, const QColor& avatar, const QString& title, const QString& sub, const QString& pill,
          const QColor& pillFg, QWidget* parent)
      : QPushButton(parent) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(64);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(14, 8, 14, 8);
    h->setSpacing(12);
    auto* av = new QLabel(this);
    av->setFixedSize(40, 40);
    av->setAlignment(Qt::AlignCenter);
    av->setPixmap(IconRegistry::pixmap(icon, 22, avatar, devicePixelRatioF()));
    av->setStyleSheet(QStringLiteral("QLabel{background:%1;border-radius:20px;}").arg(soft(avatar, 36).name(QColor::HexArgb)));
    h->addWidget(av);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* t = new QLabel(title, this);
    t->setObjectName(QStringLiteral("rowTitle"));
    QFont f = t->font();
    f.setBold(true);
    t->setFont(f);
    texts->addWidget(t);
    if (!sub.isEmpty()) {
      auto* s = new QLabel(sub, this);
      s->setObjectName(QStringLiteral("rowSub"));
      QPalette p = s->palette();
      p.setColor(QPalette::WindowText, sky().muted);
      s->setPalette(p);
      texts->addWidget(s);
    }
    h->addLayout(texts, 1);
    auto* badge = new QLabel(pill, this);
    badge->setObjectName(QStringLiteral("rowPill"));
    badge->setStyleSheet(pillSheet(pillFg, soft(pillFg, 40)));
    h->addWidget(badge);
    // The labels lie over the button, so they pass the mouse through and the row itself gets the
    // press, release and hover. This has to come after the last label is made, since
    // findChildren() sees the ones that exist now.
    for (QLabel* l : findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
};

QWidget* divider(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  QPalette p = line->palette();
  p.setColor(QPalette::Window, sky().line);
  line->setPalette(p);
  return line;
}

QLabel* appBarTitle(QWidget* parent) {
  auto* t = new QLabel(parent);
  t->setObjectName(QStringLiteral("appBarTitle"));
  QFont f = t->font();
  f.setPointSizeF(f.pointSizeF() * 1.35);
  f.setBold(true);
  t->setFont(f);
  return t;
}

// The title row: the back button, then the title.
QLabel* titleRowWithBack(QWidget* page, QVBoxLayout* outer, const QString& backName, QPushButton** back) {
  // The page gets two things back: the title label as the result and the button through the out
  // parameter. It needs both later, because render() sets the title text and repaints the arrow.
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  auto* b = new QPushButton(page);
  b->setObjectName(backName);
  b->setProperty("qirvaneButton", QStringLiteral("text"));
  b->setFixedSize(44, 44);
  b->setIconSize(QSize(22, 22));
  b->setCursor(Qt::PointingHandCursor);
  // The stack is looked up at the click, as the page may not sit in one yet while it is being
  // built. Outside a stack the click does nothing.
  QObject::connect(b, &QPushButton::clicked, page, [page] {
    if (NavStack* stack = NavStack::of(page)) stack->maybePop();
  });
  row->addWidget(b);
  QLabel* title = appBarTitle(page);
  row->addWidget(title, 1);
  outer->addLayout(row);
  *back = b;
  return title;
}

// The arrow is a pixmap tinted with the ink colour, so a theme change can't recolour it; render()
// draws it again each time.
void paintBack(QPushButton* back, const SkyTokens& t) {
  back->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/arrow_back"), 22, t.ink, back->devicePixelRatioF())));
}

// A destination: its icon, the bold title over the muted subtitle, a chevron at the end.
QPushButton* destCard(QWidget* parent, const QString& name) {
  // Just the empty shell is made here. The object names tie it to fillDestCard(), which finds the
  // labels by them and uses the result at once, so a name changed here must change there too.
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  b->setCursor(Qt::PointingHandCursor);
  b->setMinimumHeight(78);
  auto* h = new QHBoxLayout(b);
  h->setContentsMargins(16, 12, 16, 12);
  h->setSpacing(14);
  auto* icon = new QLabel(b);
  icon->setObjectName(QStringLiteral("destIcon"));
  icon->setAlignment(Qt::AlignCenter);
  h->addWidget(icon);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* title = new QLabel(b);
  title->setObjectName(QStringLiteral("destTitle"));
  QFont f = title->font();
  f.setBold(true);
  title->setFont(f);
  texts->addWidget(title);
  auto* sub = new QLabel(b);
  sub->setObjectName(QStringLiteral("destSub"));
  sub->setWordWrap(true);
  texts->addWidget(sub);
  h->addLayout(texts, 1);
  auto* chevron = new QLabel(b);
  chevron->setObjectName(QStringLiteral("destChevron"));
  h->addWidget(chevron);
  for (QLabel* l : b->findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
  return b;
}

void fillDestCard(QPushButton* card, const QPixmap& icon, const QString& title, const QString& sub, const SkyTokens& t) {
  auto* iconLabel = card->findChild<QLabel*>(QStringLiteral("destIcon"));
  iconLabel->setPixmap(icon);
  // The label takes the pixmap's logical size. On a screen with ratio 2 the 46 px tile holds 92
  // device pixels, yet the label must stay 46 wide.
  iconLabel->setFixedSize(icon.deviceIndependentSize().toSize());
  card->findChild<QLabel*>(QStringLiteral("destTitle"))->setText(title);
  auto* subLabel = card->findChild<QLabel*>(QStringLiteral("destSub"));
  subLabel->setText(sub);
  subLabel->setStyleSheet(QStringLiteral("QLabel{color:%1;}").arg(t.muted.name()));
  card->findChild<QLabel*>(QStringLiteral("destTitle"))->setStyleSheet(QStringLiteral("QLabel{color:%1;}").arg(t.ink.name()));
  card->findChild<QLabel*>(QStringLiteral("destChevron"))
      ->setPixmap(IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 22, t.muted, card->devicePixelRatioF()));
  card->setAccessibleName(title + QLatin1Char(' ') + sub);
}

}  // namespace

// ---------------------------------------------------------------------------
UsersScreen::UsersScreen(ProviderContainer& container, QWidget* parent) : Screen(parent), container_(&container) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(20, 16, 20, 16);
  outer->setSpacing(12);
  title_ = titleRowWithBack(this, outer, QStringLiteral("usersBack"), &back_);
  auto* body = new QWidget(this);
  body->setMaximumWidth(720);
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  staff_ = destCard(body, QStringLiteral("usersEmployees"));
  customers_ = destCard(body, QStringLiteral("usersCustomers"));
  v->addWidget(staff_);
  v->addWidget(customers_);
  auto* centre = new QHBoxLayout;
  // Stretches of 1, 100 and 1 give the body nearly the whole width of a narrow page, about 392 of
  // 400 px. Past its cap of 720 the rest is shared by the two sides, which centres it.
  centre->addStretch(1);
  centre->addWidget(body, 100);
  centre->addStretch(1);
  outer->addLayout(centre);
  outer->addStretch(1);
  connect(staff_, &QPushButton::clicked, this, [] { AppRouter::instance().pushLocation(QStringLiteral("/team")); });
  connect(customers_, &QPushButton::clicked, this,
          [] { AppRouter::instance().pushLocation(QStringLiteral("/customer-permissions")); });
  container.listen(stringsProvider, this, [this](auto&) { scheduleRender(); });
  scheduleRender();
}

void UsersScreen::resizeEvent(QResizeEvent* e) {
  Screen::resizeEvent(e);
  const bool wide = isWide(this);
  // The layouts cope with other size changes by themselves; a render is needed just when the page
  // crosses the wide limit, where cards, icons and second lines change form.
  if (wide != wide_) {
    wide_ = wide;
    scheduleRender();
  }
}

void UsersScreen::render() {
  if (!container_) return;
  const Strings& s = teamStrings(*container_);
  const SkyTokens& t = sky();
  title_->setText(s[Txt::users]);
  paintBack(back_, t);
  wide_ = isWide(this);
  // The compact list keeps its second lines in English.
  const QString staffSub = wide_ ? s[Txt::staffLoginsPermissions] : QStringLiteral("Staff logins & permissions");
  const QString custSub =
      wide_ ? s[Txt::whatCustomersSeeAllGroup] : QStringLiteral("What customers see (all or by group)");
  // The wide cards carry their icon on a 46 px tile; the compact rows the bare icon.
  const auto destIcon = [&](const QString& name) {
    const qreal dpr = devicePixelRatioF();
    if (!wide_) return IconRegistry::pixmap(name, 26, t.brand, dpr);
    // The tile is allocated in device pixels but drawn in logical ones: at ratio 2 it is 92 by 92,
    // while the painter below still works in a 46 by 46 space.
    QPixmap tile(QSize(46, 46) * dpr);
    tile.setDevicePixelRatio(dpr);
    // A new pixmap starts with undefined content, so it is cleared first; otherwise the corners
    // outside the rounded square would show garbage.
    tile.fill(Qt::transparent);
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(soft(t.brand, 36));
    p.drawRoundedRect(QRectF(0, 0, 46, 46), 12, 12);
    p.drawPixmap(QRect(11, 11, 24, 24), IconRegistry::pixmap(name, 24, t.brand, dpr));
    return tile;
  };
  fillDestCard(staff_, destIcon(QStringLiteral("round/badge")), s[Txt::employees], staffSub, t);
  staff_->setProperty("icon", QStringLiteral("round/badge"));
  fillDestCard(customers_, destIcon(QStringLiteral("filled/groups")), s[Txt::customers], custSub, t);
  const QString card = wide_ ? QStringLiteral("QPushButton{text-align:left;padding:12px 16px;border:1px solid %1;"
                                              "border-radius:16px;background:%2;color:%3;}"
                                              "QPushButton:hover{background:%4;}")
                                   .arg(t.line.name(), t.card.name(), t.ink.name(), soft(t.brand, 20).name(QColor::HexArgb))
                             : QStringLiteral("QPushButton{text-align:left;padding:10px 8px;border:none;"
                                              "border-bottom:1px solid %1;background:transparent;color:%2;}")
                                   .arg(t.line.name(), t.ink.name());
  staff_->setStyleSheet(card);
  customers_->setStyleSheet(card);
  QPalette p = palette();
  p.setColor(QPalette::Window, t.canvas);
  p.setColor(QPalette::WindowText, t.ink);
  setPalette(p);
  setAutoFillBackground(true);
}

// ---------------------------------------------------------------------------
TeamScreen::TeamScreen(ProviderContainer& container, std::optional<FocusTarget> focus, QWidget* parent)
    : Screen(parent), container_(&container), focus_(std::move(focus)) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(20, 16, 20, 16);
  outer->setSpacing(8);
  title_ = titleRowWithBack(this, outer, QStringLiteral("teamBack"), &back_);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* holder = new QWidget(scroll);
  auto* hv = new QVBoxLayout(holder);
  hv->setContentsMargins(0, 0, 0, 0);
  list_ = new QWidget(holder);
  list_->setObjectName(QStringLiteral("teamList"));
  list_->setMaximumWidth(760);
  rows_ = new QVBoxLayout(list_);
  rows_->setContentsMargins(0, 0, 0, 88);  // room under the last row for the add button
  rows_->setSpacing(0);
  rows_->setAlignment(Qt::AlignTop);
  auto* centre = new QHBoxLayout;
  centre->addStretch(1);
  centre->addWidget(list_, 100);
  centre->addStretch(1);
  hv->addLayout(centre);
  empty_ = new QLabel(holder);
  empty_->setObjectName(QStringLiteral("teamEmpty"));
  empty_->setAlignment(Qt::AlignCenter);
  hv->addWidget(empty_, 1);
  scroll->setWidget(holder);
  outer->addWidget(scroll, 1);
  // The extended add button floats over the list's bottom right corner.
  add_ = new QPushButton(this);
  add_->setObjectName(QStringLiteral("addEmployee"));
  add_->setCursor(Qt::PointingHandCursor);
  add_->raise();
  connect(add_, &QPushButton::clicked, this, [] { AppRouter::instance().pushLocation(QStringLiteral("/employee/new")); });
  container.listen(stringsProvider, this, [this](auto&) { scheduleRender(); });
  container.listen(activeBusinessIdProvider, this, [this](auto&) { bindBusiness(); });
  bindBusiness();
}

void TeamScreen::resizeEvent(QResizeEvent* e) {
  Screen::resizeEvent(e);
  placeAddButton();
}

// The button belongs to no layout, so its place is worked out from the page size after each resize
// and each render. adjustSize() comes first because a new language changes its width. On a 900 by
// 700 page a 180 by 44 button lands at 700, 640.
void TeamScreen::placeAddButton() {
  add_->adjustSize();
  add_->move(width() - add_->width() - 20, height() - add_->height() - 16);
  add_->raise();
}

// Ties the page to the active business. Both watches hang on watchContext_, so deleting that one
// object ends the old subscriptions before new ones start, and late rows of the former business
// can't reach members_ or employees_.
void TeamScreen::bindBusiness() {
  if (!container_) return;
  const QString biz = container_->read(activeBusinessIdProvider).value().value_or(QString());
  // A repeated notice for the same business keeps its watches. The context test lets the very
  // first call through, when businessId_ is still as empty as biz may be.
  if (biz == businessId_ && watchContext_) return;
  businessId_ = biz;
  delete watchContext_;
  watchContext_ = new QObject(this);
  // Emptied at once, so the former business's people are gone from the next render even if the new
  // rows take a while.
  members_.clear();
  employees_.clear();
  if (!biz.isEmpty()) {
    AppDb& db = container_->read(dbProvider);
    auto members = Phase4Queries(db).watchEmployees(biz);
    // The watch lives as long as its context.
    auto keep = new decltype(members)(members);
    // The handle is a local that would end with this block, hence the heap copy. It is freed when
    // the context is destroyed, by a rebind or together with the page that is its parent.
    connect(watchContext_, &QObject::destroyed, [keep] { delete keep; });
    members->listen(watchContext_, [this](const QList<db::BusinessMember>& rows) {
      members_ = rows;
      scheduleRender();
    });
    // The staff records as this user may see them: without "view_other_employees"
    // only their own.
    container_->listen(
        employeesProvider, watchContext_,
        [this](AsyncCell<QList<db::Employee>>& cell) {
          employees_ = cell.value().hasValue() ? cell.value().value() : QList<db::Employee>{};
          scheduleRender();
        },
        true);
  }
  scheduleRender();
}

// Picks staff records that no user account is linked to and skips those with the status "left".
// The rest keep the order of employees_.
QList<db::Employee> TeamScreen::withoutLogin() const {
  QList<db::Employee> out;
  for (const db::Employee& e : employees_)
    if (!e.userId() && e.status() != u"left") out << e;
  return out;
}

// Gives nothing both without a deep link and when its member isn't in members_, so a link can take
// effect later, once the watch has delivered that row.
std::optional<QString> TeamScreen::highlightedMemberId() const {
  if (!focus_) return std::nullopt;
  for (const db::BusinessMember& m : members_)
    if (focus_->isA(QStringLiteral("member"), m.id())) return m.id();
  return std::nullopt;
}

// Counts people, not layout items. With two members and one record without a login the layout
// holds pulse, divider, pulse, divider, row; index 2 gives the last one, at layout place 4. An
// index out of range gives null.
QWidget* TeamScreen::rowAt(int index) const {
  int n = 0;
  for (int i = 0; i < rows_->count(); ++i) {
    QWidget* w = rows_->itemAt(i)->widget();
    // A member's row is wrapped in its pulse, so the wrapper is opened before the name is tested;
    // dividers have no name and are passed over.
    if (auto* pulse = qobject_cast<HighlightPulse*>(w)) w = pulse->child();
    if (!w || !w->objectName().startsWith(QStringLiteral("teamRow"))) continue;
    if (n++ == index) return w;
  }
  return nullptr;
}

void TeamScreen::render() {
  if (!container_) return;
  const Strings& s = teamStrings(*container_);
  const SkyTokens& t = sky();
  QPalette p = palette();
  p.setColor(QPalette::Window, t.canvas);
  p.setColor(QPalette::WindowText, t.ink);
  setPalette(p);
  setAutoFillBackground(true);
  title_->setText(s[Txt::employees]);
  paintBack(back_, t);
  add_->setText(QStringLiteral("  ") + s[Txt::addEmployee]);
  add_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/person_add"), 20, QColor(Qt::white), devicePixelRatioF())));
  add_->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:16px;padding:12px 18px;"
                                     "font-weight:700;}")
                          .arg(t.brand.name(), QColor(Qt::white).name()));
  placeAddButton();
  // Asked before the old rows go: a pulse that has finished is not to run again, while one cut
  // short by this rebuild starts anew on the new row.
  if (litPulse_ && litPulse_->isDone()) litPlayed_ = true;
  litPulse_ = nullptr;
  // takeAt() hands over the layout item, which must be deleted here, but leaves the widget alive.
  // deleteLater() lets a row whose click is still being handled finish first.
  while (QLayoutItem* item = rows_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  const QList<db::Employee> noLogin = businessId_.isEmpty() ? QList<db::Employee>() : withoutLogin();
  const QList<db::BusinessMember> members = businessId_.isEmpty() ? QList<db::BusinessMember>() : members_;
  const bool none = members.isEmpty() && noLogin.isEmpty();
  empty_->setVisible(none && !businessId_.isEmpty());
  empty_->setText(s[Txt::noEmployeesYet]);
  QPalette ep = empty_->palette();
  ep.setColor(QPalette::WindowText, t.muted);
  empty_->setPalette(ep);
  list_->setVisible(!none);
  const std::optional<QString> lit = highlightedMemberId();
  int index = 0;
  for (const db::BusinessMember& m : members) {
    // index runs on through both loops, so a divider stands before each row except the very first,
    // also where members meet staff without a login.
    if (index++) rows_->addWidget(divider(list_));
    const bool active = m.isActive();
    auto* row = new TeamRow(QStringLiteral("outlined/person_outline"), active ? t.brand : t.muted, memberDisplayName(m),
                            memberPhone(m), active ? s[Txt::active] : s[Txt::inactive],
                            active ? QColor(0x16, 0xA3, 0x4A) : QColor(0x80, 0x80, 0x80), list_);
    row->setObjectName(QStringLiteral("teamRowMember"));
    row->setProperty("memberId", m.id());
    // Every member row sits in the deep-link highlight; only the linked one pulses.
    auto* pulse = new HighlightPulse(row, 12, list_);
    pulse->setObjectName(QStringLiteral("teamRowPulse"));
    auto* pulseLayout = new QVBoxLayout(pulse);
    pulseLayout->setContentsMargins(0, 0, 0, 0);
    pulseLayout->addWidget(row);
    if (lit && *lit == m.id() && !litPlayed_) {
      pulse->setActive(true);
      litPulse_ = pulse;
      // The linked member is brought into view once, where a long team would hide it.
      if (!litScrolled_) {
        // Set before the scroll starts, so a rebuild during the tries doesn't start a second one.
        litScrolled_ = true;
        // The list may be built again meanwhile: the row is looked up by its member at each try.
        QPointer<TeamScreen> self(this);
        const QString id = m.id();
        scrollToFocus(
            [self, id]() -> QWidget* {
              if (!self) return nullptr;
              for (int i = 0; i < self->rows_->count(); ++i)
                if (auto* p = qobject_cast<HighlightPulse*>(self->rows_->itemAt(i)->widget()))
                  if (p->child() && p->child()->property("memberId").toString() == id) return p;
              return nullptr;
            },
            0.3, this);
      }
    }
    // The click handler outlives this loop and its list, so it carries its own copy of the member
    // as drawn.
    const db::BusinessMember member = m;
    connect(row, &QPushButton::clicked, this, [member] {
      AppRouter::instance().pushLocation(QStringLiteral("/team/edit"), QVariant::fromValue(TeamMemberExtra{member}));
    });
    rows_->addWidget(pulse);
  }
  for (const db::Employee& e : noLogin) {
    if (index++) rows_->addWidget(divider(list_));
    // A missing phone becomes an empty string, and TeamRow then leaves out the second line.
    auto* row = new TeamRow(QStringLiteral("outlined/key_off"), t.muted, e.name(), e.phone().value_or(QString()).trimmed(),
                            teamText(s, QStringLiteral("empNoLoginShort"), QStringLiteral("No login")), t.muted, list_);
    row->setObjectName(QStringLiteral("teamRowNoLogin"));
    const db::Employee staff = e;
    connect(row, &QPushButton::clicked, this, [this, staff] {
      spawn(offerEmployeeLogin(QPointer<QWidget>(this), container_, staff), this, QStringLiteral("offer login"));
    });
    rows_->addWidget(row);
  }
}

// Links the screen names to the factories that build the pages, and registers the employee form
// and customer settings pages too, so the caller needs this one call for them.
void registerTeamScreens(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("UsersScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new UsersScreen(c, parent);
                 });
  registerScreen(container, QStringLiteral("TeamScreen"),
                 [](const RouteMatch& match, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new TeamScreen(c, match.args.focus(), parent);
                 });
  registerEmployeeFormScreen(container);
  registerCustomerSettingsScreens(container);
}

}  // namespace qirvane
