/*
 * Shows one employee's page: who he is, his balance, his login, the buttons that write pay lines,
 * and a tabbed body of records, attendance and details. Database watches and provider listeners
 * store the newest values and ask for a render, which reads them back and updates the sections
 * from top to bottom. Records also pass through refreshRecords, which fills the list model before
 * the tabs look at it. Buttons, tabs and detail cards are rebuilt when a text key of their inputs
 * changes or a listener has cleared it. Work that can outlast the page holds it through a
 * QPointer.
 */
#include "features/employees/employee_detail_screen.h"

#include <QPixmap>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/db/queries/social_queries.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/repos/employee_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/money_providers.h"
#include "core/repos/team_repos.h"
#include "core/responsive/app_sheet.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "features/common/kit/highlight_pulse.h"
#include "features/common/kit/tab_slide.h"
#include "features/common/people/employee_form_logic.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/money/balance_hero_card.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/money/correction_sheet.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/outside_links.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/user_write.h"
#include "features/common/people/employee_doors.h"
#include "features/employees/employee_month_grid.h"
#include "features/employees/employee_kind_words.h"
#include "features/common/people/employee_providers.h"
#include "features/employees/employees_screen.h"
#include "features/common/account/reveal_gate.h"
#include "features/common/people/quick_employee_login.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"

#include "features/employees/employee_detail_cards.h"

namespace qirvane {

using db::Employee;
using db::EmployeeTxn;

// The set of doors starts out default-built. The page tests the record, money and monthGrid doors
// before using them, and without one the matching tap, buttons or tab does nothing or is not
// shown.
const Provider<EmployeeDoors> employeeDoorsProvider{QStringLiteral("employeeDoorsProvider"),
                                                    [](Ref&) { return std::make_shared<EmployeeDoors>(); }};

namespace {
constexpr int kPageWidth = 760;

// A photo of the details: the stored picture, or a picture icon that ignores taps.
class PhotoTile : public QWidget {
 public:
  PhotoTile(ProviderContainer& c, EmployeePhoto photo, QWidget* parent) : QWidget(parent), photo_(std::move(photo)) {
    setObjectName(QStringLiteral("empPhotoTile"));
    // The picture takes the upper 88 pixels and the caption the 22 below it.
    setFixedSize(104, 88 + 22);
    if (!photo_.key.isEmpty()) {
      auto* image = new R2Image(c, photo_.key, ImageFit::cover, std::nullopt, this);
      image->setGeometry(0, 0, 104, 88);
      // The picture lets mouse events through to the tile, whose release handler opens the
      // preview; otherwise the child would take the click.
      image->setAttribute(Qt::WA_TransparentForMouseEvents);
      setCursor(Qt::PointingHandCursor);
    }
  }
  const EmployeePhoto& photo() const { return photo_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const SkyTokens& t = sky();
    // With a stored picture the child widget covers this area, so the placeholder is drawn just
    // for an empty key. The caption is painted in both cases.
    if (photo_.key.isEmpty()) {
      QPainterPath path;
      path.addRoundedRect(QRectF(0.5, 0.5, 103, 87), 12, 12);
      p.fillPath(path, t.selected);
      IconRegistry::paint(&p, QRectF(38, 30, 28, 28), QStringLiteral("outlined/photo_camera"), 28, t.muted);
    }
    p.setPen(t.muted);
    p.setFont(walletFont(11.5, 600));
    p.drawText(QRect(0, 90, 104, 20), Qt::AlignLeft | Qt::AlignVCenter, p.fontMetrics().elidedText(photo_.label, Qt::ElideRight, 104));
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && !photo_.key.isEmpty())
      spawn(showImagePreview(this, std::nullopt, photo_.key), this, QStringLiteral("employee photo"));
  }

 private:
  EmployeePhoto photo_;
};
}  // namespace

// Builds the widgets once without data, then subscribes to what fills them. Until the employee row
// arrives, the first render hides the content and leaves the message blank.
EmployeeDetailScreen::EmployeeDetailScreen(ProviderContainer& container, QString id, std::optional<QString> txn, QWidget* parent)
    : Screen(parent), container_(&container), id_(std::move(id)), txn_(std::move(txn)) {
  setObjectName(QStringLiteral("EmployeeDetailScreen"));
  // A blank record id from the route counts as none, so refreshRecords does not search for it on
  // every update.
  if (txn_ && txn_->trimmed().isEmpty()) txn_.reset();
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  more_ = bar_->addAction(QStringLiteral("empMore"), QStringLiteral("round/more_vert"), QString());
  connect(more_, &QToolButton::clicked, this, &EmployeeDetailScreen::openMenu);

  // Has no parent yet because centredScroll, further down, receives it as the content of the
  // scroll area.
  column_ = new QWidget;
  column_->setMaximumWidth(kPageWidth);
  auto* cl = new QVBoxLayout(column_);
  cl->setContentsMargins(16, 8, 16, 24);
  cl->setSpacing(12);

  hero_ = new QWidget(column_);
  hero_->setObjectName(QStringLiteral("empHero"));
  hero_->setAttribute(Qt::WA_StyledBackground);
  auto* hr = new QHBoxLayout(hero_);
  hr->setContentsMargins(14, 12, 12, 12);
  hr->setSpacing(12);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  name_ = new QLabel(hero_);
  name_->setObjectName(QStringLiteral("empHeroName"));
  designation_ = new QLabel(hero_);
  designation_->setObjectName(QStringLiteral("empHeroDesignation"));
  phone_ = new QLabel(hero_);
  phone_->setObjectName(QStringLiteral("empHeroPhone"));
  phone_->setCursor(Qt::PointingHandCursor);
  // The number is a plain label without a click signal, so eventFilter catches the mouse release
  // and dials.
  phone_->installEventFilter(this);
  // Plain text keeps a name with markup characters from being read as rich text. The ignored width
  // stops a long name from widening the column; renderHero shortens the text to the room the
  // layout gives.
  for (QLabel* l : {name_, designation_, phone_}) {
    l->setTextFormat(Qt::PlainText);
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(l);
  }
  hr->addLayout(texts, 1);
  whatsApp_ = new QToolButton(hero_);
  whatsApp_->setObjectName(QStringLiteral("empWhatsApp"));
  call_ = new QToolButton(hero_);
  call_->setObjectName(QStringLiteral("empCall"));
  for (QToolButton* b : {whatsApp_, call_}) {
    b->setFixedSize(36, 36);
    b->setIconSize(QSize(18, 18));
    b->setCursor(Qt::PointingHandCursor);
    hr->addWidget(b);
  }
  whatsApp_->setAccessibleName(QStringLiteral("WhatsApp"));
  // Number and permission are read at the click, not kept from the last render. The WhatsApp
  // number comes first and the phone number stands in when it is blank, the same choice by which
  // renderHero shows the button.
  connect(whatsApp_, &QToolButton::clicked, this, [this] {
    if (!employee_ || !contactVisible()) return;
    QString target = employee_->whatsapp().value_or(QString()).trimmed();
    if (target.isEmpty()) target = employee_->phone().value_or(QString()).trimmed();
    if (!target.isEmpty()) spawn(openWhatsApp(target), this, QStringLiteral("employee whatsapp"));
  });
  connect(call_, &QToolButton::clicked, this, [this] {
    const QString phone = employee_ && contactVisible() ? employee_->phone().value_or(QString()).trimmed() : QString();
    if (!phone.isEmpty()) spawn(dialPhone(phone), this, QStringLiteral("employee call"));
  });

  balance_ = new BalanceHeroCard(BalanceHeroCard::Options{}, column_);
  balance_->setObjectName(QStringLiteral("empBalanceCard"));
  chip_ = new QPushButton(column_);
  chip_->setObjectName(QStringLiteral("empProfileMoneyHelp"));
  chip_->setCursor(Qt::PointingHandCursor);
  connect(chip_, &QPushButton::clicked, this, [this] {
    if (container_) showEmployeeMoneyHelp(this, *container_->read(stringsProvider));
  });
  login_ = new EmployeeLoginCard(column_);
  login_->onTap = [this] { tapLogin(); };
  buttons_ = new QWidget(column_);
  buttons_->setObjectName(QStringLiteral("empButtons"));
  // A layout created with a widget as parent installs itself there and is owned by it, which is
  // why the render methods fetch it back through layout().
  new QVBoxLayout(buttons_);
  buttons_->layout()->setContentsMargins(0, 0, 0, 0);
  buttons_->layout()->setSpacing(8);
  tabBar_ = new QWidget(column_);
  tabBar_->setObjectName(QStringLiteral("empTabs"));
  tabBar_->setAttribute(Qt::WA_StyledBackground);
  new QHBoxLayout(tabBar_);
  tabBar_->layout()->setContentsMargins(4, 4, 4, 4);
  tabBar_->layout()->setSpacing(4);

  body_ = new QWidget(column_);
  body_->setObjectName(QStringLiteral("empTabBody"));
  // Swipes between tabs can start on the body, on the details or on the list, so the same filter
  // is put on all three.
  body_->installEventFilter(this);
  auto* bl = new QVBoxLayout(body_);
  bl->setContentsMargins(0, 0, 0, 0);
  bl->setSpacing(8);
  list_ = newPaintedList(body_, true, true);
  list_->setObjectName(QStringLiteral("empLines"));
  // The list does not scroll by itself: refreshRecords makes it as tall as its rows and the page's
  // scroll area moves it.
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  // Mouse events of a list view arrive at its viewport, so a filter on the view itself would miss
  // them.
  list_->viewport()->installEventFilter(this);
  model_ = new WatchedListModel<EmployeeTxn>(nullptr, [](const EmployeeTxn& t) { return t.id(); },
                                             [](const EmployeeTxn& t, int role) {
                                               return role == Qt::AccessibleTextRole ? QVariant(t.kind()) : QVariant();
                                             },
                                             this);
  list_->setModel(model_);
  // The delegate keeps pointers to currency_ and focus_, so a change of either needs a repaint and
  // no new delegate. The list is its parent and deletes it, as setItemDelegate does not take
  // ownership.
  list_->setItemDelegate(new EmployeeTxnDelegate(model_, &currency_, &focus_, list_));
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
    if (i.isValid()) tapLine(i.row());
  });
  // The position is in viewport coordinates, as indexAt expects. A press below the last row gives
  // an invalid index and opens nothing.
  connect(list_, &QListView::customContextMenuRequested, this, [this](const QPoint& pos) {
    const QModelIndex i = list_->indexAt(pos);
    if (i.isValid()) openLineMenu(i.row());
  });
  listText_ = new QLabel(body_);
  listText_->setObjectName(QStringLiteral("empLinesText"));
  listText_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  listText_->setWordWrap(true);
  listText_->setContentsMargins(12, 24, 12, 24);
  details_ = new QWidget(body_);
  details_->setObjectName(QStringLiteral("empDetails"));
  details_->installEventFilter(this);
  new QVBoxLayout(details_);
  details_->layout()->setContentsMargins(0, 0, 0, 0);
  details_->layout()->setSpacing(8);
  bl->addWidget(list_);
  bl->addWidget(listText_);
  bl->addWidget(details_);

  cl->addWidget(hero_);
  cl->addWidget(balance_);
  cl->addWidget(chip_, 0, Qt::AlignLeft);
  cl->addWidget(login_);
  cl->addWidget(buttons_);
  cl->addWidget(tabBar_);
  cl->addWidget(body_);
  // Takes up the spare height of a short page, so the sections stay at the top and are not spread
  // apart.
  cl->addStretch(1);

  scroll_ = centredScroll(this, column_, QStringLiteral("empScroll"));

  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("empMessage"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(scroll_, 1);
  // The message and the scroll area share the same place with equal stretch; render shows one and
  // hides the other.
  l->addWidget(message_, 1);

  EmployeeRepo& repo = container.read(employeeRepoProvider);
  employeeWatch_ = repo.watchEmployee(id_);
  // employeeKnown_ tells a row not read yet from one that is not there, as both leave employee_
  // empty. render needs the difference to choose between a blank page and the deleted text.
  employeeWatch_->listen(this, [this](const std::optional<Employee>& e) {
    employee_ = e;
    employeeKnown_ = true;
    followMembers();
    scheduleRender();
  });
  // His records are read off the UI thread: a page may list thousands.
  txnWatch_ = repo.watchLiveTxnsInBackground(id_);
  // The model is filled before the render is asked for, because renderTabs decides from its row
  // count between the list and the empty text.
  txnWatch_->listen(this, [this](const QList<EmployeeTxn>& rows) {
    records_ = rows;
    recordsKnown_ = true;
    refreshRecords();
    scheduleRender();
  });
  // Each section's key holds just one translated word, which may be spelled the same in two
  // languages. Clearing the keys makes the other labels follow as well.
  container.listen(stringsProvider, this, [this](AppStrings&) {
    detailsShown_.clear();
    buttonsShown_.clear();
    tabsShown_.clear();
    scheduleRender();
  });
  container.listen(balancesHiddenProvider, this, [this](auto&) { scheduleRender(); });
  container.listen(appModeProvider, this, [this](auto&) { scheduleRender(); });
  container.listen(activeBusinessIdProvider, this, [this](auto&) { scheduleRender(); });
  // The business row: every amount follows a currency changed while the page is open.
  container.listen(activeBusinessProvider, this, [this](auto&) { scheduleRender(); });
  // The records go through refreshRecords again because the money permission decides whether the
  // model holds them at all. The tabs key is left alone, since which tabs exist depends on
  // attendance and not on these permissions.
  for (const Provider<bool>* p : {&canSeeEmployeesProvider, &canSeeOtherEmployeesProvider, &canSeeEmployeeMoneyProvider,
                                  &canPayEmployeeProvider, &canManageEmployeesProvider, &canSeeEmployeeContactProvider})
    container.listen(*p, this, [this](bool&) {
      detailsShown_.clear();
      buttonsShown_.clear();
      refreshRecords();
      scheduleRender();
    });
  container.listen(employeeHasAttendanceProvider(id_), this, [this](AsyncCell<bool>&) {
    tabsShown_.clear();
    scheduleRender();
    // The attendance tab went away while it was shown: back to the khata after the frame.
    if (tab_ == 1 && !hasAttendance())
      QTimer::singleShot(0, this, [this] {
        // Tested again when the timer fires, since attendance may be back by then. Until that
        // moment renderTabs already shows the khata in place of the missing tab.
        if (tab_ == 1 && !hasAttendance()) {
          tab_ = 0;
          tabsShown_.clear();
          scheduleRender();
        }
      });
  });
  scheduleRender();
}

EmployeeDetailScreen::~EmployeeDetailScreen() = default;

bool EmployeeDetailScreen::perm(const Provider<bool>& p) const { return container_ && container_->read(p); }

// Without a row yet the answer is yes, so that the page stays blank while loading and does not
// claim a missing permission. Once the row is there, someone without the right to see others may
// open just the record tied to his own user id.
bool EmployeeDetailScreen::mayView() const {
  if (!perm(canSeeEmployeesProvider)) return false;
  if (!employee_) return true;
  if (perm(canSeeOtherEmployeesProvider)) return true;
  const auto me = currentUserId();
  // An employee without a login has an empty user id, which is not equal to any signed-in id.
  return me && employee_->userId() == *me;
}

// The contact permission opens anyone's details, and a user sees his own without it. Unlike
// mayView this says no while the row is missing, except to holders of the permission.
bool EmployeeDetailScreen::contactVisible() const {
  if (perm(canSeeEmployeeContactProvider)) return true;
  const auto me = currentUserId();
  return employee_ && me && employee_->userId() && *employee_->userId() == *me;
}

bool EmployeeDetailScreen::ownerView() const {
  // Every mode other than the employee one counts as the owner's view, an unset mode included.
  return !container_ || container_->read(appModeProvider).value() != std::optional<QString>(appmode::kEmployee);
}

bool EmployeeDetailScreen::hasAttendance() const {
  if (!container_) return false;
  // Without a value from the provider the answer is no, so the attendance tab appears once the
  // provider reports it.
  const auto v = container_->read(employeeHasAttendanceProvider(id_)).value();
  // The month grid is its own door: without it there is no attendance tab to show.
  return v.valueOr(false) && bool(container_->read(employeeDoorsProvider).monthGrid);
}

QString EmployeeDetailScreen::currency() const { return currency_; }

QList<int> EmployeeDetailScreen::tabsShown() const {
  // The numbers are fixed names and not positions: 0 is the khata, 1 attendance and 2 the details.
  // Without attendance the details are second in the bar but still number 2.
  return hasAttendance() ? QList<int>{0, 1, 2} : QList<int>{0, 2};
}

void EmployeeDetailScreen::followMembers() {
  if (!container_ || !employee_) return;
  // Runs on every update of the employee, so a running watch on the same business is kept and not
  // opened anew.
  if (employee_->businessId() == membersBiz_ && memberWatch_) return;
  membersBiz_ = employee_->businessId();
  // The old business's members are dropped at once, so they are not taken for the new one's while
  // its list is loading.
  members_.reset();
  memberWatch_ = Phase4Queries(container_->read(dbProvider)).watchEmployees(membersBiz_);
  memberWatch_->listen(this, [this](const QList<db::BusinessMember>& m) {
    members_ = m;
    scheduleRender();
  });
}

void EmployeeDetailScreen::refreshRecords() {
  // The record a link pointed at, once per page: marked and scrolled to.
  if (txn_ && !focusArmed_) {
    for (const EmployeeTxn& t : records_)
      if (t.id() == *txn_) {
        focusArmed_ = true;
        focus_ = t.id();
        QPointer<EmployeeDetailScreen> self(this);
        // Put off to the next turn of the event loop, so the rows and the list height set below
        // are in place before a position is measured.
        QTimer::singleShot(0, this, [self] {
          if (!self) return;
          for (int i = 0; i < self->model_->rowCount(); ++i) {
            if (self->model_->rowAt(i).id() != self->focus_) continue;
            // Rows have one fixed height, so row 3 starts 3 * 78 = 234 pixels below the top of the
            // list. mapTo adds the list's own offset within the scrolled content.
            const int y = self->list_->mapTo(self->scroll_->widget(), QPoint(0, i * EmployeeTxnDelegate::kRowHeight)).y();
            // Aims at the middle of the row, 39 pixels down, and keeps 160 pixels free above and
            // below it where the content allows.
            self->scroll_->ensureVisible(0, y + EmployeeTxnDelegate::kRowHeight / 2, 0, 160);
            break;
          }
          // Set even when the model has no such row, as happens while money is hidden; placePulse
          // then shows nothing, and finds the row if it turns up later.
          self->pulseOn_ = true;
          self->placePulse();
        });
        break;
      }
  }
  // Without the money permission the model gets no rows, so neither the list nor a tap can reach
  // an amount. records_ keeps them, and a permission granted later fills the list without a new
  // read.
  model_->setRows(perm(canSeeEmployeeMoneyProvider) ? records_ : QList<EmployeeTxn>{});
  // Full height for the rows, such as 5 * 78 = 390 pixels, leaves the list nothing to scroll.
  list_->setFixedHeight(int(model_->rowCount()) * EmployeeTxnDelegate::kRowHeight);
  list_->doItemsLayout();
  list_->viewport()->update();
  placePulse();
}

// Can be called after any change of rows, tab or visibility. It looks the row up by id each time,
// because a new record above moves the marked one down.
void EmployeeDetailScreen::placePulse() {
  if (!pulseOn_) return;
  int row = -1;
  for (int i = 0; i < model_->rowCount(); ++i)
    if (model_->rowAt(i).id() == focus_) row = i;
  // isVisibleTo asks whether the list would show if the page did, so the result also holds before
  // the page itself is on screen.
  const bool shown = row >= 0 && tab_ == 0 && list_->isVisibleTo(this);
  if (!shown) {
    if (pulse_) {
      pulse_->setActive(false);
      pulse_->hide();
    }
    return;
  }
  if (!pulse_) {
    // Made on first need and then hidden and shown again. As a child of the viewport it uses the
    // list's own coordinates and scrolls with the page.
    pulse_ = overlayPulse(list_->viewport(), 14);
    pulse_->setObjectName(QStringLiteral("empFocusPulse"));
  }
  // Over the card itself (the row less the gap under it).
  pulse_->setGeometry(QRect(0, row * EmployeeTxnDelegate::kRowHeight, list_->viewport()->width(), EmployeeTxnDelegate::kRowHeight - 8));
  pulse_->show();
  pulse_->raise();
  pulse_->setActive(true);
}

void EmployeeDetailScreen::selectTab(int n) {
  // The step may be turned into another tab or into none, so what follows uses the result and not
  // the number passed in.
  const int next = employeeTabAfter(tab_, n, hasAttendance());
  if (next == tab_) return;
  slideForward_ = tab_ < next;
  // Started while body_ still shows the old tab; the new one appears with the render asked for
  // below. A page that is not visible changes tabs without the slide.
  if (isVisible()) TabSlide::begin(scroll_->viewport(), body_, slideForward_);
  tab_ = next;
  tabsShown_.clear();
  scheduleRender();
}

// Velocity is in pixels a second and negative to the left. A finger moving 120 pixels left in 200
// ms gives -600 and goes to the next tab; from -250 to 250 nothing happens.
void EmployeeDetailScreen::swipe(double velocity) {
  if (velocity < -250) selectTab(tab_ + 1);
  else if (velocity > 250) selectTab(tab_ - 1);
}

bool EmployeeDetailScreen::eventFilter(QObject* o, QEvent* e) {
  if (o == phone_ && e->type() == QEvent::MouseButtonRelease) {
    // The label holds the whole number, not a shortened one, so its text can be dialled. It is
    // hidden and empty when contact data may not be seen.
    const QString phone = phone_->text().trimmed();
    if (!phone.isEmpty()) spawn(dialPhone(phone), this, QStringLiteral("employee call"));
    return false;
  }
  // Mouse events only: other events reach the filter while the watched widgets are
  // being torn down.
  const bool press = e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease;
  if (press && (o == body_ || o == details_ || o == list_->viewport())) {
    auto* me = static_cast<QMouseEvent*>(e);
    if (e->type() == QEvent::MouseButtonPress && me->button() == Qt::LeftButton) {
      // Kept in screen coordinates, because press and release can reach different watched widgets
      // whose local positions do not compare.
      pressAt_ = me->globalPosition().toPoint();
      pressMs_ = QDateTime::currentMSecsSinceEpoch();
    } else if (e->type() == QEvent::MouseButtonRelease && pressMs_ >= 0) {
      // At least one millisecond, so that a press and release within the same tick do not divide
      // by zero.
      const qint64 ms = std::max<qint64>(1, QDateTime::currentMSecsSinceEpoch() - pressMs_);
      const int dx = me->globalPosition().toPoint().x() - pressAt_.x();
      const int dy = me->globalPosition().toPoint().y() - pressAt_.y();
      // Marks the press as used, so a later release without its own press is not measured against
      // the old point.
      pressMs_ = -1;
      // The movement must be over 40 pixels and more than twice as wide as it is high. With 60
      // across, 20 down counts as a swipe and 30 down does not, which leaves slanted scrolling
      // alone.
      if (std::abs(dx) > 40 && std::abs(dx) > 2 * std::abs(dy)) {
        swipe(dx * 1000.0 / double(ms));
        // Swallows the release, so the list does not also report a click on the row where the
        // swipe ended. This holds for a drag too slow to change the tab as well.
        return true;
      }
    }
  }
  return Screen::eventFilter(o, e);
}

void EmployeeDetailScreen::tapLine(int row) {
  // The row number comes from an earlier event and the model may have shrunk since, so it is
  // checked against the present count.
  if (!container_ || !employee_ || row < 0 || row >= model_->rowCount()) return;
  const auto& door = container_->read(employeeDoorsProvider).record;
  if (door) door(this, *employee_, model_->rowAt(row).id());
}

void EmployeeDetailScreen::openLineMenu(int row) {
  if (!container_ || !employee_ || row < 0 || row >= model_->rowCount() || !perm(canPayEmployeeProvider)) return;
  const Strings& s = *container_->read(stringsProvider);
  // Record and employee are copied because the sheet stays open while the watches go on replacing
  // rows and employee_. The actions then work on the line that was pressed, whatever stands at
  // that row by then.
  const EmployeeTxn record = model_->rowAt(row);
  const Employee employee = *employee_;
  QPointer<EmployeeDetailScreen> self(this);
  QList<SheetAction> rows;
  if (const auto& money = container_->read(employeeDoorsProvider).money) {
    // A stored kind that is not recognised is edited as an adjustment.
    const EmployeeTxnKind kind = employeeTxnKindOf(record.kind()).value_or(EmployeeTxnKind::adjust);
    rows.append({QStringLiteral("round/edit"), keyedText(s, "empEditLine", "Edit this line"), std::nullopt, [self, money, employee, kind, record] {
                   if (!self) return;
                   auto run = money(self.data(), employee, kind, record);
                   spawn(std::move(run), self, QStringLiteral("employee line edit"));
                 }});
  }
  // Deleting needs no door, so this row is there even when the edit row is not.
  rows.append({QStringLiteral("round/delete"), s[Txt::deleteAction], std::nullopt,
               [self, record] {
                 if (self) spawn(deleteLine(self, record), self, QStringLiteral("employee line delete"));
               },
               {}, true, QStringLiteral("empLineDelete")});
  spawn(showActionSheet(this, rows), this, QStringLiteral("employee line menu"));
}

// Page and record come by value because the coroutine sleeps while the question is open, and the
// page may be closed meanwhile. For that reason members are reached through self and checked again
// after the wait.
QCoro::Task<> EmployeeDetailScreen::deleteLine(QPointer<EmployeeDetailScreen> self, EmployeeTxn record) {
  if (!self || !self->container_) co_return;
  const Strings& s = *self->container_->read(stringsProvider);
  auto asking = confirmDialog(self, textOr(s.extraTexts(), QStringLiteral("empDeleteLineBody"),
                                           QStringLiteral("What it added or removed goes back \u2014 Cash & Bank and the kharcha too.")),
                              keyedText(s, "empDeleteLineQ", "Delete this line?"), s[Txt::deleteAction], s[Txt::cancel]);
  const bool yes = co_await asking;
  // Cancelled, or the page went away during the question: nothing has been written yet, so
  // stopping here leaves no trace.
  if (!yes || !self || !self->container_) co_return;
  // Taken as it stands now: a line deleted while the question stood (here, or by a pull)
  // is not deleted again, and the page says where it went.
  bool gone = false;
  if (!runUserWrite(self,
                    [&] {
                      EmployeeRepo& repo = self->container_->read(employeeRepoProvider);
                      const auto fresh = repo.getTxn(record.id());
                      // A missing row and one that carries a deletion time both count as gone. The
                      // answer leaves the lambda through gone, as runUserWrite's own result tells
                      // just whether the write went through.
                      gone = !fresh || fresh->deletedAt();
                      // Deletes the row as just read and not the copy taken when the menu opened,
                      // which may have been edited since.
                      if (!gone) repo.deleteTxn(*fresh, emp_ui::actor());
                    },
                    QStringLiteral("employee line delete")))
    co_return;
  if (gone) {
    showSnack(self, s[Txt::deletedFindInTrash], SnackOptions{std::nullopt, true, {}});
    co_return;
  }
  // Reached after a real deletion only; a failed write or a line already gone has returned above.
  requestSync(*self->container_, self);
  showSnack(self, s[Txt::apDeleted]);
}

// Name and designation are cut to the width of their labels, so a new width needs them cut again.
void EmployeeDetailScreen::resizeEvent(QResizeEvent* e) {
  Screen::resizeEvent(e);
  scheduleRender();
}

void EmployeeDetailScreen::renderHero(const Strings& s) {
  const SkyTokens& t = sky();
  hero_->setStyleSheet(QStringLiteral("#empHero { background: %1; border: 1px solid %2; border-radius: 16px; }").arg(t.card.name(), t.line.name()));
  // The avatar is made for one name, so it is replaced when the name changes and kept through
  // other renders. Index 0 puts the new one before the texts, where the old one stood.
  if (avatarName_ != employee_->name() || !avatar_) {
    avatarName_ = employee_->name();
    if (avatar_) avatar_->deleteLater();
    avatar_ = new AvatarCircle(employee_->name(), 24, std::nullopt, hero_);
    static_cast<QHBoxLayout*>(hero_->layout())->insertWidget(0, avatar_);
  }
  const bool contact = contactVisible();
  const QString phone = contact ? employee_->phone().value_or(QString()).trimmed() : QString();
  QString wa = contact ? employee_->whatsapp().value_or(QString()).trimmed() : QString();
  if (wa.isEmpty()) wa = phone;
  // The font is set before the text is shortened, because the cut is measured with the label's own
  // font metrics.
  emp_ui::ink(name_, t.ink, 17, 800);
  // The labels share one column, so the name's width serves the designation too. The floor of 60
  // leaves something to read while the layout has not yet given the label a real width.
  const int room = std::max(60, name_->width());
  name_->setText(name_->fontMetrics().elidedText(employee_->name(), Qt::ElideRight, room));
  const QString designation = employee_->designation().value_or(QString()).trimmed();
  designation_->setVisible(!designation.isEmpty());
  emp_ui::ink(designation_, t.muted, 13, 500);
  designation_->setText(designation_->fontMetrics().elidedText(designation, Qt::ElideRight, room));
  phone_->setVisible(!phone.isEmpty());
  emp_ui::ink(phone_, t.accent, 13.5, 700);
  phone_->setText(phone);
  whatsApp_->setVisible(!wa.isEmpty());
  call_->setVisible(!phone.isEmpty());
  call_->setAccessibleName(s[Txt::call]);
  call_->setToolTip(s[Txt::call]);
  whatsApp_->setToolTip(QStringLiteral("WhatsApp"));
  {
    // The WhatsApp mark itself, not a chat bubble.
    const qreal dpr = devicePixelRatioF();
    // The pixmap is made in device pixels and told its ratio: at a ratio of 2 it is 36 by 36 and
    // still drawn as 18 by 18, so the mark stays sharp.
    QPixmap mark(int(18 * dpr), int(18 * dpr));
    mark.setDevicePixelRatio(dpr);
    mark.fill(Qt::transparent);
    QPainter p(&mark);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(WhatsAppIcon::glyphFont(18));
    p.setPen(QColor(0x25, 0xD3, 0x66));
    p.drawText(QRectF(0, 0, 18, 18), Qt::AlignCenter, QString::fromUcs4(&WhatsAppIcon::kGlyph, 1));
    // The painter is closed before the pixmap is handed on as an icon, so it is not still being
    // painted when it is copied.
    p.end();
    whatsApp_->setIcon(QIcon(mark));
  }
  call_->setIcon(emp_ui::icon(QStringLiteral("round/phone"), 18, t.accent));
  for (QToolButton* b : {whatsApp_, call_})
    b->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: 18px; }").arg(t.card.name(), t.line.name()));
}

void EmployeeDetailScreen::renderBalance(const Strings& s) {
  const bool showMoney = perm(canSeeEmployeeMoneyProvider);
  balance_->setVisible(showMoney);
  chip_->setVisible(showMoney);
  // The card and its chip are hidden by now, so the figures are not even computed for someone who
  // may not see them.
  if (!showMoney) return;
  const EmployeeFigures f = employeeFigures(records_);
  const qint64 b = f.totals.balancePaisa;
  BalanceHeroCard::Options o;
  o.icon = QStringLiteral("outlined/badge");
  o.title = employeeBalanceTitle(s, b);
  o.currency = currency_;
  // The amount is shown without a sign and the words carry the direction: -5000 reads as 5000 with
  // "Advance" beside it.
  o.amountPaisa = b < 0 ? -b : b;
  o.amountKey = QStringLiteral("empBalance");
  o.sideText = employeeBalanceWord(s, b);
  o.stats = {BalanceHeroStat{QStringLiteral("outlined/request_quote"), keyedText(s, "empHeEarned", "He earned"), f.earnedPaisa,
                             QStringLiteral("empStatEarned"), QStringLiteral("+")},
             BalanceHeroStat{QStringLiteral("outlined/wallet"), keyedText(s, "empHeGot", "He got"), f.gotPaisa,
                             QStringLiteral("empStatPaid"), QStringLiteral("-")}};
  o.hidden = container_->read(balancesHiddenProvider).value();
  QPointer<EmployeeDetailScreen> self(this);
  // The card keeps these callbacks, so they hold the page by a guarded pointer and do nothing once
  // it is gone.
  o.onToggleHidden = [self] {
    if (self && self->container_)
      spawn(toggleBalancesHidden(QPointer<QWidget>(self.data()), self->container_), self, QStringLiteral("employee eye"));
  };
  o.eyeKey = QStringLiteral("empDetailEye");
  o.onInfo = [self] {
    if (self) self->openBalanceHelp();
  };
  o.infoKey = QStringLiteral("empBalanceInfo");
  o.infoLabel = keyedText(s, "empMathTitle", "How this number is made");
  balance_->setOptions(o);

  const QColor red = money().negative;
  chip_->setText(textOr(s.extraTexts(), QStringLiteral("empMoneyHelp"), QString()));
  chip_->setIcon(emp_ui::icon(QStringLiteral("outlined/info"), 15, red));
  chip_->setIconSize(QSize(15, 15));
  chip_->setFont(walletFont(12, 600));
  // The tint is written with its alpha; the plain name() leaves alpha out and would give a solid
  // red background.
  chip_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 14px; padding: 5px 12px; }")
                           .arg(emp_ui::tint(red, 0.10).name(QColor::HexArgb), red.name()));
}

void EmployeeDetailScreen::renderLogin(const Strings& s) {
  const bool has = employee_->userId().has_value();
  // A stored user id is what counts as having a login. The card can be tapped in the owner's view
  // whether or not there is one.
  login_->set(has, ownerView(), keyedText(s, "empLoginTitle", "Login & permissions"),
              has ? keyedText(s, "empHasLogin", "He can sign in to the app")
                  : keyedText(s, "empNoLogin", "No login \u2014 he only lives in this khata"));
}

void EmployeeDetailScreen::renderButtons(const Strings& s) {
  const bool pay = perm(canPayEmployeeProvider) && bool(container_->read(employeeDoorsProvider).money);
  buttons_->setVisible(pay);
  // Whatever changes the look of the buttons must be in this key or clear it: here the right to
  // pay, one translated word and the theme. Otherwise the old buttons stay.
  const QString key = QStringLiteral("%1|%2|%3").arg(pay).arg(keyedText(s, "empBtnGave", "Gave")).arg(int(sky().brightness));
  if (key == buttonsShown_) return;
  buttonsShown_ = key;
  auto* l = static_cast<QVBoxLayout*>(buttons_->layout());
  // takeAt hands over the layout item, which must be deleted by hand. Its widget goes through
  // deleteLater because this may run while one of its own signals is still being handled.
  while (QLayoutItem* item = l->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  if (!pay) return;
  const SkyTokens& t = sky();
  const bool dark = t.brightness == Brightness::dark;
  // Adds one horizontal strip to the column and returns its layout, which the two button makers
  // below fill.
  const auto row = [&] {
    auto* w = new QWidget(buttons_);
    auto* rl = new QHBoxLayout(w);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(8);
    l->addWidget(w);
    return rl;
  };
  // The large filled buttons, for money that changes hands now. The ignored width and equal
  // stretch make the two in a row the same size whatever their labels.
  const auto fat = [&](QHBoxLayout* rl, const char* name, const QString& ic, const QString& label, const QColor& fill, EmployeeTxnKind kind) {
    auto* b = new QPushButton(label, rl->parentWidget());
    b->setObjectName(QString::fromLatin1(name));
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(52);
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    b->setFont(walletFont(15, 800));
    // The dark theme gets near-black text on the fill and the light theme white.
    const QColor fg = dark ? QColor(0x0B, 0x12, 0x20) : QColor(Qt::white);
    b->setIcon(emp_ui::icon(ic, 20, fg));
    b->setIconSize(QSize(20, 20));
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 14px; }").arg(fill.name(), fg.name()));
    connect(b, &QPushButton::clicked, this, [this, kind] { door(kind); });
    rl->addWidget(b, 1);
  };
  // The smaller outlined buttons, for lines that write down a due or a fine. They differ from the
  // others in look; a click goes through the same door with its own kind.
  const auto face = [&](QHBoxLayout* rl, const char* name, const QString& ic, const QString& label, EmployeeTxnKind kind) {
    auto* b = new QPushButton(label, rl->parentWidget());
    b->setObjectName(QString::fromLatin1(name));
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(46);
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    b->setIcon(emp_ui::icon(ic, 18, t.accent));
    b->setIconSize(QSize(18, 18));
    b->setFont(walletFont(13, 600));
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 12px; padding: 0 12px; }")
                         .arg(t.card.name(), t.ink.name(), t.line.name()));
    connect(b, &QPushButton::clicked, this, [this, kind] { door(kind); });
    rl->addWidget(b, 1);
  };
  QHBoxLayout* r1 = row();
  fat(r1, "empBtnReceived", QStringLiteral("round/south_west"), keyedText(s, "empBtnReceived", "Received"), money().positive, EmployeeTxnKind::received);
  fat(r1, "empBtnGave", QStringLiteral("round/north_east"), keyedText(s, "empBtnGave", "Gave"), money().negative, EmployeeTxnKind::salaryPaid);
  QHBoxLayout* r2 = row();
  face(r2, "empBtnSalaryDue", QStringLiteral("outlined/request_quote"), keyedText(s, "empBtnSalaryDue", "Write salary"), EmployeeTxnKind::salaryDue);
  face(r2, "empBtnBonusDue", QStringLiteral("outlined/card_giftcard"), keyedText(s, "empBtnBonusDue", "Write bonus"), EmployeeTxnKind::bonusDue);
  QHBoxLayout* r3 = row();
  // Alone in its strip, so its stretch gives it the whole width.
  face(r3, "empBtnFine", QStringLiteral("outlined/gavel"), keyedText(s, "empBtnFine", "Fine"), EmployeeTxnKind::fine);
}

void EmployeeDetailScreen::renderTabs(const Strings& s) {
  const SkyTokens& t = sky();
  const QList<int> tabs = tabsShown();
  // The number of tabs stands for which ones there are, as the attendance tab is the one that
  // comes and goes. tab_ is included because the selected button has its own style.
  const QString key = QStringLiteral("%1|%2|%3|%4").arg(tab_).arg(tabs.size()).arg(keyedText(s, "empKhata", "Khata")).arg(int(t.brightness));
  if (key != tabsShown_) {
    tabsShown_ = key;
    tabBar_->setStyleSheet(QStringLiteral("#empTabs { background: %1; border-radius: 14px; }").arg(t.selected.name()));
    auto* l = static_cast<QHBoxLayout*>(tabBar_->layout());
    while (QLayoutItem* item = l->takeAt(0)) {
      if (QWidget* w = item->widget()) w->deleteLater();
      delete item;
    }
    for (const int n : tabs) {
      const QString label = n == 0 ? keyedText(s, "empKhata", "Khata") : n == 1 ? keyedText(s, "empAttendance", "Attendance") : s[Txt::details];
      auto* b = new QPushButton(label, tabBar_);
      b->setObjectName(QStringLiteral("empTab%1").arg(n));
      b->setCursor(Qt::PointingHandCursor);
      b->setMinimumHeight(36);
      b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
      b->setFont(walletFont(13, n == tab_ ? 700 : 600));
      b->setStyleSheet(n == tab_ ? QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 11px; }")
                                       .arg(t.card.name(), t.ink.name(), t.line.name())
                                 : QStringLiteral("QPushButton { background: transparent; color: %1; border: none; }").arg(t.muted.name()));
      connect(b, &QPushButton::clicked, this, [this, n] { selectTab(n); });
      l->addWidget(b, 1);
    }
  }
  // The body of the selected tab; an attendance tab that went away shows the khata.
  const int shown = tab_ == 1 && !hasAttendance() ? 0 : tab_;
  const bool money = perm(canSeeEmployeeMoneyProvider);
  // List and text do not show together. While the records are still being read neither does, so
  // the empty text does not flash up before the first rows.
  list_->setVisible(shown == 0 && money && model_->rowCount() > 0);
  listText_->setVisible(shown == 0 && (!money || (recordsKnown_ && model_->rowCount() == 0)));
  emp_ui::ink(listText_, t.muted, 14, 500);
  listText_->setText(!money ? keyedText(s, "empMoneyHidden", "His salary and khata are hidden for you.")
                            : keyedText(s, "empNoLinesSub", "Nothing yet. Write his salary, or what you gave him."));
  details_->setVisible(shown == 2);
  // The grid is built when its tab is first opened and then kept, hidden on other tabs. Being on
  // tab 1 means hasAttendance was true, so the monthGrid door is there to call.
  if (shown == 1 && !grid_) {
    grid_ = container_->read(employeeDoorsProvider).monthGrid(*container_, *employee_, body_);
    body_->layout()->addWidget(grid_);
  }
  if (grid_) grid_->setVisible(shown == 1);
  // The month's salary figure follows the stored terms as they change.
  if (auto* g = qobject_cast<EmployeeMonthGrid*>(grid_)) g->setEmployee(*employee_);
  // Cards are built just when their tab is shown; the key brings them up to date on the next visit
  // if something changed in between.
  if (shown == 2) renderDetails(s);
  // The delegate reads the currency through a pointer and gets no notice of a change, so the rows
  // are repainted here.
  list_->viewport()->update();
  placePulse();
}

void EmployeeDetailScreen::renderDetails(const Strings& s) {
  const bool money = perm(canSeeEmployeeMoneyProvider), contact = contactVisible(), manage = perm(canManageEmployeesProvider);
  // The employee's whole text form is in the key, so an edit of any field it contains rebuilds the
  // cards. The three rights are there because they add or remove cards and the edit button.
  const QString key = employee_->toString() + QStringLiteral("|%1%2%3|%4|%5|%6")
                                                  .arg(money).arg(contact).arg(manage)
                                                  .arg(keyedText(s, "empSalary", "Salary"))
                                                  .arg(int(sky().brightness))
                                                  .arg(currency_);
  if (key == detailsShown_) return;
  detailsShown_ = key;
  auto* l = static_cast<QVBoxLayout*>(details_->layout());
  while (QLayoutItem* item = l->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  const EmployeeDetails d = employeeDetails(s, *employee_, currency_, money, contact);
  QPointer<EmployeeDetailScreen> self(this);
  for (const EmployeeDetailRow& r : d.rows) {
    // Stays empty for rows without a tap. The others copy the value into the callback, because the
    // row list is gone when this method returns.
    std::function<void()> tap;
    if (r.tap == EmployeeDetailRow::Tap::dial)
      tap = [self, v = r.value] {
        if (self) spawn(dialPhone(v), self, QStringLiteral("employee call"));
      };
    else if (r.tap == EmployeeDetailRow::Tap::whatsapp)
      tap = [self, v = r.value] {
        if (self) spawn(openWhatsApp(v), self, QStringLiteral("employee whatsapp"));
      };
    l->addWidget(new EmployeeDetailCard(r, tap, details_));
  }
  if (!d.photos.isEmpty()) {
    auto* heading = new QLabel(QStringLiteral("Photos"), details_);
    heading->setObjectName(QStringLiteral("empPhotosHeading"));
    emp_ui::ink(heading, sky().ink, 14, 700);
    l->addWidget(heading);
    auto* flow = new ChipFlow(details_, 10);
    flow->setObjectName(QStringLiteral("empPhotos"));
    // Tiles without a picture are added as well and show their placeholder with the label.
    for (const EmployeePhoto& p : d.photos) flow->add(new PhotoTile(*container_, p, flow));
    l->addWidget(flow);
  }
  if (manage) {
    auto* edit = new QPushButton(keyedText(s, "empEdit", "Edit employee"), details_);
    edit->setObjectName(QStringLiteral("empDetailsEdit"));
    edit->setCursor(Qt::PointingHandCursor);
    edit->setMinimumHeight(46);
    edit->setIcon(emp_ui::icon(QStringLiteral("round/edit"), 18, sky().accent));
    edit->setFont(walletFont(13.5, 700));
    edit->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; border-radius: 12px; }")
                            .arg(sky().accent.name(), sky().line.name()));
    // The id is copied into the handler, which opens the edit page by its route and needs nothing
    // else from this one.
    connect(edit, &QPushButton::clicked, this,
            [id = id_] { AppRouter::instance().pushLocation(QStringLiteral("/employee/") + id + QStringLiteral("/edit")); });
    l->addWidget(edit);
  }
}

// Brings the whole page up to date from the stored values. It can run at any time and any number
// of times, since the costly sections skip work when their key is unchanged.
void EmployeeDetailScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  emp_ui::ink(message_, t.muted, 15, 500);
  // Set before any section runs, because the balance, the details and the list delegate take the
  // currency from this member.
  currency_ = walletCurrencyOf(container_->read(dbProvider), container_->read(activeBusinessIdProvider).value());
  const bool allowed = mayView();
  // A row marked as deleted is treated like a missing one, so the page closes itself over to the
  // message as soon as the deletion arrives.
  const bool live = employee_ && !employee_->deletedAt();
  if (!allowed || !live) {
    bar_->setTitle(keyedText(s, "empOne", "Employee"));
    more_->hide();
    scroll_->hide();
    message_->show();
    // Permission is named first, then deletion; the text stays blank while the row has not been
    // read.
    message_->setText(!allowed ? keyedText(s, "empNotAllowed", "You do not have permission to see employees.")
                               : employeeKnown_ ? s[Txt::apDeleted] : QString());
    // The render methods below read employee_ without a test of their own and rely on this return.
    return;
  }
  message_->hide();
  scroll_->show();
  more_->show();
  more_->setToolTip(s[Txt::navMore]);
  bar_->setTitle(employee_->name());
  // The tabs come last, after currency_ and the sections above them are up to date; renderTabs
  // goes on to the details and the pulse.
  renderHero(s);
  renderBalance(s);
  renderLogin(s);
  renderButtons(s);
  renderTabs(s);
}

void registerEmployeeDetailScreen(ProviderContainer& container) {
  // The route must carry the employee's id; the record to mark is optional, and without it the
  // page opens with nothing highlighted.
  registerScreen(container, QStringLiteral("EmployeeDetailScreen"), [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
    return new EmployeeDetailScreen(c, m.args.str(QStringLiteral("id")), m.args.optStr(QStringLiteral("txn")), parent);
  });
}

}  // namespace qirvane
