/*
 * Runs the Day Book screen: a row of day pages the user turns by arrows, swipe, wheel, keys or
 * calendar, plus a bar of buttons that start a new entry dated to the day shown. One reused day
 * page serves all days; page_ is the settled page and pos_ the fractional place during a drag or
 * animation, and the two agree again once a turn ends. Changes of page end in onPageChanged or
 * onMidnight, which hand day and filter down through showDay. gates_ decides what may be opened,
 * turned or shared, and render redraws everything from these fields.
 */
#include "features/journal/roznamcha_screen.h"

#include <QApplication>
#include <QChildEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>
#include <utility>

#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/route_table.h"
#include "core/pdf/pdf_present.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/app_config_repo.h"
#include "core/repos/repo_base.h"
#include "core/repos/wallet_repo.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/animation_speed.h"
#include "core/util/async.h"
#include "core/util/time_util.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/account/approval_gate.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/date_pick.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/people/party_picker.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/documents/journal_pdf.h"
#include "features/journal/roznamcha_day_page.h"
#include "core/hooks/entry_form_seam.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"

namespace qirvane {


namespace {
// Holds "1" for open and "0" for folded; at start anything other than "1", a missing value
// included, leaves the accounts folded.
constexpr char kJrAccountsOpenKey[] = "roznamcha_accounts_open";

QIcon jrTinted(const QString& icon, int size, const QColor& c, qreal dpr) {
  return QIcon(IconRegistry::pixmap(icon, size, c, dpr));
}

// The drawer test comes first, so a drawer gets its own icon whatever kind it carries. A kind not
// listed here falls through to the general wallet icon.
QString jrWalletIcon(const db::Wallet& w) {
  if (isDrawerWallet(w)) return QStringLiteral("outlined/point_of_sale");
  if (w.kind() == QLatin1String("cash")) return QStringLiteral("outlined/payments");
  if (w.kind() == QLatin1String("bank")) return QStringLiteral("outlined/account_balance");
  if (w.kind() == QLatin1String("mobile_wallet")) return QStringLiteral("outlined/phone_android");
  return QStringLiteral("outlined/account_balance_wallet");
}

// Waits for one sheet and answers what its row set, or none when it closed without a choice.
template <typename T>
QCoro::Task<std::optional<T>> jrPickFromSheet(QWidget* context, QList<SheetAction> actions,
                                            std::shared_ptr<std::optional<T>> chosen) {
  // The row's callback writes into the same shared value that is read after the wait. Closing the
  // sheet without a tap leaves it empty, and callers take that as a cancel.
  co_await showActionSheet(context, std::move(actions));
  co_return *chosen;
}

// Opens the form for money in or out by hand, after settling which wallet it belongs to. The
// pointers are QPointers taken by value because the coroutine goes on after its caller has
// returned, and the bar or the container may be destroyed while a sheet is open.
QCoro::Task<> jrManualDoor(QPointer<JournalDoorBar> bar, QPointer<ProviderContainer> container, bool in) {
  if (!bar || !container) co_return;
  const QList<db::Wallet> wallets = container->read(walletsProvider).value().valueOr({});
  if (wallets.isEmpty()) co_return;
  std::optional<QString> picked;
  // With a single wallet there is nothing to choose, so the sheet is skipped and the form opens at
  // once.
  if (wallets.size() == 1) {
    picked = wallets.first().id();
  } else {
    const Strings& s = currentStrings();
    auto chosen = std::make_shared<std::optional<QString>>();
    QList<SheetAction> rows;
    for (const db::Wallet& w : wallets) {
      QString label = walletDisplayName(s, w);
      if (const auto sub = walletSubLine(s, w)) label += QStringLiteral(" \u00B7 ") + *sub;
      // The id is copied into the callback, since the loop's reference w is gone by the time a row
      // is tapped.
      const QString id = w.id();
      rows << SheetAction{jrWalletIcon(w), label, std::nullopt, [chosen, id] { *chosen = id; }};
    }
    picked = co_await jrPickFromSheet<QString>(bar, rows, chosen);
  }
  // Checked again after the wait: the bar may have been deleted or hidden while the sheet was up,
  // and then no form may open on top of whatever is shown instead. The day is read only now, so it
  // is the bar's day at the moment of the choice.
  if (!picked || !bar || !bar->isVisible()) co_return;
  AppRouter::instance().pushLocation(
      journalDoorRoute(in ? JournalDoorKind::manualIn : JournalDoorKind::manualOut, bar->day(), *picked));
}

// Same course as jrManualDoor, with a supplier in place of the wallet. The party list belongs to
// one business, so without an active business nothing opens.
QCoro::Task<> jrSupplierDoor(QPointer<JournalDoorBar> bar, QPointer<ProviderContainer> container, bool in) {
  if (!bar || !container) co_return;
  const std::optional<QString> biz = container->read(activeBusinessIdProvider).value();
  if (!biz) co_return;
  const std::optional<db::Party> party = co_await showPartyPicker(bar, *container, *biz, QStringLiteral("supplier"));
  if (!party || !bar || !bar->isVisible()) co_return;
  AppRouter::instance().pushLocation(
      journalDoorRoute(in ? JournalDoorKind::supplierReceive : JournalDoorKind::supplierPay, bar->day(), party->id()));
}

// A customer's payment is booked on a khata, so this door asks up to two questions: which
// customer, then which khata if there are several. It ends in the entry form opened through
// openEntryForm rather than in a journal route.
QCoro::Task<> jrCustomerDoor(QPointer<JournalDoorBar> bar, QPointer<ProviderContainer> container) {
  if (!bar || !container) co_return;
  const std::optional<QString> biz = container->read(activeBusinessIdProvider).value();
  if (!biz) co_return;
  const std::optional<db::Party> party = co_await showPartyPicker(bar, *container, *biz, QStringLiteral("customer"));
  if (!party || !bar || !bar->isVisible() || !container) co_return;
  AppDb& db = container->read(dbProvider);
  // The watch is used for one reading only; the list is not followed while the sheet is open.
  const QList<db::Khata> khatas = Phase1Queries(db).watchKhatasOfParty(party->id())->value();
  const Strings& s = currentStrings();
  // The currency is needed twice, for the balances in the sheet and for the form. PKR stands in
  // when the business has none set.
  QString currency = walletCurrencyOf(db, biz);
  if (currency.isEmpty()) currency = QStringLiteral("PKR");
  // A customer without a khata has nothing to book on, so the user is told why and the door
  // closes.
  if (khatas.isEmpty()) {
    showSnack(bar, s[Txt::customerNoKhataYet]);
    co_return;
  }
  std::optional<QString> khataId;
  if (khatas.size() == 1) {
    khataId = khatas.first().id();
  } else {
    auto chosen = std::make_shared<std::optional<QString>>();
    QList<SheetAction> rows;
    for (const db::Khata& k : khatas) {
      // Prefix and suffix may be absent and then add nothing. Prefix "A", number 12 and no suffix
      // give "#A12", followed by the khata's name if it has one and by its balance.
      QString label = QStringLiteral("#") + k.khataNoPrefix().value_or(QString()) + QString::number(k.khataNo()) +
                      k.khataNoSuffix().value_or(QString());
      const QString name = k.name().trimmed();
      if (!name.isEmpty()) label += QStringLiteral(" \u00B7 ") + name;
      label += QStringLiteral(" \u00B7 ") + formatPaisa(k.balancePaisa(), currency);
      const QString id = k.id();
      rows << SheetAction{QStringLiteral("outlined/receipt_long"), label, std::nullopt, [chosen, id] { *chosen = id; }};
    }
    khataId = co_await jrPickFromSheet<QString>(bar, rows, chosen);
  }
  // The container is tested here as well as the bar, because it is dereferenced below to open the
  // form.
  if (!khataId || !bar || !bar->isVisible() || !container) co_return;
  EntryScreenArgs args;
  args.businessId = *biz;
  args.khataId = *khataId;
  args.currency = currency;
  args.type = QStringLiteral("received");
  // The form starts on the day being viewed, not on today, so a payment added while looking at an
  // older day lands on that day.
  args.initialDate = localMidnight(bar->day());
  if (auto slot = openEntryForm(bar, *container, args)) co_await awaitNavResult(slot);
}
}  // namespace

// ---- Door bar ------------------------------------------------------------------------------

JournalDoorBar::JournalDoorBar(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(&container) {
  setObjectName(QStringLiteral("rozDoorBar"));
  in_ = new QPushButton(this);
  in_->setObjectName(QStringLiteral("rozMoneyIn"));
  out_ = new QPushButton(this);
  out_->setObjectName(QStringLiteral("rozMoneyOut"));
  for (QPushButton* b : {in_, out_}) {
    b->setMinimumHeight(52);
    b->setCursor(Qt::PointingHandCursor);
    b->setIconSize(QSize(20, 20));
  }
  // Both buttons share one menu routine; the flag alone picks the list of doors.
  connect(in_, &QPushButton::clicked, this, [this] { showMenu(true); });
  connect(out_, &QPushButton::clicked, this, [this] { showMenu(false); });
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(12, 10, 12, 12);
  l->setSpacing(10);
  l->addWidget(in_, 1);
  l->addWidget(out_, 1);
}

// Sets texts, colours and visibility from the viewer's present permissions. A side without a
// single door loses its button, and with both sides empty the whole bar goes.
void JournalDoorBar::retranslate() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const QirvaneTheme& t = ThemeController::instance().theme();
  const WalletViewer& v = walletViewerOf(*container_);
  const bool hasIn = !journalInDoors(v, s).isEmpty(), hasOut = !journalOutDoors(v, s).isEmpty();
  setVisible(hasIn || hasOut);
  in_->setVisible(hasIn);
  out_->setVisible(hasOut);
  in_->setText(s[Txt::moneyIn]);
  out_->setText(s[Txt::moneyOut]);
  in_->setIcon(jrTinted(QStringLiteral("round/south_west"), 20, t.money.onPositive, devicePixelRatioF()));
  out_->setIcon(jrTinted(QStringLiteral("round/north_east"), 20, t.money.onNegative, devicePixelRatioF()));
  const QString pill = QStringLiteral(
      "QPushButton { background: %1; color: %2; border: none; border-radius: 26px; font-size: 16px; font-weight: 800; "
      "padding: 0 18px; }");
  in_->setStyleSheet(pill.arg(t.money.positive.name(), t.money.onPositive.name()));
  out_->setStyleSheet(pill.arg(t.money.negative.name(), t.money.onNegative.name()));
  QPalette p = palette();
  p.setColor(QPalette::Window, t.sky.card);
  // Without this Qt would not fill the widget with the Window colour set in the palette just
  // above.
  setAutoFillBackground(true);
  setPalette(p);
}

// Draws a one pixel line along the top edge, over the card colour, to part the bar from the page.
void JournalDoorBar::paintEvent(QPaintEvent* e) {
  QWidget::paintEvent(e);
  QPainter p(this);
  p.fillRect(QRect(0, 0, width(), 1), ThemeController::instance().theme().sky.line);
}

// The doors are worked out afresh at each tap, so the sheet follows the permissions held at that
// moment. The rows only remember their kind; the work starts in open.
void JournalDoorBar::showMenu(bool in) {
  if (!container_) return;
  const Strings& s = currentStrings();
  const WalletViewer& v = walletViewerOf(*container_);
  QList<SheetAction> rows;
  // The sheet can outlive the bar, so its rows hold a guarded pointer and do nothing once the bar
  // is gone.
  QPointer<JournalDoorBar> self = this;
  for (const JournalDoor& d : in ? journalInDoors(v, s) : journalOutDoors(v, s)) {
    const JournalDoorKind kind = d.kind;
    rows << SheetAction{d.icon, d.label, std::nullopt, [self, kind] {
                          if (self) self->open(kind);
                        }};
  }
  spawn(showActionSheet(this, rows), this);
}

// Transfer and expense need no choice beforehand and go straight to their route. The others must
// first ask for a wallet, a supplier or a customer, so they run as coroutines owned by this bar.
void JournalDoorBar::open(JournalDoorKind kind) {
  switch (kind) {
    case JournalDoorKind::transfer:
    case JournalDoorKind::expense: AppRouter::instance().pushLocation(journalDoorRoute(kind, day_)); return;
    case JournalDoorKind::manualIn:
    case JournalDoorKind::manualOut:
      spawn(jrManualDoor(this, container_, kind == JournalDoorKind::manualIn), this);
      return;
    case JournalDoorKind::supplierPay:
    case JournalDoorKind::supplierReceive:
      spawn(jrSupplierDoor(this, container_, kind == JournalDoorKind::supplierReceive), this);
      return;
    case JournalDoorKind::customerPayment: spawn(jrCustomerDoor(this, container_), this); return;
  }
}

// ---- Screen ---------------------------------------------------------------------------------

RoznamchaScreen::RoznamchaScreen(ProviderContainer& container, std::optional<QDateTime> day, QWidget* parent)
    : Screen(parent), container_(&container), filter_(rozDefaultFilter()) {
  setObjectName(QStringLiteral("RoznamchaScreen"));
  setFocusPolicy(Qt::StrongFocus);
  paintCanvas(this);
  // The pager counts days back from this date. It stays fixed until onMidnight moves it, so page
  // numbers and dates keep matching even if the clock passes midnight in between.
  pager_.today = Clock::current().now().toLocalTime().date();
  // Without a requested day the screen opens on the last page, which stands for today.
  startPage_ = day ? pager_.pageFor(day->toLocalTime().date()) : JournalPager::kLastPage;
  page_ = startPage_;
  pos_ = page_;
  gates_ = rozGatesOf(walletViewerOf(container), walletsFeatureOn(), AppConfigRepo::notifiers().roznamchaEnabled.value());

  bar_ = new WalletAppBar(this);
  pick_ = bar_->addAction(QStringLiteral("rozPickDay"), QStringLiteral("outlined/calendar_month"), QString());
  share_ = bar_->addAction(QStringLiteral("rozShare"), QStringLiteral("round/share"), QString());
  connect(pick_, &QToolButton::clicked, this, [this] { pickDay(); });
  connect(share_, &QToolButton::clicked, this, [this] { share(); });

  locked_ = new QLabel(this);
  locked_->setObjectName(QStringLiteral("rozLockedScreen"));
  locked_->setAlignment(Qt::AlignCenter);
  locked_->setWordWrap(true);
  // A lock above the centred text.
  auto* lockedLayout = new QVBoxLayout(locked_);
  lockedLayout->addStretch(1);
  lockedIcon_ = new QLabel(locked_);
  lockedIcon_->setObjectName(QStringLiteral("rozLockedIcon"));
  lockedLayout->addWidget(lockedIcon_, 0, Qt::AlignHCenter);
  // Lifts the icon clear of the text, which the label draws at its own centre. Icon and gap are
  // centred together: 40 + 72 makes 112 pixels, so the icon ends about 16 pixels above the middle.
  lockedLayout->addSpacing(72);
  lockedLayout->addStretch(1);

  body_ = new QWidget(this);
  // On wide windows the column stops growing at this width, and the stretches on both sides of it
  // in the layout below keep it centred.
  body_->setMaximumWidth(1360);
  dayBar_ = new QWidget(body_);
  dayBar_->setObjectName(QStringLiteral("rozDayBar"));
  prev_ = new QToolButton(dayBar_);
  prev_->setObjectName(QStringLiteral("rozPrev"));
  next_ = new QToolButton(dayBar_);
  next_->setObjectName(QStringLiteral("rozNext"));
  for (QToolButton* b : {prev_, next_}) {
    b->setAutoRaise(true);
    b->setIconSize(QSize(26, 26));
    b->setCursor(Qt::PointingHandCursor);
  }
  connect(prev_, &QToolButton::clicked, this, [this] { goTo(page_ - 1); });
  connect(next_, &QToolButton::clicked, this, [this] { goTo(page_ + 1); });
  todayPill_ = new QPushButton(dayBar_);
  todayPill_->setObjectName(QStringLiteral("rozTodayPill"));
  todayPill_->setCursor(Qt::PointingHandCursor);
  connect(todayPill_, &QPushButton::clicked, this, [this] { goTo(JournalPager::kLastPage); });
  staticLabel_ = new QLabel(dayBar_);
  staticLabel_->setObjectName(QStringLiteral("rozDayLabelStatic"));
  staticLabel_->setAlignment(Qt::AlignCenter);
  staticLabel_->setContentsMargins(0, 14, 0, 14);
  QPointer<RoznamchaScreen> self = this;
  // The label asks for the text of any page while it turns, so it gets a function rather than
  // fixed texts. It shares its place with staticLabel_, and render shows one of the two.
  label_ = new PageTurnLabel(
      JournalPager::kLastPage,
      [self](int page) { return self ? self->dayLabel(self->pager_.dayFor(page)) : QString(); }, {}, dayBar_);
  label_->setObjectName(QStringLiteral("rozDayLabel"));
  label_->setFixedHeight(44);
  label_->setCursor(Qt::PointingHandCursor);
  // The label's taps are caught in eventFilter, where a mouse release on it opens the calendar.
  label_->installEventFilter(this);
  auto* dl = new QHBoxLayout(dayBar_);
  dl->setContentsMargins(6, 0, 6, 0);
  dl->setSpacing(4);
  dl->addWidget(prev_);
  dl->addWidget(label_, 1);
  dl->addWidget(staticLabel_, 1);
  dl->addWidget(todayPill_);
  dl->addWidget(next_);

  dayPage_ = new JournalDayPage(container, body_);
  // The day page only reports a wish to change filter or folding. This screen keeps the value and
  // hands it back, so both survive the page being given another day.
  dayPage_->onFilterChange([self](const RoznamchaFilter& f) {
    if (self) self->setFilter(f);
  });
  dayPage_->onAccountsOpenChange([self](bool open) {
    if (self) self->setAccountsOpen(open);
  });
  auto* bl = new QVBoxLayout(body_);
  bl->setContentsMargins(0, 0, 0, 0);
  bl->setSpacing(0);
  auto* dayBarHost = new QHBoxLayout;
  dayBarHost->setContentsMargins(12, 12, 12, 0);
  dayBarHost->addWidget(dayBar_);
  bl->addLayout(dayBarHost);
  // The day page leans back and fades as it is dragged or turned away.
  turn_ = new PageTurn(0, 0, dayPage_, body_);
  turn_->setObjectName(QStringLiteral("rozPager"));
  bl->addWidget(turn_, 1);

  doors_ = new JournalDoorBar(container, this);

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(locked_, 1);
  auto* centre = new QHBoxLayout;
  centre->addStretch(0);
  centre->addWidget(body_, 1);
  centre->addStretch(0);
  l->addLayout(centre, 1);
  l->addWidget(doors_);

  anim_ = new QVariantAnimation(this);
  anim_->setDuration(340);
  anim_->setEasingCurve(controls::easeOutCubic());
  // page_ keeps its old value during the whole turn. The label takes the absolute place and the
  // page turn the distance from the settled page: going from 100 to 101, a value of 100.25 sets
  // the label to 100.25 and the turn to 0.25.
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    pos_ = v.toDouble();
    label_->setPage(pos_);
    turn_->setPage(pos_ - page_);
  });
  // Ties the swipe logic to the pages. Once a drag is taken, a running animation stops and the
  // pressed widget is released, so that the drag does not also count as a click. Letting go
  // animates from where the finger left the page, while a wheel step goes through goTo like an
  // arrow.
  swipe_.setHooks({.width = [this] { return double(dayPage_->width()); },
                   .took =
                       [this] {
                         anim_->stop();
                         letGoOfPress();
                       },
                   .follow =
                       [this](double offset) {
                         // Keeps a drag within the existing pages. On the last page an offset of
                         // 0.3 is clamped back to the last page, so the turn stays at 0 and the
                         // page does not follow.
                         pos_ = std::clamp(page_ + offset, 0.0, double(JournalPager::kLastPage));
                         label_->setPage(pos_);
                         turn_->setPage(pos_ - page_);
                       },
                   .settle = [this](int step) { settleTo(page_ + step); },
                   .wheel = [this](int step) { goTo(page_ + step); }});
  // Qt does not send finished for an animation stopped part way, so a turn interrupted by a new
  // drag never changes the day. Only a turn that ran to its end commits its target.
  connect(anim_, &QVariantAnimation::finished, this, [this] {
    const int to = int(std::lround(anim_->endValue().toDouble()));
    if (to != page_) {
      onPageChanged(to);
    } else {  // a swipe that fell back: the same day stays, with its filter
      pos_ = to;
      label_->setPage(pos_);
      turn_->setPage(0.0);
    }
  });

  // The account list's open state is kept per device.
  if (container.read(dbProvider).getSetting(QString::fromLatin1(kJrAccountsOpenKey)) == QStringLiteral("1"))
    accountsOpen_ = true;

  // Listeners ask for a render rather than drawing themselves. A change of language alters texts
  // only, so the day is not set again here.
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(walletViewerProvider, this, [this](ValueNotifier<WalletViewer>&) {
    gates_ = rozGatesOf(walletViewerOf(*container_), walletsFeatureOn(),
                        AppConfigRepo::notifiers().roznamchaEnabled.value());
    // The day must be set again too, because losing or gaining the right to past days changes what
    // shownDay and isToday answer for the same page.
    showDay();
    scheduleRender();
  });
  // The server's switches of the journal and of the accounts under it both open and shut its doors.
  for (NotifierBase* remote : std::initializer_list<NotifierBase*>{&AppConfigRepo::notifiers().roznamchaEnabled,
                                                                  &AppConfigRepo::notifiers().walletsEnabled})
    connect(remote, &NotifierBase::changed, this, [this] {
      if (!container_) return;
      gates_ = rozGatesOf(walletViewerOf(*container_), walletsFeatureOn(),
                          AppConfigRepo::notifiers().roznamchaEnabled.value());
      dayPage_->refresh();
      scheduleRender();
    });
  label_->setPage(pos_);
  // The page gets its first day before the render that shows it. Filters then go on the widgets
  // present by now, and eventFilter picks up those added later.
  showDay();
  watchSwipes();
  armMidnight();
  scheduleRender();
}

// Qt gives a mouse event to the child under the pointer, so a filter on the page alone would miss
// drags that begin on a button or a line. Each descendant is therefore watched too.
void RoznamchaScreen::watchSwipes() {
  dayPage_->installEventFilter(this);
  for (QWidget* w : dayPage_->findChildren<QWidget*>()) w->installEventFilter(this);
}

// Starts from pos_, the place the drag reached, so the page does not jump when let go. A step of 0
// animates back to page_, which the finished handler treats as staying on the same day.
void RoznamchaScreen::settleTo(int page) {
  page = std::clamp(page, 0, int(JournalPager::kLastPage));
  anim_->stop();
  anim_->setStartValue(pos_);
  anim_->setEndValue(double(page));
  AnimationSpeed::start(anim_);
}

// Gives the widget that took the press its release away from it, under the letGo_ flag that
// swipeEvent tests.
void RoznamchaScreen::letGoOfPress() { SwipeTurn::releaseAway(pressTarget_, letGo_); }

// Returns true when the event was used for a swipe and must not reach the widget. Without the door
// or the right to past days there is nothing to turn to, and while letGo_ is set events pass
// through untouched.
bool RoznamchaScreen::swipeEvent(QObject* watched, QEvent* e) {
  if (!gates_.door || !gates_.pastDays || letGo_) return false;
  if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
    // The press goes on up to the parents that did not take it: the first (deepest)
    // widget to see it is the one that holds it.
    auto* at = qobject_cast<QWidget*>(watched);
    // As the same press climbs, each parent is an ancestor of the widget already stored and is
    // refused. A press on a widget elsewhere replaces the stored one.
    if (at && !(pressTarget_ && at->isAncestorOf(pressTarget_))) pressTarget_ = at;
  }
  // An ordinary release ends the press, so the widget is forgotten before the swipe logic sees the
  // event.
  if (e->type() == QEvent::MouseButtonRelease && swipe_.pressed()) pressTarget_ = nullptr;
  return swipe_.handle(e, layoutDirection() == Qt::RightToLeft);
}

// A timer still waiting is taken out of the timer source, so nothing is left to fire for a screen
// that is gone.
RoznamchaScreen::~RoznamchaScreen() {
  if (midnight_) TimerSource::current().cancel(midnight_);
}

// Without the right to past days the answer is today, whatever page_ holds. A day asked for
// through the route thus cannot get round the gate.
QDate RoznamchaScreen::shownDay() const { return gates_.pastDays ? pager_.dayFor(page_) : pager_.today; }

bool RoznamchaScreen::isToday() const { return !gates_.pastDays || page_ == JournalPager::kLastPage; }

bool RoznamchaScreen::animating() const { return anim_->state() == QAbstractAnimation::Running; }

// Today and yesterday are named by word and short date; other days carry the year instead. Both
// are judged against the pager's today, so labels and pages change over together at midnight.
QString RoznamchaScreen::dayLabel(const QDate& day) const {
  const Strings& s = currentStrings();
  const QDateTime at = localMidnight(day);
  if (day == pager_.today) return s[Txt::recToday] + QStringLiteral(" \u00B7 ") + formatDateShort(at);
  if (day == pager_.today.addDays(-1)) return s[Txt::ledYesterday] + QStringLiteral(" \u00B7 ") + formatDateShort(at);
  return formatDateShortYear(at);
}

// Moves to a page by arrow, wheel, key, pill or calendar. One or two pages are animated; three or
// more switch at once, since the turn shows a single page and cannot run through the days between.
void RoznamchaScreen::goTo(int page) {
  page = std::clamp(page, 0, int(JournalPager::kLastPage));
  // Compared after the clamp, so a step beyond either end becomes the present page and does
  // nothing, keeping the filter as it is.
  if (page == page_ || !gates_.pastDays) return;
  anim_->stop();
  if (std::abs(page - page_) < 3) {
    anim_->setStartValue(double(page_));
    anim_->setEndValue(double(page));
    AnimationSpeed::start(anim_);
  } else {
    onPageChanged(page);
  }
}

// The one place where a finished turn or a jump becomes the new day. Place, label and turn are
// brought to rest together, so nothing stays half turned.
void RoznamchaScreen::onPageChanged(int page) {
  page_ = page;
  pos_ = page;
  label_->setPage(pos_);
  turn_->setPage(0.0);
  // A filter belongs to the day it was chosen on; the next day starts with the default one.
  filter_ = rozDefaultFilter();
  showDay();
  scheduleRender();
}

// Hands the whole state to the day page and the day to the entry buttons. Both must get the same
// day, or a new entry would be dated to another day than the one on view.
void RoznamchaScreen::showDay() {
  dayPage_->setFilter(filter_);
  dayPage_->setAccountsOpen(accountsOpen_);
  dayPage_->setDay(shownDay(), isToday());
  doors_->setDay(shownDay());
}

void RoznamchaScreen::setFilter(const RoznamchaFilter& filter) {
  filter_ = filter;
  dayPage_->setFilter(filter_);
}

// Unlike the filter, this outlasts a change of day and is stored at once, so the next opening of
// the screen finds it.
void RoznamchaScreen::setAccountsOpen(bool open) {
  accountsOpen_ = open;
  dayPage_->setAccountsOpen(open);
  if (container_) container_->read(dbProvider).setSetting(QString::fromLatin1(kJrAccountsOpenKey), open ? QStringLiteral("1") : QStringLiteral("0"));
}

// Starts a single wait for the next day; onMidnight calls this again for the one after. Any
// earlier wait is cancelled first, so at most one is pending. One second before midnight the wait
// is 1000 + 50 = 1050 ms.
void RoznamchaScreen::armMidnight() {
  if (midnight_) TimerSource::current().cancel(midnight_);
  QPointer<RoznamchaScreen> self = this;
  // A little past midnight, so the clock reads the new day when it fires.
  midnight_ = TimerSource::current().start(msUntilNextLocalDay(Clock::current().now()) + 50, this, [self] {
    if (self) self->onMidnight();
  });
}

void RoznamchaScreen::onMidnight() {
  // The timer has fired, so its id is cleared before armMidnight can try to cancel it.
  midnight_ = 0;
  const QDate now = Clock::current().now().toLocalTime().date();
  // If the timer fires while the date is unchanged, the page is left alone and only the next wait
  // is set.
  if (now != pager_.today) {
    anim_->stop();
    // The day on view and both new page numbers must be worked out while the pager still holds the
    // old today. Moving today first would make the old page number stand for another date.
    const QDate shownBefore = shownDay();
    const int page = pager_.pageAfterNewToday(now, page_);
    startPage_ = pager_.pageAfterNewToday(now, startPage_);
    pager_.today = now;
    page_ = page;
    pos_ = page;
    label_->setPage(pos_);
    turn_->setPage(0.0);
    // A reader whose day is still the same one keeps the filter; it is reset only when the date on
    // view moved.
    if (shownDay() != shownBefore) filter_ = rozDefaultFilter();
    showDay();
    scheduleRender();
  }
  armMidnight();
}

// The calendar offers the span the pager can show, from its first page up to today, and opens on
// the day on view.
void RoznamchaScreen::pickDay() {
  if (!gates_.pastDays) return;
  QPointer<RoznamchaScreen> self = this;
  const QDate first = pager_.dayFor(0), initial = shownDay(), last = pager_.today;
  // The pointer and dates are passed as parameters, not captured. Parameters are kept in the
  // coroutine's own frame, while captures would vanish with the temporary lambda at the first
  // wait.
  spawn(
      [](QPointer<RoznamchaScreen> self, QDate initial, QDate first, QDate last) -> QCoro::Task<> {
        const std::optional<QDate> picked = co_await pickDate(self, initial, first, last);
        if (picked && self) self->goTo(self->pager_.pageFor(*picked));
      }(self, initial, first, last),
      this);
}

// Offers the day as a document in a one-row sheet. Tapping the row itself sends the PDF, the same
// as its PDF button.
void RoznamchaScreen::share() {
  if (!container_ || !gates_.download) return;
  const std::optional<QString> biz = container_->read(activeBusinessIdProvider).value();
  if (!biz) return;
  const Strings& s = currentStrings();
  const std::optional<QString> mode = container_->read(appModeProvider).value();
  // The settings shortcut appears in shopkeeper mode, or in another mode for a viewer who may edit
  // the business.
  const bool customise = mode == QStringLiteral("shopkeeper") || walletViewerOf(*container_).hasPerm(QStringLiteral("edit_business"));
  QPointer<RoznamchaScreen> self = this;
  SheetAction row{QStringLiteral("outlined/description"), s[Txt::dayBook], std::nullopt, [self] {
                    if (self) self->sendPaper(false);
                  }};
  if (customise)
    row.trailing << SheetTrailing{QStringLiteral("round/tune"),
                                  [] { AppRouter::instance().pushLocation(QStringLiteral("/document-settings?type=roznamcha")); },
                                  s[Txt::customize]};
  row.trailing << SheetTrailing{QStringLiteral("outlined/picture_as_pdf"), [self] {
                                  if (self) self->sendPaper(false);
                                },
                                s[Txt::sendAsPdf]};
  // The image button is left out where drawing a document as PNG is not supported.
  if (pdf::docPngSupported())
    row.trailing << SheetTrailing{QStringLiteral("outlined/image"), [self] {
                                    if (self) self->sendPaper(true);
                                  },
                                  s[Txt::sendAsImage]};
  spawn(showActionSheet(this, {row}), this);
}

// Asks for approval and then shares the paper of the day on view, as an image or a PDF. The inputs
// are gathered first, and nothing is sent if the approval is refused or the screen closes during
// the wait.
void RoznamchaScreen::sendPaper(bool asPng) {
  if (!container_) return;
  const std::optional<QString> biz = container_->read(activeBusinessIdProvider).value();
  if (!biz) return;
  QString currency = walletCurrencyOf(container_->read(dbProvider), biz);
  if (currency.isEmpty()) currency = QStringLiteral("PKR");
  // The day is fixed before the approval is asked for, so turning the page during the wait cannot
  // change which day is sent.
  const QDate day = shownDay();
  const QString key = journalDayText(day);
  QPointer<RoznamchaScreen> self = this;
  QPointer<ProviderContainer> c = container_;
  spawn(
      [](QPointer<RoznamchaScreen> self, QPointer<ProviderContainer> c, QString biz, QString currency, QDate day,
         QString key, bool asPng) -> QCoro::Task<> {
        if (!self || !c) co_return;
        // The target id is built from document type, business and day, so the request names
        // exactly this paper.
        const bool ok = co_await docGenApprovalOk(self, *c, QStringLiteral("roznamcha"),
                                                  currentStrings()[Txt::dayBook] + QLatin1Char(' ') + key,
                                                  docTargetIdFor(QStringLiteral("roznamcha:") + biz + QLatin1Char(':') + key));
        if (!ok || !self || !c) co_return;
        co_await shareRoznamchaPdf(self.data(), c, biz, currency, day, asPng);
      }(self, c, *biz, currency, day, key, asPng),
      this);
}

// Serves two kinds of watched widget: the day label, whose release opens the calendar, and the day
// page with its descendants, whose events feed the swipe. What neither uses goes on to the base
// class.
bool RoznamchaScreen::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonRelease && watched == label_) {
    pickDay();
    return true;
  }
  if (watched == dayPage_ || (watched->isWidgetType() && dayPage_->isAncestorOf(static_cast<QWidget*>(watched)))) {
    // A new block of the page is watched from its start (its own children announce
    // themselves the same way).
    if (e->type() == QEvent::ChildAdded) {
      QObject* child = static_cast<QChildEvent*>(e)->child();
      // Qt may announce a child before its own constructor has finished, so only QObject calls are
      // made on it here. Widgets it gains later arrive as further ChildAdded events, because it is
      // now watched itself.
      if (child->isWidgetType()) {
        child->installEventFilter(this);
        for (QWidget* w : child->findChildren<QWidget*>()) w->installEventFilter(this);
      }
    }
    if (swipeEvent(watched, e)) return true;
  }
  return Screen::eventFilter(watched, e);
}

void RoznamchaScreen::keyPressEvent(QKeyEvent* e) {
  if (gates_.door && gates_.pastDays && (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right)) {
    // Left means back in left-to-right layouts and forward in right-to-left ones. Left in a
    // right-to-left layout gives true != true, so false, and the page goes up by one.
    const bool back = (e->key() == Qt::Key_Left) != (layoutDirection() == Qt::RightToLeft);
    goTo(page_ + (back ? -1 : 1));
    return;
  }
  Screen::keyPressEvent(e);
}

// Sets every visible part from the present state, so it can run any number of times and in any
// order with other changes. Without the door it shows the lock alone and stops before styling the
// rest.
void RoznamchaScreen::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const QirvaneTheme& t = ThemeController::instance().theme();
  paintCanvas(this);
  bar_->setTitle(s[Txt::dayBook]);
  bar_->retheme();
  const bool door = gates_.door;
  locked_->setVisible(!door);
  body_->setVisible(door);
  doors_->setVisible(door);
  pick_->setVisible(door && gates_.pastDays);
  share_->setVisible(door && gates_.download);
  if (!door) {
    locked_->setText(s[Txt::noAccessToThis]);
    lockedIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/lock"), 40, t.sky.muted, devicePixelRatioF()));
    locked_->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 600;").arg(t.sky.muted.name()));
    return;
  }
  pick_->setToolTip(s[Txt::pickADay]);
  pick_->setIcon(jrTinted(QStringLiteral("outlined/calendar_month"), 22, t.sky.ink, devicePixelRatioF()));
  share_->setToolTip(s[Txt::share]);
  share_->setIcon(jrTinted(QStringLiteral("round/share"), 22, t.sky.ink, devicePixelRatioF()));
  // Must follow the setVisible call on the same bar above, as it hides the bar again when the
  // viewer has no entry to make.
  doors_->retranslate();
  const bool past = gates_.pastDays;
  const bool today = isToday();
  // Without past days the arrows and the turning label give way to a fixed label with today's
  // date.
  prev_->setVisible(past);
  next_->setVisible(past);
  label_->setVisible(past);
  staticLabel_->setVisible(!past);
  todayPill_->setVisible(past && !today);
  prev_->setEnabled(page_ > 0);
  next_->setEnabled(!today);
  // The arrow pictures swap in right-to-left layouts so that each still points outwards, while
  // prev_ and next_ keep their meaning.
  prev_->setIcon(jrTinted(layoutDirection() == Qt::RightToLeft ? QStringLiteral("round/chevron_right")
                                                             : QStringLiteral("round/chevron_left"),
                        26, t.sky.ink, devicePixelRatioF()));
  next_->setIcon(jrTinted(layoutDirection() == Qt::RightToLeft ? QStringLiteral("round/chevron_left")
                                                             : QStringLiteral("round/chevron_right"),
                        26, today ? controls::withAlpha(t.sky.ink, 0.3) : t.sky.ink, devicePixelRatioF()));
  todayPill_->setText(s[Txt::recToday]);
  todayPill_->setStyleSheet(
      QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 14px; padding: 5px 14px; "
                     "font-weight: 800; }")
          .arg(t.sky.primary.name(), t.scheme.onPrimary.name()));
  staticLabel_->setText(dayLabel(pager_.today));
  staticLabel_->setFont(controls::fontPx(16, 800));
  label_->setFont(controls::fontPx(16, 800));
  label_->setPage(pos_);
  label_->update();
  dayBar_->setAutoFillBackground(true);
  dayBar_->setStyleSheet(QStringLiteral("#rozDayBar { background: %1; border: 1px solid %2; border-radius: 14px; }")
                             .arg(t.sky.card.name(), t.sky.line.name()));
  // Lets a plain QWidget paint the background and border its style sheet describes.
  dayBar_->setAttribute(Qt::WA_StyledBackground, true);
}

// Ties the route's name to this screen. The optional "day" argument goes to the constructor, where
// having none means opening on today.
void registerRoznamchaScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("RoznamchaScreen"),
                 [](const RouteMatch& match, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new RoznamchaScreen(c, match.args.date(QStringLiteral("day")), parent);
                 });
}

}  // namespace qirvane
