/*
 * Shows the khata groups of the active business as a list and a single group as its own page, and
 * registers both screens under their route names. Subscriptions made in the constructors put the
 * newest business, rows, rights and totals into fields and ask for a render; render() then brings
 * the widgets in line with those fields. Queries that depend on the business or the assignment
 * rule are listened to through a scope object, which is replaced when their inputs change so that
 * old callbacks end with it. Changes by the user go through the group repository and leave the
 * shown fields alone; new data comes back through the watches. Prompts and menus are coroutines,
 * so they check after a wait that the screen still lives.
 */
#include "features/khatas/khata_groups_screens.h"
#include "features/khatas/khata_groups_kit.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <QVBoxLayout>

#include "core/l10n/count_text.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/db/queries/social_queries.h"
#include "core/format/khata_phone.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "features/common/kit/user_write.h"
#include "features/common/kit/highlight_pulse.h"
#include "features/common/kit/turning_spinner.h"
#include "features/common/kit/widget_tint.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/clock_step.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/khata_group_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/repo_base.h"
#include "core/responsive/app_sheet.h"
#include "core/responsive/master_detail_host.h"
#include "core/sync/sync_providers.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/log.h"
#include "core/sync/request_sync.h"
#include "features/common/comms/comms_kit.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/khata/khata_reminders.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/account/reveal_gate.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/khata/khata_quick_view.h"
#include "features/common/khata/khata_sheets.h"

namespace qirvane {

using namespace controls;

namespace {
// The notice over a hidden group's khatas: a tinted, rounded box drawn inside the
// page's side margins, in the theme's colours at the time it paints.
class HiddenNotice : public QWidget {
 public:
  using QWidget::QWidget;
  // Shared by the painted box and by the layout the detail screen puts on this widget. Change it
  // here and both move together; a separate number in either place would let the text run over the
  // border.
  static constexpr int kInset = 12;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // The half pixels centre the 1 px border on a pixel row, so it is drawn sharp instead of
    // smeared over two. The box starts 12.5 px from the left and 4.5 px from the top of the
    // widget, which leaves a small gap to its neighbours above and below.
    box.addRoundedRect(QRectF(rect()).adjusted(kInset + 0.5, 4.5, -kInset - 0.5, -4.5), 12, 12);
    p.fillPath(box, withAlpha(sky().muted, 0.12));
    p.setPen(QPen(withAlpha(sky().muted, 0.28), 1));
    p.drawPath(box);
  }
};


// A null container counts as having no right, so callers need no check of their own. This reads
// the right once and follows nothing: a screen that must react to a change also listens to
// hasPermProvider.
bool permOf(ProviderContainer* c, const char* key) { return c && c->read(hasPermProvider(QString::fromUtf8(key))); }

// Wrapping is on for each label made here, so a long group name or translation grows downwards
// instead of forcing the page wider. The text may be empty at first and be filled in by render().
QLabel* label(const QString& text, qreal size, int weight, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setFont(fontPx(size, weight));
  l->setWordWrap(true);
  return l;
}

// The object name is more than a mark for tests: the detail screen's render() finds its back
// button by the name given here. An empty tip is allowed, and the list sets the tip of its add
// button later, in the current language.
QPushButton* iconButton(const QString& icon, const QString& tip, const QString& name, QWidget* parent) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  b->setToolTip(tip);
  b->setIcon(QIcon(IconRegistry::pixmap(icon, 22, sky().ink)));
  b->setIconSize(QSize(22, 22));
  b->setProperty("qirvaneButton", QStringLiteral("text"));
  b->setFixedSize(44, 44);
  return b;
}

// One group row: icon, name, count line, and a "Hidden" chip or a chevron.
class GroupRow : public QWidget {
 public:
  // The row keeps its own copy of the group, so it does not depend on the list it was built from.
  // The body must read g_ and not g, which has been moved from by then.
  GroupRow(db::KhataGroup g, qint64 count, bool showCount, QWidget* parent)
      : QWidget(parent), g_(std::move(g)), count_(count), showCount_(showCount) {
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the row when the pointer enters or leaves. Without it underMouse() in
    // paintEvent would be asked too seldom, and the highlight would appear late or stay behind.
    setAttribute(Qt::WA_Hover);
    setObjectName(QStringLiteral("group:") + g_.id());
    setMinimumHeight(64);
  }
  QSize sizeHint() const override { return {360, 64}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const SkyTokens& t = sky();
    const Strings& s = currentStrings();
    const QRectF r = rect();
    if (underMouse()) p.fillRect(r, withAlpha(t.fill, 0.8));
    p.fillRect(QRectF(r.left() + 16, r.bottom(), r.width() - 16, 1), withAlpha(t.line, 0.7));
    const QRectF box(r.left() + 16, r.center().y() - 18, 36, 36);
    QPainterPath path;
    path.addRoundedRect(box, 10, 10);
    const QColor accent = g_.hidden() ? t.muted : QColor(0x03, 0x69, 0xA1);
    p.fillPath(path, withAlpha(accent, 0.12));
    IconRegistry::paint(&p, box.adjusted(7, 7, -7, -7), g_.hidden() ? QStringLiteral("outlined/visibility_off") : QStringLiteral("outlined/menu_book"), 22, accent);
    const qreal x = box.right() + 14;
    const qreal end = r.right() - 16;
    // Keeps 80 px free on the right for the chip or the chevron. In a row 360 px wide, x is 16 +
    // 36 + 14 = 66 and end is 344, so the text gets 344 - 66 - 80 = 198 px.
    const qreal w = end - x - 80;
    // A user without the right to see counts gets no second line, and the name then has the whole
    // height of the row instead of its upper part.
    if (showCount_) {
      drawText(&p, QRectF(x, r.top() + 10, w, 24), g_.name(), fontPx(15, 700), t.ink);
      drawText(&p, QRectF(x, r.top() + 34, w, 20), countText(s, count_, Txt::nKhatasOne, Txt::nKhatas),
               fontPx(12.5), t.muted);
    } else {
      drawText(&p, QRectF(x, r.top(), w, r.height()), g_.name(), fontPx(15, 700), t.ink);
    }
    if (g_.hidden()) {
      const QFont f = fontPx(11, 800);
      const QString h = s[Txt::groupHidden];
      // The chip is measured from the translated word and grows to the left from the right margin,
      // so its right edge lines up with the chevrons of the other rows in any language.
      const qreal hw = textWidth(h, f) + 16;
      const QRectF chip(end - hw, r.center().y() - 11, hw, 22);
      QPainterPath cp;
      cp.addRoundedRect(chip, 11, 11);
      p.fillPath(cp, withAlpha(t.muted, 0.15));
      drawText(&p, chip, h, f, t.muted, 1, Qt::AlignHCenter);
    } else {
      IconRegistry::paint(&p, QRectF(end - 22, r.center().y() - 11, 22, 22), QStringLiteral("round/chevron_right"), 22, t.muted);
    }
  }
  // Hands over the id alone. The detail screen reads the group again through its own watch, so it
  // does not start from this row's copy, which may be out of date.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton)
      AppRouter::instance().pushLocation(QStringLiteral("/khata-group/") + g_.id());
  }

 private:
  db::KhataGroup g_;
  qint64 count_;
  bool showCount_;
};

}  // namespace

namespace khata_groups {

// Safe to repeat: it just sets the delegate's current switches, and the detail screen calls it on
// each render. With a null container the amounts, the contact and the remove mark are all passed
// as not permitted.
void applyGroupRowRights(KhataRowDelegate* d, ProviderContainer* c) {
  const bool hidden = c && c->read(balancesHiddenProvider).value();
  d->setMoneyMask(permOf(c, "view_balances"), hidden);
  d->setContactVisible(permOf(c, "view_customer_contact"));
  d->setRemovable(permOf(c, "manage_khata_groups"));
}

QString groupBusinessCurrency(ProviderContainer& c, const QString& businessId) {
  // The cell holds no value while the businesses are loading or after a failed read; the loop is
  // then skipped and the fallback returned. The same fallback answers an id that is not in the
  // list, so callers always get a usable code.
  const auto& cell = c.read(businessesProvider).value();
  if (cell.hasValue())
    for (const auto& b : cell.value())
      if (b.id() == businessId) return b.currency();
  return QStringLiteral("PKR");
}

}  // namespace khata_groups

using khata_groups::applyGroupRowRights;
using khata_groups::groupBusinessCurrency;

// ---- the list --------------------------------------------------------------------------

KhataGroupsScreen::KhataGroupsScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("KhataGroupsScreen"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(8, 8, 8, 8);
  back_ = iconButton(QStringLiteral("round/arrow_back"), QString(), QStringLiteral("groupsBack"), this);
  connect(back_, &QPushButton::clicked, this, [] { AppRouter::instance().back(); });
  bar->addWidget(back_);
  title_ = label(QStringLiteral("Khata groups"), 19, 800, this);
  bar->addWidget(title_, 1);
  add_ = iconButton(QStringLiteral("outlined/library_add"), QString(), QStringLiteral("groupsNew"), this);
  connect(add_, &QPushButton::clicked, this, [this] { spawn(createGroup(), this, QStringLiteral("new group")); });
  bar->addWidget(add_);
  col->addLayout(bar);
  // Made without a parent because setWidget() below hands it to the scroll area, which owns it
  // from then on. render() fills its layout.
  body_ = new QWidget;
  list_ = new QVBoxLayout(body_);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(0);
  auto* area = new QScrollArea(this);
  area->setFrameShape(QFrame::NoFrame);
  // Lets body_ grow to the height of the viewport. The stretches that render() adds need that
  // spare height, or the empty state would stick to the top.
  area->setWidgetResizable(true);
  area->setWidget(body_);
  col->addWidget(new DeskPage(area, 760, this), 1);

  // The subscriptions come after the widgets because their callbacks lead to render(), which uses
  // the buttons, the title and the list layout without checking them. The business is stored
  // first, since watchGroups() reads biz_.
  container.listen(activeBusinessIdProvider, this, [this](ActiveBusinessNotifier& n) {
    biz_ = n.value();
    watchGroups();
  }, true);
  // Rights changed while the list is open: the add buttons and the count lines follow
  // at once, and a member limited to assigned customers gets counts of theirs only.
  for (const char* key : {"manage_khata_groups", "view_khata_count"})
    container.listen(hasPermProvider(QString::fromLatin1(key)), this, [this](bool&) { scheduleRender(); });
  // Compares with the value the running watch was started with. A notification that brings the
  // same user id would otherwise throw away the rows and blank the list for nothing.
  container.listen(assignedFilterUserIdProvider, this, [this](std::optional<QString>& assigned) {
    if (assigned != assigned_) watchGroups();
  });
}

void KhataGroupsScreen::watchGroups() {
  // Cleared before the new watch starts, so groups of the former business are not shown while the
  // new ones are read. loaded_ keeps "not read yet" apart from "read and empty": with no rows and
  // loaded_ false, render() stops before the empty state and its button.
  loaded_ = false;
  rows_.clear();
  if (scope_) scope_->deleteLater();
  watch_.reset();
  assigned_ = container_ ? container_->read(assignedFilterUserIdProvider) : std::nullopt;
  if (biz_ && container_) {
    // A fresh scope for the new watch, as the receiver of its callback. Listening with the screen
    // itself would tie the callback to the screen's life, and rows of a former business could
    // still arrive after a switch.
    scope_ = new QObject(this);
    watch_ = Phase4Queries(container_->read(dbProvider)).watchKhataGroups(*biz_, assigned_);
    watch_->listen(scope_, [this](const QList<std::pair<db::KhataGroup, qint64>>& rows) {
      rows_ = rows;
      loaded_ = true;
      scheduleRender();
    });
  }
  // Runs even when no watch was started: without a business this is what hides the bar and empties
  // the page.
  scheduleRender();
}

void KhataGroupsScreen::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const bool manage = permOf(container_, "manage_khata_groups");
  // Without an active business the screen is an empty page: no bar at all.
  back_->setVisible(bool(biz_));
  add_->setVisible(manage && biz_);
  add_->setToolTip(s[Txt::newGroup]);
  title_->setVisible(bool(biz_));
  // takeAt() removes an item from the layout but leaves its widget a child of body_, so both need
  // deleting. Widgets go through deleteLater() because a click on one of them may still be running
  // on the stack. Stretches have no widget, hence the check.
  while (QLayoutItem* item = list_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  // Stands after the clearing above, so a switch of business or a fresh read empties the page
  // first. Moving it up would leave old rows on the screen.
  if (!biz_ || !loaded_) return;
  if (rows_.isEmpty()) {
    // The empty state stands in the middle of the page.
    list_->addStretch(1);
    auto* books = new QLabel(body_);
    books->setObjectName(QStringLiteral("groupsEmptyIcon"));
    books->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/menu_book"), 44, sky().muted, devicePixelRatioF()));
    books->setAlignment(Qt::AlignCenter);
    list_->addWidget(books);
    auto* empty = label(s[Txt::noKhataGroups], 14, 500, body_);
    empty->setObjectName(QStringLiteral("groupsEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setContentsMargins(32, 12, 32, 12);
    list_->addWidget(empty);
    if (manage) {
      auto* b = new QPushButton(s[Txt::newGroup], body_);
      b->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add"), 18, sky().onBrand, devicePixelRatioF())));
      b->setObjectName(QStringLiteral("groupsEmptyNew"));
      b->setProperty("qirvaneButton", QStringLiteral("filled"));
      connect(b, &QPushButton::clicked, this, [this] { spawn(createGroup(), this, QStringLiteral("new group")); });
      list_->addWidget(b, 0, Qt::AlignHCenter);
    }
  } else {
    const bool counts = permOf(container_, "view_khata_count");
    for (const auto& [g, n] : rows_) list_->addWidget(new GroupRow(g, n, counts, body_));
  }
  // Pushes the rows to the top. In the empty state it pairs with the stretch added first, and the
  // two share the spare height so that the icon, text and button stand in the middle.
  list_->addStretch(1);
}

QCoro::Task<> KhataGroupsScreen::createGroup() {
  // The screen can be destroyed while the prompt is open, and the coroutine would go on with a
  // dangling this. The guarded pointer turns null then, so everything after the wait goes through
  // self.
  QPointer<KhataGroupsScreen> self(this);
  if (!biz_) co_return;
  // Copied before the prompt opens. If the active business changes while the user is typing, the
  // group is still created in the business it was asked for.
  const QString biz = *biz_;
  QString typed;
  QString id;
  // A name the database refuses to store shows the error and is asked again as typed.
  for (;;) {
    // "Cancel" reads the same in every language here.
    auto asked = askName(self, currentStrings()[Txt::newGroup], typed,
                         NamePromptLook{currentStrings()[Txt::pFullName], QStringLiteral("Cancel"), {}, false});
    const std::optional<QString> name = co_await asked;
    // self is tested first because the last condition dereferences it. A cancelled prompt and a
    // name of blanks alone both end here quietly, with no error shown. The name is trimmed again
    // when it is stored, so "  North " becomes "North".
    if (!self || !name || name->trimmed().isEmpty() || !self->container_) co_return;
    const auto uid = currentUserId();
    if (!uid) co_return;
    try {
      // The break is reached only when create() has returned. After a throw the loop goes round
      // with id still empty, so the code below the loop can count on having a stored group's id.
      id = self->container_->read(khataGroupRepoProvider).create(biz, *uid, name->trimmed());
      break;
    } catch (const std::exception& e) {
      showFailure(self, e, QStringLiteral("new khata group"));
      typed = *name;
    }
  }
  // The new group opens only over a list still shown.
  if (!self || !self->container_) co_return;
  requestSync(*self->container_, self);
  AppRouter::instance().pushLocation(QStringLiteral("/khata-group/") + id);
}

// ---- one group -------------------------------------------------------------------------

KhataGroupDetailScreen::KhataGroupDetailScreen(ProviderContainer& container, QString groupId, QWidget* parent,
                                               std::optional<FocusTarget> focus)
    : Screen(parent), container_(&container), groupId_(std::move(groupId)), focus_(std::move(focus)) {
  setObjectName(QStringLiteral("KhataGroupDetailScreen"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(6);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(8, 8, 8, 0);
  auto* back = iconButton(QStringLiteral("round/arrow_back"), QString(), QStringLiteral("groupBack"), this);
  connect(back, &QPushButton::clicked, this, [] { AppRouter::instance().back(); });
  bar->addWidget(back);
  // A placeholder until the group's row has been read; render() uses the same text while group_ is
  // empty, so the title does not change twice.
  title_ = label(QStringLiteral("Khata groups"), 19, 800, this);
  title_->setObjectName(QStringLiteral("groupTitle"));
  bar->addWidget(title_, 1);
  menu_ = iconButton(QStringLiteral("round/more_horiz"), QString(), QStringLiteral("groupMenu"), this);
  connect(menu_, &QPushButton::clicked, this, [this] { spawn(openMenu(), this, QStringLiteral("group menu")); });
  bar->addWidget(menu_);
  col->addLayout(bar);

  notice_ = new HiddenNotice(this);
  notice_->setObjectName(QStringLiteral("groupHiddenNotice"));
  auto* nl = new QVBoxLayout(notice_);
  // Counted from the widget's edge, not from the painted box. The sides are 12 + 12 = 24 px, which
  // leaves about 12 px inside the border; the top is 14 px, of which 4.5 lie outside it.
  nl->setContentsMargins(HiddenNotice::kInset + 12, 14, HiddenNotice::kInset + 12, 12);
  noticeText_ = label(QString(), 13, 500, notice_);
  noticeText_->setWordWrap(true);
  {
    // The crossed-out eye in front of what hiding does.
    auto* line = new QHBoxLayout;
    line->setSpacing(10);
    auto* eye = new QLabel(notice_);
    eye->setObjectName(QStringLiteral("groupHiddenIcon"));
    eye->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/visibility_off"), 20, sky().muted, devicePixelRatioF()));
    line->addWidget(eye, 0, Qt::AlignTop);
    line->addWidget(noticeText_, 1);
    nl->addLayout(line);
  }
  hideCustomers_ = new QPushButton(notice_);
  hideCustomers_->setObjectName(QStringLiteral("groupHideCustomers"));
  hideCustomers_->setProperty("qirvaneButton", QStringLiteral("text"));
  connect(hideCustomers_, &QPushButton::clicked, this, [this] { toggleHideFromCustomers(); });
  nl->addWidget(hideCustomers_, 0, Qt::AlignLeft);
  col->addWidget(notice_);

  totals_ = new QWidget(this);
  totals_->setObjectName(QStringLiteral("groupTotals"));
  auto* tl = new QHBoxLayout(totals_);
  tl->setContentsMargins(16, 4, 16, 4);
  auto* tv = new QVBoxLayout;
  totalLabel_ = label(QString(), 13, 600, totals_);
  totalAmount_ = label(QString(), 26, 800, totals_);
  tv->addWidget(totalLabel_);
  tv->addWidget(totalAmount_);
  tl->addLayout(tv, 1);
  totalCount_ = label(QString(), 13, 700, totals_);
  tl->addWidget(totalCount_, 0, Qt::AlignRight | Qt::AlignVCenter);
  col->addWidget(totals_);

  auto* actions = new QHBoxLayout;
  actions->setContentsMargins(16, 0, 16, 0);
  actions->setSpacing(8);
  // Builds the two outlined buttons alike. Their text is missing here on purpose of order:
  // render() sets it together with the visibility, in the current language. The click is bound to
  // this screen, so it cannot fire after the screen is gone.
  const auto actionButton = [this](const char* name, const char* icon, std::function<void()> onClick) {
    auto* b = new QPushButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setProperty("qirvaneButton", QStringLiteral("outlined"));
    b->setIcon(QIcon(IconRegistry::pixmap(QString::fromLatin1(icon), 18, sky().primary)));
    b->setMinimumHeight(44);
    connect(b, &QPushButton::clicked, this, std::move(onClick));
    return b;
  };
  remind_ = actionButton("groupRemind", "round/notifications",
                         [this] { spawn(remindGroup(), this, QStringLiteral("remind group")); });
  message_ = actionButton("groupMessage", "round/send",
                          [this] { spawn(messageGroup(), this, QStringLiteral("message group")); });
  actions->addWidget(remind_, 1);
  actions->addWidget(message_, 1);
  col->addLayout(actions);

  addKhatas_ = new QPushButton(this);
  addKhatas_->setObjectName(QStringLiteral("groupAddKhatas"));
  addKhatas_->setProperty("qirvaneButton", QStringLiteral("filled"));
  addKhatas_->setMinimumHeight(44);
  connect(addKhatas_, &QPushButton::clicked, this, [this] { spawn(changeMembers(true), this, QStringLiteral("add khatas")); });
  auto* addRow = new QHBoxLayout;
  addRow->setContentsMargins(16, 0, 16, 0);
  addRow->addWidget(addKhatas_);
  col->addLayout(addRow);

  auto* searchRow = new QHBoxLayout;
  searchRow->setContentsMargins(12, 0, 12, 0);
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("groupSearch"));
  field_->setMinimumHeight(40);
  field_->addAction(QIcon(IconRegistry::pixmap(QStringLiteral("round/search"), 20, sky().muted)), QLineEdit::LeadingPosition);
  connect(field_, &QLineEdit::textChanged, this, [this](const QString& t) { setSearch(t); });
  searchRow->addWidget(field_, 1);
  // The button calls setSearch() itself, and emptying the field can report the same change through
  // textChanged. The second call finds the text unchanged and returns, so the rows are read once.
  searchRow->addWidget(new SearchClearButton(field_, [this] { setSearch(QString()); }, this));
  col->addLayout(searchRow);

  // The khata id is the key of a row. Row numbers shift whenever the watch delivers, so the
  // highlight and the long press remember an id and look its row up again with indexOfKey().
  model_ = new KhataBoardModel(
      nullptr, [](const KhataBoardItem& i) { return i.khata.id(); },
      [](const KhataBoardItem& i, int role) -> QVariant { return role == Qt::DisplayRole ? QVariant(i.party.name()) : QVariant(); },
      this);
  list_ = newPaintedList(this, true, false);
  list_->setObjectName(QStringLiteral("groupList"));
  list_->setModel(model_);
  delegate_ = new KhataRowDelegate(model_, list_);
  list_->setItemDelegate(delegate_);
  // Opens the ledger for a plain tap. Taps on the eye or the remove mark and the end of a long
  // press do not get this far, because eventFilter() swallows their release and the list then
  // reports no click.
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& idx) {
    if (idx.isValid()) AppRouter::instance().pushLocation(QStringLiteral("/ledger/") + model_->rowAt(idx.row()).khata.id());
  });
  // Each row's eye opens its quick view and its remove icon takes it out of the group.
  delegate_->setQuickView(true);
  // An item view gets its mouse events on the viewport, so a filter on list_ itself would miss the
  // presses and releases that eventFilter() works with.
  list_->viewport()->installEventFilter(this);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(list_, &QListView::customContextMenuRequested, this, [this](const QPoint& at) {
    const QModelIndex idx = list_->indexAt(at);
    if (!idx.isValid() || !container_) return;
    // A copy, held by the actions below. The rows may be replaced while the menu is open, and a
    // row number or a reference could then point to another khata.
    const KhataBoardItem item = model_->rowAt(idx.row());
    QList<SheetAction> actions;
    QPointer<KhataGroupDetailScreen> self(this);
    // "Open" is the same English in every language.
    actions.append(SheetAction{QStringLiteral("round/open_in_new"), QStringLiteral("Open"), std::nullopt, [item] {
                                 AppRouter::instance().pushLocation(QStringLiteral("/ledger/") + item.khata.id());
                               }, {}, false, QStringLiteral("rowOpen")});
    actions.append(SheetAction{QStringLiteral("outlined/visibility"), currentStrings()[Txt::details], std::nullopt, [self, item] {
                                 if (self && self->container_)
                                   spawn(showKhataQuickView(self, *self->container_, item), self, QStringLiteral("quick view"));
                               }, {}, false, QStringLiteral("rowDetails")});
    if (permOf(container_, "manage_khata_groups"))
      actions.append(SheetAction{QStringLiteral("round/close"), currentStrings()[Txt::remove], std::nullopt, [self, item] {
                                   if (self)
                                     spawn(self->removeKhata(item.khata.id(), QStringLiteral("#") + noLabel(item.khata) +
                                                                                 QStringLiteral(" · ") + item.party.name()),
                                           self, QStringLiteral("remove"));
                                 }, {}, true, QStringLiteral("rowRemove")});
    // The position of the request is relative to the viewport, not to the list's frame, so the
    // viewport has to map it to the screen.
    spawn(showActionMenuAt(this, list_->viewport()->mapToGlobal(at), actions), this, QStringLiteral("row menu"));
  });
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { checkPaging(); });
  col->addWidget(list_, 1);
  // A child of the viewport and in no layout, so it can lie over the area where rows would be.
  // render() therefore has to give it both its place and its visibility.
  empty_ = label(QString(), 14, 500, list_->viewport());
  empty_->setAlignment(Qt::AlignCenter);
  empty_->hide();

  container.listen(activeBusinessIdProvider, this, [this](ActiveBusinessNotifier& n) {
    biz_ = n.value();
    restart();
  }, true);
  container.listen(businessesProvider, this, [this](AsyncCell<QList<db::Business>>& cell) {
    // While the businesses are loading or could not be read, the last known currency stays. The
    // delegate is told separately below because it paints the rows' amounts, while render() uses
    // currency_ for the total.
    if (!cell.value().hasValue()) return;
    for (const auto& b : cell.value().value())
      if (biz_ && b.id() == *biz_) currency_ = b.currency();
    delegate_->setCurrency(currency_);
    scheduleRender();
  }, true);
  // A redraw is enough here: the switch changes how amounts are shown, not which rows are read.
  // The assignment rule further down is a parameter of the queries and needs restart().
  container.listen(balancesHiddenProvider, this, [this](BalancesHiddenNotifier&) { scheduleRender(); });
  // A change of the member's rights shows at once: the menu, the buttons, the totals,
  // the rows' amounts and remove marks; a new assignment rule reads the members anew.
  for (const char* key : {"manage_khata_groups", "send_reminders", "chat_customers", "view_balances", "view_khata_count",
                          "view_customer_contact"})
    container.listen(hasPermProvider(QString::fromLatin1(key)), this, [this](bool&) { scheduleRender(); });
  container.listen(assignedFilterUserIdProvider, this, [this](std::optional<QString>&) { restart(); });
  // The rows' due and late marks count from today: past midnight they are read and
  // drawn for the new day.
  onNewDay(container, this, [this](const QDate&) { restart(); });
  // The highlight over the linked row follows it as the list scrolls or its rows change.
  if (!pulsingId().isEmpty()) {
    // Waits for the next turn of the event loop, so that the view has handled the same scroll or
    // model change first. Placed at once, the highlight could be put where the row was before the
    // change.
    const auto follow = [this] { QTimer::singleShot(0, this, &KhataGroupDetailScreen::placePulse); };
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, follow);
    connect(model_, &QAbstractItemModel::modelReset, this, follow);
    connect(model_, &QAbstractItemModel::layoutChanged, this, follow);
    connect(model_, &QAbstractItemModel::rowsInserted, this, follow);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, follow);
  }
}

// Empty means there is nothing to highlight: no focus, a focus of another kind, or one without an
// id. Callers test just for that.
QString KhataGroupDetailScreen::pulsingId() const {
  return focus_ && focus_->kind == u"khata" && !focus_->id.isEmpty() ? focus_->id : QString();
}

void KhataGroupDetailScreen::startPulse() {
  // The highlight plays once, when the row first shows.
  if (pulsingId().isEmpty() || pulseStarted_) return;
  const int row = model_->indexOfKey(pulsingId());
  // Leaves pulseStarted_ false when the row is not among those read so far, so the next delivery
  // of rows tries again. A row beyond the present limit gets its highlight once a larger read
  // brings it in.
  if (row < 0) return;
  // Set before scrolling. scrollTo() moves the scroll bar, which runs checkPaging() and can start
  // another read whose rows come back to startPulse().
  pulseStarted_ = true;
  list_->scrollTo(model_->index(row), QAbstractItemView::PositionAtCenter);
  pulseView_ = overlayPulse(list_->viewport(), 12);
  pulseView_->setObjectName(QStringLiteral("khataGroupFocusPulse"));
  placePulse();
  pulseView_->setActive(true);
}

void KhataGroupDetailScreen::placePulse() {
  // The row is looked up anew each time, as its number may have changed. If the khata has left the
  // list, an invalid index is passed instead of a wrong row.
  const int row = model_->indexOfKey(pulsingId());
  placeOverRow(pulseView_, list_, row < 0 ? QModelIndex() : model_->index(row), QMargins(4, 2, 4, 2));
}

// Reads the members afresh when a reminder or message is sent. Neither limit_ nor search_ is
// passed, so a typed search or a partly loaded list does not narrow who is reached; settled khatas
// and those of a hidden group are asked for too. The assignment rule still applies.
QList<KhataBoardItem> KhataGroupDetailScreen::memberRows() const {
  if (!container_ || !biz_) return {};
  KhataBoardOptions o;
  o.sort = QStringLiteral("khataNo");
  o.includeGroupHidden = true;
  o.hideSettled = false;
  return RedesignHomeQueries(container_->read(dbProvider))
      .getKhataBoardForExport(*biz_, container_->read(assignedFilterUserIdProvider), groupId_, o);
}

QCoro::Task<> KhataGroupDetailScreen::remindGroup() {
  if (!container_ || !biz_) co_return;
  // The group's own rows: its khatas are reminded even while the group is hidden.
  auto reminding = remindKhataOwners(this, *container_, *biz_, currency_, memberRows(), false);
  co_await reminding;
}

QCoro::Task<> KhataGroupDetailScreen::messageGroup() {
  if (!container_ || !biz_) co_return;
  const Strings& s = currentStrings();
  QList<db::Party> parties;
  QSet<QString> seen;
  for (const KhataBoardItem& i : memberRows()) {
    // One party can own several khatas in the group but should be written to once. Five khatas of
    // three parties, one of them without a linked user, give two recipients, and the label counts
    // these two and not the five khatas.
    if (seen.contains(i.party.id())) continue;
    seen.insert(i.party.id());
    if (i.party.linkedUserId() && !i.party.linkedUserId()->isEmpty()) parties << i.party;
  }
  if (parties.isEmpty()) {
    showSnack(this, s[Txt::noCustomersWithLogin]);
    co_return;
  }
  const QString label = (group_ ? group_->name() : QString()) + QStringLiteral(" \u00B7 ") +
                        QString::number(parties.size()) + u' ' + s[Txt::customers].toLower();
  const GroupMessageHooks& hooks = container_->read(groupMessageHooksProvider);
  // An unbound hook ends the action without a message. render() hides the button in that case, so
  // this covers a hook that went away after the last render.
  if (!hooks.openForParties) co_return;
  auto sheet = hooks.openForParties(this, *biz_, parties, label);
  co_await sheet;
}

void KhataGroupDetailScreen::restart() {
  // Ends the callbacks of the former row and total queries, so a late result for an old search or
  // business cannot overwrite the new one. This happens before the check for a business, so losing
  // the business stops them as well.
  if (scope_) scope_->deleteLater();
  scope_ = new QObject(this);
  if (!container_ || !biz_) {
    scheduleRender();
    return;
  }
  AppDb& db = container_->read(dbProvider);
  const auto member = container_->read(assignedFilterUserIdProvider);
  // Started once and kept over later restarts, because it depends on nothing but groupId_, which
  // stays the same. For that reason it listens with the screen and not with the scope, which is
  // replaced on each restart.
  if (!groupWatch_) {
    groupWatch_ = Phase4Queries(db).watchKhataGroup(groupId_);
    groupWatch_->listen(this, [this](const std::optional<db::KhataGroup>& g) {
      group_ = g;
      scheduleRender();
    });
  }
  KhataBoardOptions o;
  o.groupId = groupId_;
  o.sort = QStringLiteral("khataNo");
  o.includeGroupHidden = true;
  o.hideSettled = false;
  delegate_->setQuery(search_);
  // Reads from the first row up to limit_ again instead of fetching just the next page. One watch
  // thus covers everything shown, and a change in an early row is noticed as well as one in the
  // last.
  rowsWatch_ = RedesignHomeQueries(db).watchKhataBoard(*biz_, member, limit_, search_, o);
  rowsWatch_->listen(scope_, [this](const QList<KhataBoardItem>& rows) {
    // Stored before the model changes, because new rows can move the scroll bar and so call
    // checkPaging(), which compares this number with limit_. startPulse() in turn has to wait
    // until the model holds the rows.
    received_ = int(rows.size());
    model_->setRows(rows);
    startPulse();
    scheduleRender();
  });
  KhataBoardOptions so;
  so.includeGroupHidden = true;
  so.hideSettled = false;
  // The search text is left out, so the total and the count keep describing the whole group while
  // the list below is narrowed by typing.
  sumWatch_ = RedesignHomeQueries(db).watchKhataBoardSummary(*biz_, member, groupId_, so);
  sumWatch_->listen(scope_, [this](const KhataBoardSummary& s) {
    total_ = s.balancePaisa;
    count_ = s.khataCount;
    scheduleRender();
  });
}

void KhataGroupDetailScreen::setSearch(const QString& text) {
  const QString t = text.trimmed();
  // Compares the trimmed text, so adding a blank after "rice" does not read the rows again.
  // restart() is costly enough to avoid: it replaces both the row and the total watch.
  if (t == search_) return;
  search_ = t;
  restart();
}

void KhataGroupDetailScreen::checkPaging() {
  const qint64 content = qint64(model_->rowCount()) * KhataRowDelegate::style().height;
  const qint64 seen = qint64(list_->verticalScrollBar()->value()) + list_->viewport()->height();
  // A read that brought fewer rows than the limit was the last page. Otherwise more is read when
  // less than 400 px remain below the view. With 200 rows of 72 px (14400 px) and a view of 700
  // px, that is past scroll position 13300. Raising limit_ to 400 also blocks further calls until
  // the new rows arrive, since 200 < 400.
  if (received_ < limit_ || content - seen >= 400) return;
  limit_ += 200;
  restart();
}

void KhataGroupDetailScreen::setHidden(bool hidden) {
  if (!group_ || !container_) return;
  // A false result means the write did not go through, and no sync is asked for then. group_ is
  // not changed here; the group watch delivers the new state and render() shows or hides the
  // notice.
  if (!runUserWrite(this, [&] { container_->read(khataGroupRepoProvider).setHidden(*group_, hidden); }, QStringLiteral("hide khata group")))
    return;
  if (container_) requestSync(*container_, this);
}

void KhataGroupDetailScreen::toggleHideFromCustomers() {
  if (!group_ || !container_) return;
  // Writes the opposite of the flag as last delivered by the watch. The check mark is drawn from
  // group_ too, so it turns when the stored value comes back and not at the tap.
  runUserWrite(this, [&] { container_->read(khataGroupRepoProvider).setHideFromCustomers(*group_, !group_->hideFromCustomers()); },
               QStringLiteral("hide khata group from customers"));
}

QCoro::Task<> KhataGroupDetailScreen::openMenu() {
  if (!group_) co_return;
  const Strings& s = currentStrings();
  QPointer<KhataGroupDetailScreen> self(this);
  // Remembered when the menu opens, so the action does what its label said. If the group is hidden
  // from elsewhere meanwhile, a tap on "hide" still hides and does not flip it back.
  const bool hidden = group_->hidden();
  QList<SheetAction> actions;
  actions.append(SheetAction{QStringLiteral("round/edit"), s[Txt::rename], std::nullopt,
                             [self] { if (self) spawn(self->rename(), self); }, {}, false, QStringLiteral("groupRename")});
  actions.append(SheetAction{hidden ? QStringLiteral("outlined/visibility") : QStringLiteral("outlined/visibility_off"),
                             hidden ? s[Txt::showInKhatasTab] : s[Txt::hideFromKhatasTab],
                             std::nullopt, [self, hidden] { if (self) self->setHidden(!hidden); }, {}, false,
                             QStringLiteral("groupHide")});
  actions.append(SheetAction{QStringLiteral("round/playlist_remove"), s[Txt::removeKhatas], std::nullopt,
                             [self] { if (self) spawn(self->changeMembers(false), self); }, {}, false,
                             QStringLiteral("groupRemoveKhatas")});
  actions.append(SheetAction{QStringLiteral("round/delete"), s[Txt::deleteAction], std::nullopt,
                             [self] { if (self) spawn(self->remove(), self); }, {}, true, QStringLiteral("groupDelete")});
  auto shown = showActionSheet(this, actions);
  co_await shown;
}

QCoro::Task<> KhataGroupDetailScreen::rename() {
  QPointer<KhataGroupDetailScreen> self(this);
  if (!group_) co_return;
  QString typed = group_->name();
  // A name the database refuses to store shows the error and is asked again as typed.
  for (;;) {
    auto asked = askName(self, currentStrings()[Txt::rename], typed, NamePromptLook{currentStrings()[Txt::pFullName], {}, {}, false});
    const std::optional<QString> name = co_await asked;
    // group_ is tested again after the wait because its watch can empty it while the prompt is
    // open, when the group has been deleted. The repository call below dereferences it.
    if (!self || !name || name->trimmed().isEmpty() || !self->group_ || !self->container_) co_return;
    // Handlers are tried in order, so the one for a vanished row has to stand before the general
    // one. It ends the coroutine, while the general one keeps the typed name and asks again.
    try {
      self->container_->read(khataGroupRepoProvider).rename(*self->group_, name->trimmed());
      break;
    } catch (const RowGone& e) {
      showFailure(self, e, QStringLiteral("rename khata group"));  // deleted meanwhile: nothing to ask again for
      co_return;
    } catch (const std::exception& e) {
      showFailure(self, e, QStringLiteral("rename khata group"));
      typed = *name;
    }
  }
  if (self->container_) requestSync(*self->container_, self);
}

QCoro::Task<> KhataGroupDetailScreen::remove() {
  QPointer<KhataGroupDetailScreen> self(this);
  if (!group_) co_return;
  const Strings& s = currentStrings();
  auto asked = confirmDialog(this, group_->name(), s[Txt::deleteAction], s[Txt::deleteAction], QStringLiteral("Cancel"));
  const bool ok = co_await asked;
  // Read after the confirmation, so the deletion is recorded for whoever is signed in at that
  // moment. Without a user nothing is written.
  const auto uid = currentUserId();
  if (!ok || !self || !self->group_ || !self->container_ || !uid) co_return;
  if (!runUserWrite(self, [&] { self->container_->read(khataGroupRepoProvider).remove(*self->group_, *uid); },
                    QStringLiteral("delete khata group")))
    co_return;
  if (self->container_) requestSync(*self->container_, self);
  // Leaves the page only after the deletion has been written. After a failed write the coroutine
  // has already returned, and the user stays on the group.
  AppRouter::instance().back();
}

// The strings are taken by value because callers pass temporaries and the coroutine goes on after
// they are gone. References would dangle once the dialog is awaited.
QCoro::Task<> KhataGroupDetailScreen::removeKhata(QString khataId, QString text) {
  QPointer<KhataGroupDetailScreen> self(this);
  const Strings& s = currentStrings();
  auto asked = confirmDialog(this, text, s[Txt::remove], s[Txt::remove], QStringLiteral("Cancel"));
  const bool ok = co_await asked;
  const auto uid = currentUserId();
  if (!ok || !self || !self->container_ || !uid) co_return;
  if (!runUserWrite(self, [&] { self->container_->read(khataGroupRepoProvider).removeKhata(self->groupId_, khataId, *uid); },
                    QStringLiteral("remove khata from group")))
    co_return;
  if (self->container_) requestSync(*self->container_, self);
}

QCoro::Task<> KhataGroupDetailScreen::changeMembers(bool adding) {
  QPointer<KhataGroupDetailScreen> self(this);
  if (!container_ || !biz_ || !group_) co_return;
  // Khatas to add are picked from the active business, those to remove from the business the group
  // itself belongs to. The value is fixed before the first wait, so the picker and the write use
  // the same business.
  const QString biz = adding ? *biz_ : group_->businessId();
  auto picked = pickGroupMembers(this, *container_, biz, groupId_, adding);
  const std::optional<QStringList> ids = co_await picked;
  if (!self || !ids || ids->isEmpty() || !self->container_) co_return;
  if (!adding) {
    const Strings& s = currentStrings();
    // Taking khatas out is confirmed with their number, since the picker may have returned many at
    // once; adding goes straight to the write. This is a second wait, so the screen has to be
    // checked once more after it.
    auto asked = confirmDialog(self, countText(s, ids->size(), Txt::nKhatasOne, Txt::nKhatas),
                               s[Txt::remove], s[Txt::remove], QStringLiteral("Cancel"));
    const bool ok = co_await asked;
    if (!ok || !self || !self->container_) co_return;
  }
  const auto uid = currentUserId();
  if (!uid) co_return;
  // Fetched after the last wait, when the container is known to be there. A reference taken before
  // the picker opened could outlive what it refers to.
  KhataGroupRepo& repo = self->container_->read(khataGroupRepoProvider);
  const bool written = runUserWrite(self, [&] {
    if (adding)
      repo.addKhatas(biz, self->groupId_, *uid, *ids);
    else
      repo.removeKhatas(self->groupId_, *ids, *uid);
  }, QStringLiteral("change khata group"));
  if (written && self->container_) requestSync(*self->container_, self);
}

void KhataGroupDetailScreen::cancelHold() {
  // Zero stands for no running timer, so this may be called at any time. Setting it back to zero
  // keeps a later call from cancelling a number that is no longer ours.
  if (!holdTimer_) return;
  TimerSource::current().cancel(holdTimer_);
  holdTimer_ = 0;
}

// Adds the long press and the two row icons to the list. A press starts a timer, moving too far
// cancels it, and the release decides what the gesture was. Returning true keeps an event from the
// list; anything else goes on to it, and a plain tap ends in its clicked signal.
bool KhataGroupDetailScreen::eventFilter(QObject* o, QEvent* e) {
  if (o == list_->viewport() && container_) {
    if (e->type() == QEvent::MouseButtonPress) {
      auto* me = static_cast<QMouseEvent*>(e);
      // Each press starts afresh. A second button pressed during a hold stops the timer, and a
      // flag left by a hold whose release never reached the list cannot swallow this tap.
      cancelHold();
      holdFired_ = false;
      const QModelIndex idx = list_->indexAt(me->position().toPoint());
      if (me->button() == Qt::LeftButton && idx.isValid()) {
        holdAt_ = me->position().toPoint();
        // The id and not the row number goes into the timer, as a refresh may move rows during the
        // hold. What was row 3 at the press may be row 4 when it fires, and the quick view must
        // show the khata that was pressed.
        const QString id = model_->rowAt(idx.row()).khata.id();
        holdTimer_ = TimerSource::current().start(kHoldMs, this, [this, id] {
          holdTimer_ = 0;
          const int row = model_->indexOfKey(id);
          if (row < 0 || !container_) return;
          // Set once the row has been found. If the khata left the list during the hold, the
          // function has returned by now and the release is treated as an ordinary tap.
          holdFired_ = true;
          spawn(showKhataQuickView(this, *container_, model_->rowAt(row)), this, QStringLiteral("quick view"));
        });
      }
    } else if (e->type() == QEvent::MouseMove) {
      // A finger or mouse that travels is scrolling, not holding. The distance is the sum of both
      // directions: with a drag distance of 10, moving 6 px across and 5 px down makes 11 and ends
      // the hold.
      if (holdTimer_ && (static_cast<QMouseEvent*>(e)->position().toPoint() - holdAt_).manhattanLength() >
                            QApplication::startDragDistance())
        cancelHold();
    }
  }
  if (o == list_->viewport() && e->type() == QEvent::MouseButtonRelease && container_) {
    cancelHold();
    if (holdFired_) {
      // The hold opened the quick view: the release opens nothing more.
      holdFired_ = false;
      return true;
    }
    auto* me = static_cast<QMouseEvent*>(e);
    const QPoint at = me->position().toPoint();
    const QModelIndex idx = list_->indexAt(at);
    if (me->button() == Qt::LeftButton && idx.isValid()) {
      // The icons have no widgets of their own; the delegate paints them, so a tap is matched
      // against their rectangles. visualRect() gives the row's present place in viewport
      // coordinates, the same as those of the event.
      const QRect row = list_->visualRect(idx);
      const KhataBoardItem item = model_->rowAt(idx.row());
      if (delegate_->removeRect(row).contains(at)) {
        spawn(removeKhata(item.khata.id(), QStringLiteral("#") + noLabel(item.khata) + QStringLiteral(" · ") + item.party.name()),
              this, QStringLiteral("remove"));
        return true;
      }
      if (delegate_->eyeRect(row).contains(at)) {
        spawn(showKhataQuickView(this, *container_, item), this, QStringLiteral("quick view"));
        return true;
      }
    }
  }
  return Screen::eventFilter(o, e);
}

void KhataGroupDetailScreen::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  // Without an active business the page is empty, as the groups list is.
  const bool page = biz_.has_value();
  // The list type is spelled out because the members have different pointer types, from which the
  // compiler could not deduce a common one.
  for (QWidget* w : std::initializer_list<QWidget*>{title_, field_, list_}) w->setVisible(page);
  // The back button is not kept in a field, so it is found by the name it got in the constructor.
  // It is a direct child of the screen, so the search need not go deeper.
  if (auto* back = findChild<QWidget*>(QStringLiteral("groupBack"), Qt::FindDirectChildrenOnly)) back->setVisible(page);
  if (!page) {
    for (QWidget* w : std::initializer_list<QWidget*>{menu_, notice_, totals_, remind_, message_, addKhatas_, empty_}) w->hide();
    return;
  }
  const bool manage = permOf(container_, "manage_khata_groups");
  title_->setText(group_ ? group_->name() : QStringLiteral("Khata groups"));
  // Waits for the group's row as well as the right, because openMenu() does nothing without group_
  // and its actions need it.
  menu_->setVisible(manage && group_);
  notice_->setVisible(group_ && group_->hidden());
  noticeText_->setText(s[Txt::groupHiddenHelp]);
  hideCustomers_->setVisible(manage);
  hideCustomers_->setText(s[Txt::alsoHideFromCustomers]);
  hideCustomers_->setIcon(QIcon(IconRegistry::pixmap(
      group_ && group_->hideFromCustomers() ? QStringLiteral("round/check_box") : QStringLiteral("round/check_box_outline_blank"),
      20, sky().primary, devicePixelRatioF())));
  // count_ has no value until the first summary arrives, so the block does not flash a zero while
  // loading. It also stays hidden for a group without khatas and for users who may not see
  // balances.
  const bool showTotals = permOf(container_, "view_balances") && count_ && *count_ > 0;
  totals_->setVisible(showTotals);
  if (showTotals) {
    const qint64 t = total_.value_or(0);
    totalLabel_->setText(s[Txt::remaining]);
    // The amount is written without its sign and the colour carries the direction: a total of
    // -5000 paisa is formatted from 5000 and drawn in the negative colour.
    totalAmount_->setText(formatPaisa(t < 0 ? -t : t, currency_));
    QPalette pal = totalAmount_->palette();
    pal.setColor(QPalette::WindowText, t > 0 ? money().positive : t < 0 ? money().negative : money().zero);
    totalAmount_->setPalette(pal);
    totalCount_->setVisible(permOf(container_, "view_khata_count"));
    totalCount_->setText(countText(s, *count_, Txt::nKhatasOne, Txt::nKhatas));
  }
  applyGroupRowRights(delegate_, container_);
  // The delegate is not a widget, so giving it new rights repaints nothing by itself. Without this
  // the rows could keep showing amounts that have just been hidden.
  list_->viewport()->update();
  field_->setPlaceholderText(s[Txt::searchNamePhoneBill]);
  remind_->setText(s[Txt::toolbarRemind]);
  remind_->setVisible(permOf(container_, "send_reminders"));
  message_->setText(s[Txt::sendMessage]);
  // Hidden until the messaging screens bind their sheet, as every unbound hook hides its control.
  message_->setVisible(permOf(container_, "chat_customers") && container_ &&
                       bool(container_->read(groupMessageHooksProvider).openForParties));
  addKhatas_->setText(s[Txt::addKhatas]);
  addKhatas_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/playlist_add"), 20, sky().onBrand, devicePixelRatioF())));
  addKhatas_->setVisible(manage && group_);
  // received_ holds the size of the last delivery, so a negative value means none has come yet.
  // Checking it keeps the empty text away while the first rows are being read.
  const bool none = received_ >= 0 && model_->rowCount() == 0;
  empty_->setVisible(none);
  // An empty result of a search is worded differently from a group without khatas, so the user is
  // not told the group is empty when the typed text just matches nothing.
  empty_->setText(search_.isEmpty() ? s[Txt::noKhatasInGroup] : s[Txt::noResults]);
  empty_->setGeometry(list_->viewport()->rect().adjusted(16, 60, -16, 0));
}

void registerKhataGroupScreens(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("KhataGroupsScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* { return new KhataGroupsScreen(c, parent); });
  registerScreen(container, QStringLiteral("KhataGroupDetailScreen"),
                 [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   // The route supplies the id and, for a link to one khata, the focus that makes
                   // its row pulse. An absent or different focus just opens the group without a
                   // highlight.
                   return new KhataGroupDetailScreen(c, m.args.str(QStringLiteral("id")), parent, m.args.focus());
                 });
}

}  // namespace qirvane
