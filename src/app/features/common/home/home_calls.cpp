/*
 * Shows a calling list: a header with two filter chips and a count, and under it one painted row
 * per customer who needs attention. The section drives it: subscribe() asks the query object for a
 * list stream and a count stream, the count goes to the header and the list to items_, from which
 * rebuildRows() makes fresh rows. The query keeps its streams while business, member, filter and
 * five-minute clock step stay the same. Rows only emit signals, which the section turns into
 * opening, viewing, reminding or dialling. Two hooks set through free functions supply the login
 * flow and quick view; where one is unset, the customer's page opens instead.
 */
#include "features/common/home/home_calls.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/customer_home_queries.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/clock_step.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/reminder_repo.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_providers.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/time_util.h"
#include "core/sync/request_sync.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/outside_links.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/account/reveal_gate.h"
#include "l10n/text_fields.h"
#include "features/common/kit/user_write.h"

namespace qirvane {

namespace {

// The two filter words are used both as the stored preference and as the filter given to the
// queries. Changing one here would make a stored choice unrecognised when the section is next
// built.
const QString kFilterKey = QStringLiteral("attn_filter");
const QString kToday = QStringLiteral("today");
const QString kOverdue = QStringLiteral("overdue");

// One hook for the whole program, created on first use, so it can be set before any section
// exists. An empty one is allowed, and callers test it first.
HomeCustomerLoginFlow& loginFlow() {
  static HomeCustomerLoginFlow flow;
  return flow;
}
HomeKhataQuickView& quickView() {
  static HomeKhataQuickView view;
  return view;
}

// Row measures.
struct CallRowStyle {
  int avatar = 42;
  int button = 32;
  int buttonGap = 6;
  int vpad = 11;
  // The avatar's 42 plus the padding of 11 above and below gives a row of 64.
  int height = 42 + 22;
};
const CallRowStyle& rowStyle() {
  static const CallRowStyle s;
  return s;
}

// A filter chip: the chosen one filled with the primary colour and white text, the other
// in the chip colour with accent text; rounded 14, 11 across and 4 down, 11.5 bold.
void styleChip(QPushButton* b, bool selected) {
  const SkyTokens& t = sky();
  QPalette pal = b->palette();
  pal.setColor(QPalette::Button, selected ? t.primary : t.fill);
  pal.setColor(QPalette::ButtonText, selected ? QColor(Qt::white) : t.accent);
  b->setPalette(pal);
  b->setFont(controls::fontPx(11.5, QFont::Bold));
  // The sheet takes its colours back out of the palette set above, so the two cannot drift apart.
  b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 14px; padding: 4px 11px; }")
                       .arg(pal.color(QPalette::Button).name(), pal.color(QPalette::ButtonText).name()));
}

// The "See all" row and the all-caught-up line.
// The row's text is 13 bold in the accent colour with the chevron after it, 10 above
// and below, rounded 10 where the pointer or the focus marks it.
QWidget* seeAllRow(const QString& text, QWidget* parent, std::function<void()> onTap) {
  const SkyTokens& t = sky();
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QStringLiteral("homeCallsSeeAll"));
  b->setFont(controls::fontPx(13, QFont::Bold));
  const bool rtl = parent->layoutDirection() == Qt::RightToLeft;
  // The icon goes after the text: a button draws it first in its own direction.
  b->setLayoutDirection(rtl ? Qt::LeftToRight : Qt::RightToLeft);
  b->setIcon(QIcon(IconRegistry::pixmap(rtl ? QStringLiteral("round/chevron_left") : QStringLiteral("round/chevron_right"), 18,
                                        t.accent, b->devicePixelRatioF())));
  b->setIconSize(QSize(18, 18));
  b->setCursor(Qt::PointingHandCursor);
  QColor hover = t.accent;
  hover.setAlphaF(0.10);
  // The size and weight go in the sheet too: the program's button sheet sets its own.
  b->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: none; border-radius: 10px; "
                                  "padding: 10px 12px; font-weight: 700; %3 } QPushButton:hover, QPushButton:focus { background: %2; }")
                       .arg(t.accent.name(), hover.name(QColor::HexArgb), controls::cssFontSize(13)));
  // The parent is the connection's context, so the tap handler is dropped when the parent is
  // destroyed.
  QObject::connect(b, &QPushButton::clicked, parent, std::move(onTap));
  return b;
}

QWidget* emptyLine(const QString& text, QWidget* parent) {
  auto* w = new QWidget(parent);
  // emptyShown() finds the line by this name, as seeAllShown() finds its row, so the names must
  // match there.
  w->setObjectName(QStringLiteral("homeCallsEmpty"));
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 24, 0, 24);
  h->addStretch(1);
  auto* icon = new QLabel(w);
  icon->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/check_circle"), 18, sky().muted, w->devicePixelRatioF()));
  h->addWidget(icon);
  h->addSpacing(8);
  auto* label = new QLabel(text, w);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, sky().muted);
  label->setPalette(pal);
  h->addWidget(label);
  h->addStretch(1);
  return w;
}

// The number is taken by value so that the coroutine's frame owns it for as long as the call is
// being placed.
QCoro::Task<> runDial(QString number) {
  QCoro::Task<> dial = dialPhone(number);
  co_await std::move(dial);
}

}  // namespace

// Rounds down to the five-minute step in local time: at 10:37:42, 37 % 5 is 2, so the result is
// 10:35:00. The coarse time keeps the query key the same between steps.
QDateTime homeCallsNow5(const QDateTime& now) {
  const QDateTime local = now.toLocalTime();
  const QTime t = local.time();
  return QDateTime(local.date(), QTime(t.hour(), t.minute() - t.minute() % 5, 0));
}

// The last second of the local day. It stays the same all day, so it alters the query key only
// when the date changes.
QDateTime homeCallsAsOf(const QDateTime& now) {
  const QDateTime local = now.toLocalTime();
  return QDateTime(local.date(), QTime(23, 59, 59));
}

// Makes the list and count streams together from the same arguments, so both describe the same
// customers. Both accessors call this first, and the second call normally finds an unchanged key
// and does nothing.
void HomeCallsQuery::refresh(AppDb& db, const QString& businessId, const std::optional<QString>& assignedUserId,
                             const QString& filter) {
  const QDateTime current = now();
  const QDateTime asOf = homeCallsAsOf(current);
  const QDateTime now5 = homeCallsNow5(current);
  // Everything that shapes the result is part of the key; an argument added to the query must be
  // added here too, or old streams would be kept for new values. A missing member is written as
  // "null".
  const QString key = businessId + u'|' + assignedUserId.value_or(QStringLiteral("null")) + u'|' + filter + u'|' +
                      asOf.toString(Qt::ISODate) + u'|' + now5.toString(Qt::ISODate);
  // Checking list_ as well makes the first call build the streams whatever the key is.
  if (key == key_ && list_) return;
  key_ = key;
  NeedsAttentionArgs args{businessId, asOf, assignedUserId, filter, now5};
  RedesignHomeQueries q(db);
  list_ = q.watchNeedsAttention(args);
  count_ = q.watchNeedsAttentionCount(args);
}

std::shared_ptr<BackgroundWatch<QList<AttentionItem>>> HomeCallsQuery::list(AppDb& db, const QString& businessId,
                                                                  const std::optional<QString>& assignedUserId,
                                                                  const QString& filter) {
  refresh(db, businessId, assignedUserId, filter);
  return list_;
}

std::shared_ptr<BackgroundWatch<qint64>> HomeCallsQuery::count(AppDb& db, const QString& businessId,
                                                     const std::optional<QString>& assignedUserId, const QString& filter) {
  refresh(db, businessId, assignedUserId, filter);
  return count_;
}

// Words and colour for a row's chip. A promised call shows its date in the primary tone. Otherwise
// whole local days are counted: an item from 3 days ago reads 3 with the "over" text and warns,
// from 7 days on the tone is bad, and today's or a later date reads as due today.
HomeCallUrgency homeCallUrgency(const AttentionItem& item, const QDate& today, const Strings& s) {
  if (item.isCall) return {s[Txt::promisedFor] + u' ' + formatDateShort(item.date), HomeCallUrgency::Tone::primary};
  // Both ends are local dates, so a time stored in another zone is counted on the day the user
  // sees.
  const qint64 d = item.date.toLocalTime().date().daysTo(today);
  HomeCallUrgency u;
  u.text = d > 0 ? QString::number(d) + s[Txt::dOver] : s[Txt::dueToday];
  u.tone = d < 7 ? HomeCallUrgency::Tone::warn : HomeCallUrgency::Tone::bad;
  return u;
}

// Lists what goes under the header, in order. With 20 items and ads on, an ad follows the 9th and
// the 18th row; with exactly 9 there is none, because an ad must have a row after it. The "see
// all" entry closes a list that has items, and no items gives no entries. Only row entries carry a
// usable index.
QList<HomeCallEntry> homeCallEntries(int items, bool showAds) {
  QList<HomeCallEntry> out;
  for (int i = 1; i <= items; ++i) {
    out << HomeCallEntry{HomeCallEntry::Kind::row, i - 1};
    if (showAds && i % 9 == 0 && i < items) out << HomeCallEntry{HomeCallEntry::Kind::ad, -1};
  }
  if (items > 0) out << HomeCallEntry{HomeCallEntry::Kind::seeAll, -1};
  return out;
}

// Picks the amount to ask for: the overdue part if there is one, else the next due, else the whole
// balance. With a balance of 5000, nothing overdue and 2000 next due, the text asks for 2000 in
// the pending wording; with 1200 overdue it asks for 1200 in the overdue wording. A balance of
// zero or less gives no text.
std::optional<QString> homeReminderText(qint64 overdue, qint64 nextDue, qint64 balance, const QString& currency,
                                        const Strings& s) {
  if (balance <= 0) return std::nullopt;
  const qint64 amount = overdue >= 1 ? overdue : (nextDue >= 1 ? nextDue : balance);
  const QString cur = currency.isEmpty() ? QStringLiteral("PKR") : currency;
  return fill(overdue >= 1 ? s[Txt::reminderOverdue] : s[Txt::reminderPending],
              {{QStringLiteral("{amt}"), formatPaisa(amount, cur)}});
}

void setHomeCustomerLoginFlow(HomeCustomerLoginFlow flow) { loginFlow() = std::move(flow); }
void setHomeKhataQuickView(HomeKhataQuickView view) { quickView() = std::move(view); }

// ---- header ----

HomeCallsHeader::HomeCallsHeader(const QString& filter, bool interactive, QWidget* parent) : QWidget(parent), filter_(filter) {
  setObjectName(QStringLiteral("HomeCallsHeader"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 14, 0, 4);
  col->setSpacing(8);
  auto* line = new QHBoxLayout;
  line->setSpacing(6);
  title_ = new QLabel(this);
  title_->setFont(controls::fontPx(14, QFont::ExtraBold));
  line->addWidget(title_);
  pill_ = new QLabel(this);
  pill_->setObjectName(QStringLiteral("homeCallsCount"));
  pill_->setFont(controls::fontPx(11, QFont::ExtraBold));
  pill_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Hidden until setCount() brings a number above zero, so no empty pill shows while the count is
  // still being read.
  pill_->hide();
  line->addWidget(pill_);
  line->addStretch(1);
  col->addLayout(line);
  auto* chips = new QHBoxLayout;
  chips->setSpacing(6);
  today_ = new QPushButton(this);
  today_->setObjectName(QStringLiteral("homeCallsFilter_today"));
  late_ = new QPushButton(this);
  late_->setObjectName(QStringLiteral("homeCallsFilter_overdue"));
  for (QPushButton* b : {today_, late_}) {
    b->setEnabled(interactive);
    b->setCursor(Qt::PointingHandCursor);
    chips->addWidget(b);
  }
  chips->addStretch(1);
  col->addLayout(chips);
  connect(today_, &QPushButton::clicked, this, [this] { emit filterChosen(kToday); });
  connect(late_, &QPushButton::clicked, this, [this] { emit filterChosen(kOverdue); });
  // Must stay last, since it uses the labels and buttons created above.
  applyTexts();
}

void HomeCallsHeader::applyTexts() {
  const Strings& s = currentStrings();
  title_->setText(s[Txt::callingList]);
  today_->setText(s[Txt::recToday]);
  late_->setText(s[Txt::homeLate]);
  styleChip(today_, filter_ == kToday);
  styleChip(late_, filter_ == kOverdue);
  QPalette pal = pill_->palette();
  pal.setColor(QPalette::Window, sky().fill);
  pal.setColor(QPalette::WindowText, sky().accent);
  pill_->setPalette(pal);
  // The count on the chip colour, rounded 10, 7 across and 1 down.
  pill_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; padding: 1px 7px; }")
                           .arg(sky().fill.name(), sky().accent.name()));
}

void HomeCallsHeader::changeEvent(QEvent* e) {
  // Texts and colours are written into the child widgets, so they have to be applied again when
  // the language or the palette changes.
  if (e->type() == QEvent::LanguageChange || e->type() == QEvent::PaletteChange) applyTexts();
  QWidget::changeEvent(e);
}

// No count and a count of zero look the same: the pill is emptied and hidden.
void HomeCallsHeader::setCount(std::optional<qint64> count) {
  const bool show = count && *count > 0;
  pill_->setText(show ? QString::number(*count) : QString());
  pill_->setVisible(show);
}

// isVisibleTo() asks whether the pill would show if the header did, so the answer is right even
// while the header itself is not on screen.
QString HomeCallsHeader::countText() const { return pill_->isVisibleTo(this) ? pill_->text() : QString(); }

// ---- row ----

HomeCallRow::HomeCallRow(const AttentionItem& item, const QString& currency, Access access, QWidget* parent)
    : QWidget(parent), item_(item), currency_(currency), access_(access) {
  setObjectName(QStringLiteral("homeCallRow_") + item.partyId);
  setFixedHeight(rowStyle().height);
  setCursor(Qt::PointingHandCursor);
  const CallRowStyle& st = rowStyle();
  struct Btn {
    const char* key;
    const char* icon;
    bool shown;
    void (HomeCallRow::*signal)();
  };
  // Viewing is offered in any case; reminding and calling depend on the access passed in. A button
  // that is not permitted is not created and takes no space.
  const Btn buttons[] = {{"homeCallView_", "outlined/visibility", true, &HomeCallRow::viewRequested},
                         {"homeCallRemind_", "outlined/notifications_active", access.remind, &HomeCallRow::remindRequested},
                         {"homeCallCall_", "round/phone", access.contact, &HomeCallRow::callRequested}};
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(st.buttonGap);
  h->addStretch(1);
  for (const Btn& b : buttons) {
    if (!b.shown) continue;
    auto* btn = new QPushButton(this);
    btn->setObjectName(QString::fromLatin1(b.key) + item.partyId);
    btn->setFixedSize(st.button, st.button);
    // A 32 square rounded 10 with the theme border.
    btn->setProperty("qirvaneButton", QStringLiteral("outlined"));
    btn->setProperty("qirvaneRadius", 10);
    btn->setIcon(QIcon(IconRegistry::pixmap(QString::fromLatin1(b.icon), 17, sky().accent, devicePixelRatioF())));
    btn->setIconSize(QSize(17, 17));
    auto sig = b.signal;
    connect(btn, &QPushButton::clicked, this, [this, sig] { emit(this->*sig)(); });
    h->addWidget(btn);
    // Totals the room the painted text must leave free. A button adds 32 + 6 = 38, so three of
    // them reserve 114. paintEvent() relies on this number, as the text is not part of the layout.
    buttonsWidth_ += st.button + st.buttonGap;
  }
}

void HomeCallRow::stopHold() {
  // hold_ is the running timer's handle and zero means none, so this may be called at any time.
  if (hold_) TimerSource::current().cancel(hold_);
  hold_ = 0;
}

// A press can end as a tap or as a hold. A left press starts the timer; if it runs out first, the
// row asks for the quick view and sets held_, so that the coming release is not taken for a tap
// too.
void HomeCallRow::mousePressEvent(QMouseEvent* e) {
  held_ = false;
  stopHold();
  if (e->button() == Qt::LeftButton) {
    pressAt_ = e->position().toPoint();
    hold_ = TimerSource::current().start(kHoldMs, this, [this] {
      // The timer has fired, so its handle is cleared before anything else; a later stopHold()
      // then has nothing to cancel.
      hold_ = 0;
      held_ = true;
      emit viewRequested();
    });
  }
  QWidget::mousePressEvent(e);
}

void HomeCallRow::mouseMoveEvent(QMouseEvent* e) {
  // Moving as far as a drag needs ends the hold, so a scroll that starts on a row does not open
  // the view. A smaller tremble of the finger is tolerated.
  if (hold_ && (e->position().toPoint() - pressAt_).manhattanLength() >= QApplication::startDragDistance()) stopHold();
  QWidget::mouseMoveEvent(e);
}

void HomeCallRow::mouseReleaseEvent(QMouseEvent* e) {
  stopHold();
  // The release that ends a hold is no tap.
  const bool wasHeld = std::exchange(held_, false);
  // Releasing outside the row calls the tap off.
  if (!wasHeld && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit tapped();
  QWidget::mouseReleaseEvent(e);
}

void HomeCallRow::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  const Strings& s = currentStrings();
  const CallRowStyle& st = rowStyle();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal cy = height() / 2.0;
  // Initial.
  const QRectF avatar(0, cy - st.avatar / 2.0, st.avatar, st.avatar);
  p.setPen(Qt::NoPen);
  p.setBrush(t.fill);
  p.drawEllipse(avatar);
  QFont af = font();
  af.setPixelSize(16);
  af.setWeight(QFont::ExtraBold);
  p.setFont(af);
  p.setPen(t.accent);
  const QString name = item_.partyName.trimmed();
  // A blank name gets a question mark in place of an initial.
  p.drawText(avatar, Qt::AlignCenter, name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper());
  // Amount, right of the middle.
  qreal right = width() - buttonsWidth_ - 5;
  // Without the permission no amount is painted and the name gets its room. With it, but with
  // balances hidden, dots stand in for the figure, and the width is measured from the dots.
  if (access_.viewBalances) {
    const QFont mf = controls::fontPx(15.5, QFont::ExtraBold);
    const QString amount =
        access_.hidden ? QStringLiteral("•  •  •  •") : formatPaisa(item_.owedPaisa, currency_.isEmpty() ? u"PKR" : QStringView(currency_));
    const qreal w = QFontMetricsF(mf).horizontalAdvance(amount);
    p.setFont(mf);
    p.setPen(money().positive);
    p.drawText(QRectF(right - w, 0, w, height()), Qt::AlignVCenter | Qt::AlignRight, amount);
    right -= w + 8;
  }
  // Name and urgency chip.
  const qreal left = avatar.right() + 12;
  // At least 20 is kept for the name even when the row is too narrow, so the width never turns
  // negative and the division below stays meaningful.
  const qreal midW = std::max<qreal>(20, right - left);
  // The name shrinks to three quarters of its size before it is cut with an ellipsis.
  QFont nf = controls::fontPx(15.5, QFont::Bold);
  const qreal wide = QFontMetricsF(nf).horizontalAdvance(item_.partyName);
  // A name 200 wide with 160 to fill gets the factor 0.8. With only 100 to fill the factor stops
  // at 0.75, and the elided text takes care of the rest.
  if (wide > midW) nf.setPointSizeF(nf.pointSizeF() * std::max(0.75, midW / wide));
  p.setFont(nf);
  p.setPen(t.ink);
  p.drawText(QRectF(left, cy - 22, midW, 22), Qt::AlignLeft | Qt::AlignBottom,
             QFontMetricsF(nf).elidedText(item_.partyName, Qt::ElideRight, midW));
  // The day is read at painting time, so a repaint after midnight counts from the new date.
  const HomeCallUrgency u = homeCallUrgency(item_, now().toLocalTime().date(), s);
  const QColor tone = u.tone == HomeCallUrgency::Tone::primary ? t.primary
                      : u.tone == HomeCallUrgency::Tone::warn  ? t.warn
                                                               : money().negative;
  const QFont cf = controls::fontPx(10.5, QFont::ExtraBold);
  // The chip is as wide as its text plus 8 on both sides, but no wider than the name's space.
  const qreal cw = std::min(midW, QFontMetricsF(cf).horizontalAdvance(u.text) + 16);
  const QRectF chip(left, cy + 4, cw, 18);
  QColor bg = tone;
  bg.setAlphaF(0.15);
  p.setPen(Qt::NoPen);
  p.setBrush(bg);
  p.drawRoundedRect(chip, 9, 9);
  p.setFont(cf);
  p.setPen(tone);
  p.drawText(chip, Qt::AlignCenter, QFontMetricsF(cf).elidedText(u.text, Qt::ElideRight, cw - 8));
  p.setPen(QPen(t.line, 1));
  p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
}

// ---- section ----

HomeCallsSection::HomeCallsSection(ProviderContainer& container, const QString& businessId, const QString& currency,
                                   int limit, QWidget* parent)
    : QWidget(parent), container_(&container), businessId_(businessId), currency_(currency), limit_(limit) {
  setObjectName(QStringLiteral("HomeCallsSection"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  const std::optional<QString> stored = container.read(userPrefsProvider).get(kFilterKey);
  // A stored value is used only if it is one of the two known filters; otherwise the default
  // stays.
  if (stored && (*stored == kToday || *stored == kOverdue)) filter_ = *stored;
  header_ = new HomeCallsHeader(filter_, true, this);
  connect(header_, &HomeCallsHeader::filterChosen, this, &HomeCallsSection::setFilter);
  col->addWidget(header_);
  rows_ = new QWidget(this);
  rowsLayout_ = new QVBoxLayout(rows_);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(0);
  col->addWidget(rows_);
  col->addStretch(1);
  // A change of member needs other streams, while hiding the balances only needs the rows drawn
  // again from the items already held.
  container.listen(assignedFilterUserIdProvider, this, [this](std::optional<QString>&) { subscribe(); });
  container.listen(balancesHiddenProvider, this, [this](BalancesHiddenNotifier&) { rebuildRows(); });
  // A new five-minute step (a new day starts on one) renews the streams: a promise
  // whose time has come shows, and after midnight "Today" and "Late" count from the
  // new day.
  onClockStep(container, this, [this](const ClockStep&) { subscribe(); });
  // Comes last because the streams' listeners use the header and the rows' layout.
  subscribe();
}

// A still section leaves out the "see all" row; the data and the streams are not touched.
void HomeCallsSection::setStill(bool still) {
  if (still == still_) return;
  still_ = still;
  rebuildRows();
}

void HomeCallsSection::setFilter(const QString& filter) {
  if (filter != kToday && filter != kOverdue) return;
  const bool changed = filter != filter_;
  filter_ = filter;
  if (container_) {
    UserPrefs& prefs = container_->read(userPrefsProvider);
    // The choice is saved even when it equals the current one; only the new header and streams
    // below are skipped then.
    runUserWrite(this, [&] { prefs.set(kFilterKey, filter); }, QStringLiteral("calls filter"));
  }
  if (!changed) return;
  // This runs from a signal of the old header, so the header may not be deleted on the spot. It is
  // swapped out of the layout now and removed once control returns to the event loop.
  auto* old = header_;
  header_ = new HomeCallsHeader(filter_, true, this);
  connect(header_, &HomeCallsHeader::filterChosen, this, &HomeCallsSection::setFilter);
  // The layout hands back the old header's item; it is ours to free.
  delete layout()->replaceWidget(old, header_);
  old->deleteLater();
  // The new header starts without a count. The filter is part of the query key, so this call does
  // get new streams, and their listener fills the pill.
  subscribe();
}

// Moves the section to the streams that fit the present member, filter and time. It may be called
// freely: if the key has not changed, the current listeners stay in place.
void HomeCallsSection::subscribe() {
  if (!container_) return;
  AppDb& db = container_->read(dbProvider);
  const std::optional<QString> member = container_->read(assignedFilterUserIdProvider);
  // Taken before the accessors run, because they may replace the key.
  const QString before = query_.key();
  auto list = query_.list(db, businessId_, member, filter_);
  auto count = query_.count(db, businessId_, member, filter_);
  if (watchContext_ && query_.key() == before) return;  // the same streams, already followed
  // The listeners are bound to this object, so deleting it ends the old ones together. A late
  // result from the old filter then cannot overwrite the new one.
  delete watchContext_.data();
  watchContext_ = new QObject(this);
  // The rows shown stay until the new list, read off the UI thread, arrives; rows
  // read for another member's customers go at once.
  if (member != shownMember_) items_.reset();
  shownMember_ = member;
  // The header is looked up through the section when a count arrives, so the number reaches the
  // header in use at that time.
  count->listen(watchContext_, [this](const qint64& n) { header_->setCount(n); });
  list->listen(watchContext_, [this](const QList<AttentionItem>& items) {
    items_ = items;
    rebuildRows();
  });
}

void HomeCallsSection::rebuildRows() {
  while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
    // Rows are removed with deleteLater() so that one whose signal is still being handled stays
    // valid until that is done. The layout item is separate and belongs to the caller after
    // takeAt().
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  // No items means no list has arrived, and nothing is shown. An empty list is an answer, and gets
  // the all-caught-up line.
  if (!container_ || !items_) return;
  const Strings& s = *container_->read(stringsProvider);
  if (items_->isEmpty()) {
    rowsLayout_->addWidget(emptyLine(s[Txt::allCaughtUp], rows_));
    return;
  }
  HomeCallRow::Access access;
  access.viewBalances = container_->read(hasPermProvider(QStringLiteral("view_balances")));
  access.contact = container_->read(hasPermProvider(QStringLiteral("view_customer_contact")));
  access.remind = container_->read(hasPermProvider(QStringLiteral("send_reminders")));
  access.hidden = container_->read(balancesHiddenProvider).value();
  QList<HomeCallEntry> entries = homeCallEntries(int(items_->size()), /*showAds=*/false);
  if (still_) entries.removeIf([](const HomeCallEntry& e) { return e.kind == HomeCallEntry::Kind::seeAll; });
  // The limit counts entries as they stand at this point, including a "see all" entry. Zero or
  // less means no limit.
  if (limit_ > 0 && limit_ < entries.size()) entries = entries.mid(0, limit_);
  for (const HomeCallEntry& e : entries) {
    if (e.kind == HomeCallEntry::Kind::seeAll) {
      rowsLayout_->addWidget(seeAllRow(s[Txt::seeAll], rows_, [this] { seeAll(); }));
      continue;
    }
    if (e.kind != HomeCallEntry::Kind::row) continue;
    const AttentionItem& item = (*items_)[e.index];
    auto* row = new HomeCallRow(item, currency_, access, rows_);
    // The handlers keep a copy of the id, not a reference to the item, because items_ is replaced
    // when a new list arrives.
    const QString id = item.partyId;
    connect(row, &HomeCallRow::tapped, this, [this, id] { openParty(id); });
    connect(row, &HomeCallRow::viewRequested, this, [this, id] { viewParty(id); });
    connect(row, &HomeCallRow::remindRequested, this, [this, id] { remindParty(id); });
    connect(row, &HomeCallRow::callRequested, this, [this, id] { callParty(id); });
    rowsLayout_->addWidget(row);
  }
}

int HomeCallsSection::rowCount() const { return int(rows_->findChildren<HomeCallRow*>(Qt::FindDirectChildrenOnly).size()); }
bool HomeCallsSection::seeAllShown() const { return rows_->findChild<QWidget*>(QStringLiteral("homeCallsSeeAll")) != nullptr; }
bool HomeCallsSection::emptyShown() const { return rows_->findChild<QWidget*>(QStringLiteral("homeCallsEmpty")) != nullptr; }

void HomeCallsSection::openParty(const QString& partyId) { AppRouter::instance().pushLocation(QStringLiteral("/customer/") + partyId); }

// Dials the first phone on record. With no phone, or an empty number, the customer's page opens so
// that the tap still leads somewhere.
void HomeCallsSection::callParty(const QString& partyId) {
  if (!container_) return;
  const QList<db::PartyPhone> phones = Phase1Queries(container_->read(dbProvider)).phonesOfParty(partyId);
  const QString number = phones.isEmpty() ? QString() : phones.first().phone();
  if (!number.isEmpty()) {
    spawn(runDial(number), this, QStringLiteral("call a customer"));
    return;
  }
  openParty(partyId);
}

void HomeCallsSection::viewParty(const QString& partyId) {
  if (!container_) return;
  // The quick view needs one khata to show, so the top one for this customer is looked up. Without
  // one, or without a hook, the customer's page opens.
  const std::optional<KhataBoardItem> top = RedesignHomeQueries(container_->read(dbProvider)).topAttentionKhata(businessId_, partyId);
  if (!top || !quickView()) {
    openParty(partyId);
    return;
  }
  quickView()(this, *top);
}

// Sends a reminder after a row of checks, each ending with its own message: the customer must have
// an app login, the cooldown must be over and something must be owed. A customer who is gone or
// marked deleted ends it silently. The write comes only after these, and the sync only after the
// write.
void HomeCallsSection::remindParty(const QString& partyId) {
  if (!container_) return;
  AppDb& db = container_->read(dbProvider);
  const Strings& s = *container_->read(stringsProvider);
  const std::optional<db::Party> party = Phase1Queries(db).getParty(partyId);
  if (!party || party->deletedAt()) return;
  auto noLogin = [this, partyId, &s] {
    SnackOptions o;
    o.actionLabel = s[Txt::createAppLogin];
    // The snack bar's action can be tapped after the section has been destroyed, so it holds a
    // guarded pointer and its own copy of the id.
    QPointer<HomeCallsSection> self(this);
    o.onAction = [self, partyId] {
      if (!self) return;
      if (loginFlow())
        loginFlow()(self, partyId);
      else
        self->openParty(partyId);
    };
    showSnack(this, s[Txt::noAppLoginYet], o);
  };
  if (!party->linkedUserId() || party->linkedUserId()->isEmpty()) {
    noLogin();
    return;
  }
  ReminderRepo& reminders = container_->read(reminderRepoProvider);
  if (const auto left = reminders.reminderCooldownLeft(partyId)) {
    showSnack(this, s[Txt::remindAgainIn] + u' ' + ReminderRepo::formatCooldown(*left));
    return;
  }
  // Only the present value of the watch is read; nothing here follows it further.
  const CustomerHomeSummary summary = CustomerHomeQueries(db).watchCustomerHomeSummary(partyId)->value();
  // Nothing owed (zero, or the balance is in the customer's favour): nothing to remind of.
  const std::optional<QString> text =
      homeReminderText(summary.overduePaisa, summary.nextDuePaisa, summary.balancePaisa, currency_, s);
  if (!text) {
    showSnack(this, s[Txt::ptyNothingToRemind]);
    return;
  }
  const std::optional<int> reached =
      userWriteValue(this, [&] { return reminders.blast(*text, businessId_, {*party}, s[Txt::navReminders]); },
                     QStringLiteral("home reminder"));
  // No value means the write did not go through, so neither a sync nor a success message follows.
  if (!reached) return;
  requestSync(*container_, this);
  // A write that reached nobody is treated like a missing login and offers to create one.
  if (*reached == 0)
    noLogin();
  else
    showSnack(this, s[Txt::reminderSent]);
}

void HomeCallsSection::seeAll() {
  if (!container_) return;
  // The filter to open with is set before the tab changes, so that it is already in place for
  // anything reacting to the change. "today" is passed on under the name "calls".
  container_->read(pendingKhataDueProvider).set(filter_ == kToday ? QStringLiteral("calls") : QStringLiteral("overdue"));
  container_->read(homeTabProvider).set(2);
}

}  // namespace qirvane
