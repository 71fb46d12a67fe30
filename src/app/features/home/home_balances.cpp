/*
 * Draws the money cards of the home and keeps their figures live. The block restores a period
 * choice from the user's preferences, homePeriodRange turns it into inclusive days, and
 * watchTotals turns those into time bounds for a watched query whose results repaint the block. A
 * newly picked period takes the same route through setPeriod, which also stores it. Taps are
 * tested against the rect helpers, and paintEvent repeats some of their offsets by hand, so the
 * two must change together. The cash-in-hand card stands apart: its listeners all lead to one
 * recompute, which settles both its visibility and its content.
 */
#include "features/home/home_balances.h"

#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/auth/permission_providers.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/clock_step.h"
#include "core/providers/provider_container.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/time_util.h"
#include "features/common/kit/action_sheet.h"
#include "core/repos/app_config_repo.h"
#include "features/common/home/home_catalog.h"
#include "features/home/home_group_card.h"
#include "features/common/money/journal_access.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/account/reveal_gate.h"
#include "features/common/money/wallet_providers.h"
#include "core/nav/app_router.h"
#include "core/nav/screen.h"
#include "core/prefs/account_notifiers.h"
#include "l10n/text_fields.h"
#include "features/common/kit/user_write.h"

namespace qirvane {

namespace {

// The names the choice is stored under. Renaming one cuts off what users have already stored, and
// restoreHomePeriod then falls back to lifetime.
const QString kPeriodKey = QStringLiteral("home_period");
const QString kStartKey = QStringLiteral("home_custom_start");
const QString kEndKey = QStringLiteral("home_custom_end");

// Sizes shared by heightForWidth and paintEvent. The text inside the cards is placed by fixed
// offsets in paintEvent (the collected line, for one, fills 88 to 112 of the 132 sales height), so
// a smaller height needs those offsets checked as well.
struct BalancesStyle {
  qreal salesHeight = 132;
  qreal pairHeight = 86;
  qreal gap = 6;
  qreal pairGap = 11;
  qreal radius = 20;
};
const BalancesStyle& balStyle() {
  static const BalancesStyle s;
  return s;
}

// startOfDay gives the first moment that exists on that day, which matters in zones where the
// clock jumps forward at midnight. The text carries no zone offset, so it is read back as the same
// local day.
QString isoLocalMidnight(const QDate& d) { return d.startOfDay().toString(Qt::ISODate); }

// Missing and unreadable text both give none, so the caller has a single failure to handle. Only
// the day is kept; the time of day is dropped.
std::optional<QDate> parseIsoDay(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QDateTime dt = QDateTime::fromString(*text, Qt::ISODate);
  if (!dt.isValid()) return std::nullopt;
  return dt.date();
}

}  // namespace

// This order is the order of the rows in the period sheet. homePeriodFromName searches the same
// list, so a period left out here can be neither picked nor restored.
QList<HomePeriod> homePeriods() {
  return {HomePeriod::today, HomePeriod::yesterday, HomePeriod::week,     HomePeriod::month, HomePeriod::lastMonth,
          HomePeriod::year,  HomePeriod::lastYear,  HomePeriod::lifetime, HomePeriod::custom};
}

// The names are indexed by the enum's value and must stay in the order of HomePeriod: a value
// inserted into the enum but not here would shift every later name. They are also what is stored,
// so they must not be translated or renamed.
QString homePeriodName(HomePeriod p) {
  static const char* const names[] = {"today", "yesterday", "week", "month", "lastMonth", "year", "lastYear", "lifetime", "custom"};
  return QString::fromLatin1(names[int(p)]);
}

// Text that matches no period exactly, letter case included, gives none.
std::optional<HomePeriod> homePeriodFromName(const QString& name) {
  for (HomePeriod p : homePeriods())
    if (homePeriodName(p) == name) return p;
  return std::nullopt;
}

QString homePeriodLabel(HomePeriod p, const Strings& s) {
  switch (p) {
    case HomePeriod::today: return s[Txt::perToday];
    case HomePeriod::yesterday: return s[Txt::perYesterday];
    case HomePeriod::week: return s[Txt::perThisWeek];
    case HomePeriod::month: return s[Txt::perThisMonth];
    case HomePeriod::lastMonth: return s[Txt::perLastMonth];
    case HomePeriod::year: return s[Txt::perThisYear];
    case HomePeriod::lastYear: return s[Txt::lastYear];
    case HomePeriod::lifetime: return s[Txt::lifetime];
    case HomePeriod::custom: return s[Txt::perCustom];
  }
  return {};
}

// Periods still running (week, month, year) end on `t` itself, not on their last calendar day,
// while the finished ones cover their whole span. None means no bounds at all, so the totals then
// take in everything.
std::optional<HomeDayRange> homePeriodRange(HomePeriod p, const QDate& t, const std::optional<HomeDayRange>& custom) {
  switch (p) {
    case HomePeriod::today: return HomeDayRange{t, t};
    case HomePeriod::yesterday: return HomeDayRange{t.addDays(-1), t.addDays(-1)};
    // dayOfWeek counts Monday as 1, so weeks start on Monday: a Wednesday (3) goes back 2 days, a
    // Monday 0 and a Sunday 6.
    case HomePeriod::week: return HomeDayRange{t.addDays(-(t.dayOfWeek() - 1)), t};
    case HomePeriod::month: return HomeDayRange{QDate(t.year(), t.month(), 1), t};
    case HomePeriod::lastMonth: {
      // The day before the first of this month is the last day of the previous one, whatever its
      // length, and the step also crosses the year: from 15 January it gives 31 December, and the
      // range runs from 1 to 31 December.
      const QDate last = QDate(t.year(), t.month(), 1).addDays(-1);
      return HomeDayRange{QDate(last.year(), last.month(), 1), last};
    }
    case HomePeriod::year: return HomeDayRange{QDate(t.year(), 1, 1), t};
    case HomePeriod::lastYear: return HomeDayRange{QDate(t.year() - 1, 1, 1), QDate(t.year() - 1, 12, 31)};
    case HomePeriod::lifetime: return std::nullopt;
    case HomePeriod::custom: return custom;
  }
  return std::nullopt;
}

// Whatever cannot be read in full returns the default choice, lifetime. A custom period needs both
// of its dates; with only one of them it is not restored as a half-open range.
HomePeriodChoice restoreHomePeriod(UserPrefs& prefs) {
  HomePeriodChoice c;
  const std::optional<QString> stored = prefs.get(kPeriodKey);
  if (!stored) return c;
  const std::optional<HomePeriod> p = homePeriodFromName(*stored);
  if (!p) return c;
  if (*p == HomePeriod::custom) {
    const std::optional<QDate> from = parseIsoDay(prefs.get(kStartKey));
    const std::optional<QDate> to = parseIsoDay(prefs.get(kEndKey));
    if (!from || !to) return c;
    c.period = HomePeriod::custom;
    c.custom = HomeDayRange{*from, *to};
    return c;
  }
  c.period = *p;
  return c;
}

void persistHomePeriod(UserPrefs& prefs, const HomePeriodChoice& choice) {
  // The period and its dates are one choice: stored together or not at all.
  prefs.asOneAction([&] {
    // For a period other than custom the date keys are left as they are. That does no harm, since
    // restoreHomePeriod looks at them only when the stored name is custom.
    prefs.set(kPeriodKey, homePeriodName(choice.period));
    if (choice.period == HomePeriod::custom && choice.custom) {
      prefs.set(kStartKey, isoLocalMidnight(choice.custom->from));
      prefs.set(kEndKey, isoLocalMidnight(choice.custom->to));
    }
  });
}

// The sum takes in every wallet, seen or not, and only then is it decided whether it may be shown.
// Of three wallets, all seen gives the sum, and so does none seen, as the sum alone does not tell
// the single balances. One or two seen gives none, because taking off the known balances would
// tell about the rest. A lone unseen wallet gives none, since the sum is its balance. An empty
// list gives 0.
std::optional<qint64> homeCashInHandTotal(const QList<db::Wallet>& wallets, const QString& businessId, bool drawer, bool hand,
                                          bool other) {
  int seen = 0;
  qint64 total = 0;
  for (const db::Wallet& w : wallets) {
    if (walletGroupAllowed(w, businessId, drawer, hand, other)) ++seen;
    total += w.balancePaisa();
  }
  const bool mixed = !wallets.isEmpty() && seen < wallets.size();
  if (mixed && (wallets.size() < 2 || seen > 0)) return std::nullopt;
  return total;
}

HomeCashInHandCard::HomeCashInHandCard(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(&container) {
  setObjectName(QStringLiteral("homeCashInHand"));
  setCursor(Qt::PointingHandCursor);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 4, 0, 0);
  col->setSpacing(0);
  hero_ = new BalanceHeroCard(BalanceHeroCard::Options{}, this);
  // The hero card covers this widget's content and gets the mouse events first, so taps are caught
  // by a filter on it rather than by a handler of this widget.
  hero_->installEventFilter(this);
  col->addWidget(hero_);
  container.listen(walletsProvider, this, [this](AsyncCell<QList<db::Wallet>>&) { recompute(); });
  container.listen(homeFeatureSwitchesProvider, this, [this](HomeFeatureSwitchesNotifier&) { recompute(); });
  container.listen(balancesHiddenProvider, this, [this](BalancesHiddenNotifier&) { recompute(); });
  container.listen(stringsProvider, this, [this](AppStrings&) { recompute(); });
  recompute();
}

// Rebuilds the whole card from the current provider values, so it can run at any time and in any
// order of changes. The total is cleared first: a lost permission or business never leaves an old
// amount in total().
void HomeCashInHandCard::recompute() {
  total_.reset();
  if (!container_) return;
  const std::optional<QString> biz = container_->read(activeBusinessIdProvider).value();
  const bool allowed = container_->read(homeFeatureSwitchesProvider).value().wallets &&
                       container_->read(hasPermProvider(QStringLiteral("view_wallet_total"))) && biz;
  bool show = false;
  if (allowed) {
    const AsyncValue<QList<db::Wallet>>& v = container_->read(walletsProvider).value();
    if (v.hasValue()) {
      const WalletGroupPerms perms = container_->read(walletBalancePermsProvider);
      // A total held back by homeCashInHandTotal hides the whole card. That differs from the
      // loading case below, where the card stays visible with no amount.
      total_ = homeCashInHandTotal(v.value(), *biz, perms.drawer, perms.hand, perms.other);
      show = total_.has_value();
    } else {
      show = true;  // loading: the card waits with its placeholder
    }
    // Read in the loading case too, so the waiting card already has the right currency. If the
    // business is not found, the last known currency stays.
    if (const std::optional<db::Business> b = Phase1Queries(container_->read(dbProvider)).getBusiness(*biz)) currency_ = b->currency();
  }
  setVisible(show);
  const Strings& s = *container_->read(stringsProvider);
  BalanceHeroCard::Options o;
  o.icon = QStringLiteral("outlined/savings");
  o.title = textOr(s.extraTexts(), QStringLiteral("hlCardCashInHand"), QStringLiteral("Cash in hand"));
  o.currency = currency_.isEmpty() ? QStringLiteral("PKR") : currency_;
  o.amountPaisa = total_;
  o.hidden = container_->read(balancesHiddenProvider).value();
  o.eyeKey = QStringLiteral("homeCashInHandEye");
  o.amountKey = QStringLiteral("homeCashInHand");
  // The options keep this callback after recompute returns, so it holds a guarded pointer and does
  // nothing once the card is gone.
  QPointer<HomeCashInHandCard> self(this);
  o.onToggleHidden = [self] {
    if (self && self->container_)
      spawn(toggleBalancesHidden(QPointer<QWidget>(self.data()), self->container_), self, QStringLiteral("cash in hand eye"));
  };
  hero_->setOptions(o);
}

bool HomeCashInHandCard::eventFilter(QObject* watched, QEvent* e) {
  // A tap anywhere but on the eye opens the wallets.
  if (watched == hero_ && e->type() == QEvent::MouseButtonRelease) {
    auto* me = static_cast<QMouseEvent*>(e);
    // Both the tap position and eyeRect are in the hero card's own coordinates. A tap on the eye
    // falls through to the hero card, which was given onToggleHidden for it.
    if (me->button() == Qt::LeftButton && !hero_->eyeRect().contains(me->position())) {
      AppRouter::instance().pushLocation(QStringLiteral("/wallets"));
      // Returning true keeps the release from the hero card, so one tap has one effect.
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

// Returns at once with the dialog open; the answer comes later through `chosen`. The dialog
// deletes itself on closing, so a caller that keeps the pointer must guard it.
QDialog* pickHomeDayRange(QWidget* parent, const std::optional<HomeDayRange>& initial,
                          std::function<void(const HomeDayRange&)> chosen) {
  const QDate today = now().toLocalTime().date();
  auto* dialog = new QDialog(parent ? parent->window() : nullptr);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setObjectName(QStringLiteral("homeRangeDialog"));
  dialog->setWindowTitle(currentStrings()[Txt::perCustom]);
  auto* form = new QFormLayout(dialog);
  auto* from = new QDateEdit(initial ? initial->from : today, dialog);
  auto* to = new QDateEdit(initial ? initial->to : today, dialog);
  for (QDateEdit* e : {from, to}) {
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("d MMM yyyy"));
    // Dates of `initial` outside these limits are pulled to the nearest one, so an old range
    // cannot reach past today.
    e->setDateRange(QDate(2000, 1, 1), today);
  }
  // The end cannot lie before the start: moving the start from the 5th to the 20th while the end
  // is on the 10th takes the end to the 20th as well.
  QObject::connect(from, &QDateEdit::dateChanged, to, [to](const QDate& d) { to->setMinimumDate(d); });
  // dateChanged fires only on a change, so the limit for the opening dates has to be set once by
  // hand.
  to->setMinimumDate(from->date());
  form->addRow(from);
  form->addRow(to);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  // The program's own words on the buttons, as on every dialog of the app.
  buttons->button(QDialogButtonBox::Ok)->setText(currentStrings()[Txt::ok]);
  buttons->button(QDialogButtonBox::Cancel)->setText(currentStrings()[Txt::cancel]);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [dialog, from, to, chosen = std::move(chosen)] {
    // The dates are read before accept(), which closes the dialog and sets off its deletion.
    // Taking the later day as the end keeps from <= to for every caller.
    const HomeDayRange range{from->date(), std::max(from->date(), to->date())};
    dialog->accept();
    if (chosen) chosen(range);
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  form->addRow(buttons);
  dialog->open();
  return dialog;
}

HomeBalancesBlock::HomeBalancesBlock(ProviderContainer& container, const QString& businessId, const QString& currency,
                                     const QStringList& cards, bool preview, QWidget* parent)
    : QWidget(parent), container_(&container), businessId_(businessId), currency_(currency), cards_(cards), preview_(preview) {
  setObjectName(QStringLiteral("HomeBalancesBlock"));
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
  // The height depends on the chosen cards alone and the width is ignored, so 0 will do here.
  // cards_ is already set by the initialiser list.
  setMinimumHeight(heightForWidth(0));
  hidden_ = container.read(balancesHiddenProvider).value();
  container.listen(balancesHiddenProvider, this, [this](BalancesHiddenNotifier& n) {
    hidden_ = n.value();
    update();
  });
  try {
    choice_ = restoreHomePeriod(container.read(userPrefsProvider));
  } catch (const std::exception&) {
    // An unreadable choice leaves the lifetime totals.
  }
  // The period and today's line are days counted from today: a new day moves them on.
  onNewDay(container, this, [this](const QDate&) { watchTotals(); });
  // This comes after the choice is restored, since the query bounds are worked out from choice_.
  watchTotals();
  if (!preview_) {
    // The pill is drawn by the block; this key makes it a stop for Tab and the arrows,
    // and Enter or Space offers the periods as a tap does.
    pillKey_ = new HomeGroupCardKey(QStringLiteral("homePeriodPill"), QString(), this);
    // The mouse goes through the key to the block, whose mouseReleaseEvent handles the pill
    // itself. The key's own click is left to the keyboard.
    pillKey_->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(pillKey_, &QAbstractButton::clicked, this, [this] {
      emit pickPeriodRequested();
      pickPeriod();
    });
    placePillKey();
  }
}

// The pill hangs from the right edge and is as wide as its label, so the key has to follow after a
// resize, a new period or a change of language. Its text and accessible name follow the label in
// the same step.
void HomeBalancesBlock::placePillKey() {
  if (!pillKey_ || !container_) return;
  const QRectF pill = pillRect();
  pillKey_->setVisible(!pill.isEmpty());
  const QString name = homePeriodLabel(choice_.period, *container_->read(stringsProvider));
  pillKey_->setText(name);
  pillKey_->setAccessibleName(name);
  pillKey_->setGeometry(pill.toAlignedRect());
}

void HomeBalancesBlock::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  placePillKey();
}

// choice_ is set first because every later step reads it: storing, the query bounds, the pill's
// width and the painting. A preview changes only what it shows and stores nothing.
void HomeBalancesBlock::setPeriod(const HomePeriodChoice& choice) {
  choice_ = choice;
  if (!preview_ && container_) {
    UserPrefs& prefs = container_->read(userPrefsProvider);
    runUserWrite(this, [&] { persistHomePeriod(prefs, choice_); }, QStringLiteral("home period"));
  }
  watchTotals();
  placePillKey();
  update();
}

QRectF HomeBalancesBlock::eyeRect() const {
  if (!shows("sales") || preview_ || !container_) return {};
  QFont f = font();
  f.setPixelSize(12);
  f.setWeight(QFont::Bold);
  // The same sum as eyeX in paintEvent: 16 of margin, the title in 12-pixel bold, then 5. If the
  // title's font or place changes in one, it must change in the other, or taps miss the icon.
  const qreal x = 16 + QFontMetricsF(f).horizontalAdvance((*container_->read(stringsProvider))[Txt::totalSales]) + 5;
  // A larger target than the 16-point icon.
  return QRectF(x - 6, 16 - 6, 28, 28);
}

// Starts both queries afresh for the current choice and the current day. It runs at construction,
// on a new period and on a new day; totals_ and today_ keep their old figures until the new
// results arrive.
void HomeBalancesBlock::watchTotals() {
  if (!container_) return;
  // Both listeners are tied to this context object. Deleting it before the new watches start keeps
  // a late result of the old period from overwriting the new totals.
  delete watchContext_;
  watchContext_ = new QObject(this);
  AppDb& db = container_->read(dbProvider);
  const std::optional<QString> member = container_->read(assignedFilterUserIdProvider);
  const QDate today = now().toLocalTime().date();
  std::optional<QDateTime> from, to;
  if (const std::optional<HomeDayRange> r = homePeriodRange(choice_.period, today, choice_.custom)) {
    // Without a range both bounds stay empty, which is how lifetime is asked for.
    from = localMidnight(r->from);
    to = localMidnight(r->to.addDays(1)).addSecs(-1);  // through the last second of the last day
  }
  Phase1Queries q(db);
  periodWatch_ = q.watchTabPeriodTotals(businessId_, from, to, member);
  periodWatch_->listen(watchContext_, [this](const FlowTotals& t) {
    totals_ = t;
    update();
  });
  // Today's line has a watch of its own, because it shows today's collection whatever period is
  // chosen.
  todayWatch_ = q.watchTabPeriodTotals(businessId_, localMidnight(today), localMidnight(today.addDays(1)).addSecs(-1), member);
  todayWatch_->listen(watchContext_, [this](const FlowTotals& t) {
    today_ = t;
    update();
  });
}

// The gap counts only when both rows are there: sales with a pair gives 132 + 6 + 86 = 224, sales
// alone 132, the pair alone 86, and no card 0.
int HomeBalancesBlock::heightForWidth(int) const {
  const BalancesStyle& st = balStyle();
  qreal h = 0;
  if (shows("sales")) h += st.salesHeight;
  if (shows("sales") && showsPair()) h += st.gap;
  if (showsPair()) h += st.pairHeight;
  return int(h);
}

QSize HomeBalancesBlock::sizeHint() const { return QSize(360, heightForWidth(360)); }

QRectF HomeBalancesBlock::pillRect() const {
  if (!shows("sales") || !container_) return {};
  QFont f = font();
  f.setPixelSize(10);
  f.setWeight(QFont::Bold);
  const QString label = homePeriodLabel(choice_.period, *container_->read(stringsProvider));
  // Room beside the label: 48 in all, for the icon on the left, the arrow on the right and the
  // space around them. A label 50 wide gives a pill of 98, whose left edge lies 112 from the
  // block's right edge.
  const qreal w = QFontMetricsF(f).horizontalAdvance(label) + 12 + 12 + 16 + 8;
  return QRectF(width() - 14 - w, 14, w, 20);
}

// Used for painting and for measuring in dayBookRect, so the tap area follows the text actually
// shown, the mask included.
QString HomeBalancesBlock::collectedText(const Strings& s) const {
  const QString money = hidden_ ? kHiddenAmount : formatPaisa(today_.inPaisa, currency_.isEmpty() ? u"PKR" : QStringView(currency_));
  return s[Txt::collected] + QLatin1Char(' ') + money + QLatin1Char(' ') + s[Txt::ledToday].toLower();
}

bool HomeBalancesBlock::dayBookDoor() const {
  if (!container_ || !shows("sales")) return false;
  return rozGatesOf(walletViewerOf(*container_), walletsFeatureOn(), AppConfigRepo::notifiers().roznamchaEnabled.value()).door;
}

QRectF HomeBalancesBlock::dayBookRect() const {
  if (!dayBookDoor()) return {};
  QFont f = font();
  f.setPixelSize(12);
  const qreal textWidth = QFontMetricsF(f).horizontalAdvance(collectedText(*container_->read(stringsProvider)));
  // The text is followed by 4 of space and the 11-wide arrow, and the whole is capped at the
  // card's inner width. In a block 360 wide, a text of 200 gives 215, and one of 320 is held to
  // 328.
  return QRectF(16, 88, std::min(textWidth + 4 + 11, width() - 32.0), 24);
}

void HomeBalancesBlock::mouseReleaseEvent(QMouseEvent* e) {
  if (!preview_ && e->button() == Qt::LeftButton && dayBookRect().contains(e->position())) {
    AppRouter::instance().pushLocation(QStringLiteral("/roznamcha"));
    return;
  }
  if (!preview_ && e->button() == Qt::LeftButton && eyeRect().contains(e->position())) {
    spawn(toggleBalancesHidden(QPointer<QWidget>(this), container_), this, QStringLiteral("home balances eye"));
    return;
  }
  if (!preview_ && e->button() == Qt::LeftButton && pillRect().contains(e->position())) {
    emit pickPeriodRequested();
    pickPeriod();
    return;
  }
  QWidget::mouseReleaseEvent(e);
}

void HomeBalancesBlock::pickPeriod() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  // The sheet belongs to the screen the block stands on: opened in the side panel it
  // narrows that screen, which may build its blocks again while the sheet stands. A
  // choice goes to the block the screen shows by then.
  QWidget* owner = this;
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (qobject_cast<Screen*>(w)) {
      owner = w;
      break;
    }
  QPointer<HomeBalancesBlock> opener(this);
  QPointer<QWidget> ownerRef(owner);
  // Looked up when a row is chosen, not when the sheet opens. The opening block is taken if it
  // still stands on its screen, otherwise the first block of that screen that is not a preview,
  // and none if the screen is gone; the choice is then dropped.
  const auto current = [opener, ownerRef]() -> HomeBalancesBlock* {
    if (opener && (opener == ownerRef || (ownerRef && ownerRef->isAncestorOf(opener)))) return opener;
    if (!ownerRef || ownerRef == opener) return nullptr;
    for (HomeBalancesBlock* b : ownerRef->findChildren<HomeBalancesBlock*>())
      if (!b->preview_) return b;
    return nullptr;
  };
  QList<SheetAction> rows;
  for (HomePeriod p : homePeriods()) {
    SheetAction a;
    a.current = p == choice_.period;
    a.label = homePeriodLabel(p, s);
    a.key = QStringLiteral("homePeriod_") + homePeriodName(p);
    a.onSelect = [current, p] {
      QPointer<HomeBalancesBlock> self(current());
      if (!self) return;
      if (p != HomePeriod::custom) {
        // A named period drops the custom range, so the range dialog opens on today the next time
        // it is used.
        self->setPeriod(HomePeriodChoice{p, std::nullopt});
        return;
      }
      // A range from 1 January 2000 to today; dismissing it keeps the earlier period.
      pickHomeDayRange(self, self->choice_.custom, [self](const HomeDayRange& range) {
        if (self) self->setPeriod(HomePeriodChoice{HomePeriod::custom, range});
      });
    };
    rows << a;
  }
  spawn(showActionSheet(owner, rows), owner, QStringLiteral("home period"));
}

void HomeBalancesBlock::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LanguageChange || e->type() == QEvent::PaletteChange) {
    // The label's width differs between languages, so the key is placed again along with the
    // repaint.
    placePillKey();
    update();
  }
  QWidget::changeEvent(e);
}

namespace {
// A blurred shadow under a rounded card: the card's shape moved `dy` down, spread over
// `blur` by layers that fade outwards, the colour's alpha in all. The block's own edges
// would cut a shadow that spreads sideways, so it is drawn narrower by its spread and
// reaches the card's sides only where it has faded.
void paintSoftShadow(QPainter& p, const QRectF& card, qreal radius, const QColor& colour, qreal dy, qreal blur) {
  constexpr int kLayers = 8;
  p.save();
  p.setPen(Qt::NoPen);
  // Drawn in by half the blur on each side, which is just what the widest layer adds back. With a
  // blur of 28 and dy of 14, that layer spreads 14: it ends level with the card's sides and top
  // and reaches 28 below it.
  const QRectF base = card.translated(0, dy).adjusted(blur / 2, 0, -blur / 2, 0);
  for (int i = kLayers; i >= 1; --i) {
    const qreal spread = blur / 2 * i / kLayers;
    QColor c = colour;
    // Each layer takes an eighth of the opacity. All eight overlap in the middle and only the
    // widest reaches the rim, which makes the fade.
    c.setAlphaF(colour.alphaF() / kLayers);
    p.setBrush(c);
    p.drawRoundedRect(base.adjusted(-spread, -spread, spread, spread), radius + spread, radius + spread);
  }
  p.restore();
}
}  // namespace

void HomeBalancesBlock::paintEvent(QPaintEvent*) {
  if (!container_) return;
  const SkyTokens& t = sky();
  const MoneyColors& m = money();
  const Strings& s = *container_->read(stringsProvider);
  const BalancesStyle& st = balStyle();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal dpr = devicePixelRatioF();
  // Every amount on the cards goes through here or collectedText, so hidden balances are masked in
  // both places. An amount drawn past them would show while the others are masked.
  auto amount = [&](qint64 v) { return hidden_ ? kHiddenAmount : formatPaisa(v, currency_.isEmpty() ? u"PKR" : QStringView(currency_)); };
  // Shrinks the font a pixel at a time until the text fits, but not below 12; a text still too
  // wide at that size is left so.
  auto fitFont = [&](QFont f, const QString& text, qreal width) {
    while (f.pixelSize() > 12 && QFontMetricsF(f).horizontalAdvance(text) > width) f.setPixelSize(f.pixelSize() - 1);
    return f;
  };
  const QString periodLabel = homePeriodLabel(choice_.period, s);
  qreal y = 0;
  const qreal W = width();
  if (shows("sales")) {
    const QRectF card(0, y, W, st.salesHeight);
    QColor glow = t.primary;
    glow.setAlphaF(0.30);
    paintSoftShadow(p, card, st.radius, glow, 14, 28);
    QLinearGradient g(card.topLeft(), card.bottomRight());
    g.setColorAt(0, t.heroStart);
    g.setColorAt(1, t.heroEnd);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(card, st.radius, st.radius);
    QColor white85(255, 255, 255, 217);
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::Bold);
    p.setFont(f);
    p.setPen(white85);
    const QString title = s[Txt::totalSales];
    p.drawText(QPointF(16, y + 16 + 12), title);
    const qreal eyeX = 16 + QFontMetricsF(f).horizontalAdvance(title) + 5;
    p.drawPixmap(QPointF(eyeX, y + 16),
                 IconRegistry::pixmap(hidden_ ? QStringLiteral("outlined/visibility_off") : QStringLiteral("outlined/visibility"), 16,
                                      QColor(255, 255, 255, 230), dpr));
    QFont big = font();
    big.setPixelSize(34);
    big.setWeight(QFont::ExtraBold);
    big.setLetterSpacing(QFont::AbsoluteSpacing, -1);
    const QString sales = amount(totals_.outPaisa);
    big = fitFont(big, sales, W - 32);
    p.setFont(big);
    p.setPen(Qt::white);
    p.drawText(QRectF(16, y + 36, W - 32, 46), Qt::AlignLeft | Qt::AlignVCenter, sales);
    p.setFont(f);
    p.setPen(white85);
    f.setWeight(QFont::Normal);
    p.setFont(f);
    const QString collected = collectedText(s);
    p.drawText(QRectF(16, y + 88, W - 32, 24), Qt::AlignLeft | Qt::AlignVCenter, collected);
    if (const QRectF door = dayBookRect(); !door.isEmpty())
      p.drawPixmap(QPointF(door.right() - 11, door.center().y() - 5.5),
                   IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 11, white85, dpr));
    // The period pill.
    const QRectF pill = pillRect();
    p.setPen(QPen(QColor(255, 255, 255, 71), 1));
    p.setBrush(QColor(255, 255, 255, 41));
    p.drawRoundedRect(pill, std::min(14.0, pill.height() / 2), std::min(14.0, pill.height() / 2));
    p.drawPixmap(QPointF(pill.left() + 8, pill.top() + 4), IconRegistry::pixmap(QStringLiteral("round/tune"), 12, Qt::white, dpr));
    QFont pf = font();
    pf.setPixelSize(10);
    pf.setWeight(QFont::Bold);
    p.setFont(pf);
    p.setPen(Qt::white);
    // The label's box starts after the icon and leaves 16 on the right for the arrow. Of the 48
    // added in pillRect, 10 remain as slack, so the label is not cut.
    p.drawText(QRectF(pill.left() + 22, pill.top(), pill.width() - 38, pill.height()), Qt::AlignCenter, periodLabel);
    p.drawLine(QPointF(pill.right() - 13, pill.center().y() - 2), QPointF(pill.right() - 10, pill.center().y() + 1));
    p.drawLine(QPointF(pill.right() - 10, pill.center().y() + 1), QPointF(pill.right() - 7, pill.center().y() - 2));
    y += st.salesHeight;
    if (showsPair()) y += st.gap;
  }
  if (!showsPair()) return;
  struct Pair {
    QString icon, title;
    qint64 value;
    QColor colour;
  };
  QList<Pair> pairs;
  if (shows("received"))
    pairs << Pair{QStringLiteral("round/south_west"), s[Txt::totalReceived], totals_.inPaisa, m.positive};
  // What was sold on credit less what was received in the same period: 500000 out and 320000 in
  // leave 180000 paisa. It is negative when more came in than went out.
  if (shows("remaining"))
    pairs << Pair{QStringLiteral("outlined/history"), s[Txt::remaining], totals_.outPaisa - totals_.inPaisa, t.warn};
  // The cards share the width evenly: two in 360 are (360 - 11) / 2 = 174.5 wide, the second
  // starting at 185.5, and a single one takes it all. The early return above ensures at least one,
  // so there is no division by zero.
  const qreal pw = (W - (pairs.size() - 1) * st.pairGap) / pairs.size();
  for (int i = 0; i < pairs.size(); ++i) {
    const QRectF card(i * (pw + st.pairGap), y, pw, st.pairHeight);
    if (t.brightness == Brightness::light) {
      QColor sh = t.shadow;
      sh.setAlphaF(0.05);
      paintSoftShadow(p, card, st.radius, sh, 6, 18);
    }
    p.setPen(QPen(t.line, 1));
    p.setBrush(t.card);
    // Drawn in by half a pixel, so that the one-pixel outline lies inside the card and is not cut
    // at the block's edge.
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), st.radius, st.radius);
    p.drawPixmap(QPointF(card.left() + 13, card.top() + 12), IconRegistry::pixmap(pairs[i].icon, 15, t.muted, dpr));
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::Bold);
    p.setFont(f);
    p.setPen(t.muted);
    p.drawText(QRectF(card.left() + 32, card.top() + 10, pw - 45, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(f).elidedText(pairs[i].title, Qt::ElideRight, pw - 45));
    QFont a = font();
    a.setPixelSize(20);
    a.setWeight(QFont::ExtraBold);
    a.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    const QString text = amount(pairs[i].value);
    a = fitFont(a, text, pw - 26);
    p.setFont(a);
    p.setPen(hidden_ ? t.muted : pairs[i].colour);
    p.drawText(QRectF(card.left() + 13, card.top() + 31, pw - 26, 28), Qt::AlignLeft | Qt::AlignVCenter, text);
    QFont l = font();
    l.setPixelSize(11);
    p.setFont(l);
    p.setPen(t.muted);
    p.drawText(QRectF(card.left() + 13, card.top() + 60, pw - 26, 16), Qt::AlignLeft | Qt::AlignVCenter, periodLabel);
  }
}

}  // namespace qirvane
