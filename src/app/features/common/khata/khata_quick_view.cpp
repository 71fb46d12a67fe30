/*
 * Shows one khata's board row as a sheet of money figures, watched lines and action buttons, and
 * runs the flows those buttons start. showKhataQuickView records the sheet as open, builds its
 * body with buildQuickView and wrapQuickView, waits for it to close and then clears the record. A
 * QuickViewCtx is copied into the flows, so they work on the board row as it was at opening. Flows
 * that write check the row again inside a transaction and pop the sheet only after the write went
 * through. Flows that navigate pop the sheet first, wait for the route to close and reopen the
 * view with a freshly read row.
 */
#include "features/common/khata/khata_quick_view.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QFontMetrics>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QScrollArea>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/l10n/count_text.h"
#include "core/account/app_mode.h"
#include "core/account/resume_session.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/customer_home_queries.h"
#include "core/db/queries/installment_queries.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/date_format.h"
#include "core/format/khata_phone.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/installment_repo.h"
#include "core/repos/khata_repo.h"
#include "core/repos/member_rights.h"
#include "core/repos/repo_base.h"
#include "core/repos/ledger_providers.h"
#include "core/text/auto_text.h"
#include "core/responsive/app_sheet.h"
#include "core/sync/sync_providers.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/time_util.h"
#include "core/sync/request_sync.h"
#include "db/tables/khatas.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/outside_links.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/khata/khata_reminders.h"
#include "features/common/khata/khata_sheets.h"

namespace qirvane {

using namespace controls;

// The due pill's text and flags, or none when there is no due date or nothing is owed (a balance
// of zero or below). With a due day of 10 March, 13 March gives "3" plus the late suffix, 10 March
// gives the due-today text, and 8 March gives the due-in text with "2d".
std::optional<QuickViewDue> quickViewDue(const KhataBoardItem& item, const QDateTime& now) {
  if (!item.effectiveDue || item.khata.balancePaisa() <= 0) return std::nullopt;
  const Strings& s = currentStrings();
  // Positive once the due day has passed. Calendar days are counted, not hours: something due at
  // 23:00 is already one day late at 00:30 the next morning.
  const qint64 d = item.effectiveDue->date().daysTo(now.date());
  if (d >= 1) return QuickViewDue{QString::number(d) + s[Txt::dLate], true, false};
  if (d == 0) return QuickViewDue{s[Txt::dueToday], false, true};
  return QuickViewDue{s[Txt::dueIn] + u' ' + QString::number(-d) + u'd', false, false};
}

// Picks the installment whose date a new due date replaces: the unpaid one falling on the day the
// khata shows as due, otherwise the earliest unpaid one. With part 1 paid, part 2 due 5 May and
// part 3 due 5 June, an effective due of 5 June picks part 3, while 20 May or no date picks part
// 2. A partly paid installment counts as unpaid; with all of them paid the result is none.
std::optional<QString> installmentToMove(const QList<db::Installment>& parts,
                                         const std::optional<QDateTime>& effectiveDue) {
  QList<db::Installment> unpaid;
  for (const auto& p : parts)
    if (p.paidPaisa() < p.amountPaisa()) unpaid << p;
  // Earliest due date first, and the lower seq first on a shared day. Both the day match and the
  // fallback below take the first hit, so this order decides which of two parts due on one day is
  // moved.
  std::stable_sort(unpaid.begin(), unpaid.end(), [](const db::Installment& a, const db::Installment& b) {
    if (a.dueDate() != b.dueDate()) return a.dueDate() < b.dueDate();
    return a.seq() < b.seq();
  });
  // Has to come before the last line, since first() may not be called on an empty list.
  if (unpaid.isEmpty()) return std::nullopt;
  if (effectiveDue)
    for (const auto& p : unpaid)
      if (p.dueDate().date() == effectiveDue->date()) return p.id();
  return unpaid.first().id();
}

// Moves the due date in one transaction, so the checks and the write see the same rows. True means
// a row was written; false means there was nothing to move or the repo reported another result. A
// missing right or a vanished row leaves as an exception, which changeDueFlow shows to the user.
bool writeNewDueDate(AppDb& db, KhataRepo& khatas, InstallmentRepo& plans, const LedgerPermissions& perms, const KhataBoardItem& item, const QDateTime& day,
                     const QString& actorUserId) {
  const QString khataId = item.khata.id();
  return db.transaction([&]() -> bool {
    // Trashed or removed while the picker was open: refused in the words for a row gone.
    OutboxTx(db).requireLive<db::KhatasTable>(khataId);
    // A right taken away while the picker was open is said as such.
    const auto written = [](LedgerResult r, const char* table) {
      // Only a missing right becomes an exception; any other result that is not Written turns into
      // false, and the caller then leaves the sheet as it is.
      if (r == LedgerResult::NoPermission) throw NoAccess(QLatin1String(table));
      return r == LedgerResult::Written;
    };
    // On an installment khata the new day goes to one part of the plan, and the khata row itself
    // is not edited.
    if (item.isInstallment) {
      // A plan cancelled, or paid off, meanwhile has nothing to move: nothing is written
      // and the view stays as it is.
      Phase3Queries q(db);
      const auto plan = q.planForKhata(khataId);
      if (!plan) return false;
      // The parts are read now, but matched against the due date the user saw on the sheet. If
      // that part has been paid in the meantime, the earliest one still unpaid is moved instead.
      const auto target = installmentToMove(q.installmentsOfPlan(plan->id()), item.effectiveDue);
      if (!target) return false;
      return written(plans.editInstallment(perms, actorUserId, day, *target), "installments");
    }
    // The row as it stands now: the board item may be minutes old.
    const auto row = query::queryOne<db::KhatasTable>(
        db.connection(), QStringLiteral("SELECT * FROM khatas WHERE id = ? AND deleted_at IS NULL"), khataId);
    // The optional is dereferenced below, so an empty read has to leave here.
    if (!row) throw RowGone(QStringLiteral("khatas"), khataId);
    // updateDetails receives the details as a set, so the fields that do not change are passed
    // along with the new due date. They come from the fresh row, not from item; otherwise a name
    // or description edited since the sheet opened would be written back in its older form.
    KhataDetails d;
    d.actorUserId = actorUserId;
    d.description = row->description();
    d.dueDate = day;
    d.khataNo = row->khataNo();
    d.name = row->name();
    d.openedAt = row->openedAt();
    return written(khatas.updateDetails(perms, khataId, d), "khatas");
  });
}

// Button label and length in seconds for each snooze. A month is a fixed 30 days (2,592,000
// seconds), whatever the calendar says. The seconds also end up in the button's object name, such
// as "snooze:3600", so changing a length renames its button.
QList<std::pair<QString, qint64>> snoozeChoices() {
  return {{QStringLiteral("1 hour"), 3600},
          {QStringLiteral("1 day"), 24 * 3600},
          {QStringLiteral("1 week"), 7 * 24 * 3600},
          {QStringLiteral("1 month"), 30 * 24 * 3600}};
}

// Asks for a day between first and last, both included, and gives it back as local midnight; the
// time of day in initial is dropped. None means the user left without choosing. first must not be
// after last, as std::clamp requires.
QCoro::Task<std::optional<QDateTime>> pickDay(QWidget* context, QDateTime initial, QDate first, QDate last) {
  SheetBuilder build = [initial, first, last]() -> QWidget* {
    const Strings& s = currentStrings();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("dayPicker"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(16, 16, 16, 16);
    auto* cal = new QCalendarWidget(content);
    cal->setObjectName(QStringLiteral("dayCalendar"));
    cal->setMinimumDate(first);
    cal->setMaximumDate(last);
    // A start date outside the range would not be selectable, so it is moved to the nearer bound:
    // 31 December 2019 with a first day of 1 January 2020 opens on 1 January 2020.
    cal->setSelectedDate(std::clamp(initial.date(), first, last));
    cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    col->addWidget(cal, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = new QPushButton(s[Txt::cancel], content);
    cancel->setProperty("qirvaneButton", QStringLiteral("text"));
    auto* ok = new QPushButton(s[Txt::done], content);
    ok->setObjectName(QStringLiteral("dayPickerOk"));
    ok->setProperty("qirvaneButton", QStringLiteral("filled"));
    row->addWidget(cancel);
    row->addWidget(ok);
    col->addLayout(row);
    // Pops without a value, which the check after the wait reads as no choice.
    QObject::connect(cancel, &QPushButton::clicked, content, [content] {
      if (NavStack* st = NavStack::of(content)) st->pop();
    });
    QObject::connect(ok, &QPushButton::clicked, content, [content, cal] {
      if (NavStack* st = NavStack::of(content)) st->pop(QVariant(cal->selectedDate()));
    });
    // activated comes on a double click or Enter on a day, so that day is taken at once without
    // the Done button. A single click only changes the selection, which Done reads.
    QObject::connect(cal, &QCalendarWidget::activated, content, [content](QDate d) {
      if (NavStack* st = NavStack::of(content)) st->pop(QVariant(d));
    });
    return content;
  };
  SheetOptions options;
  options.intent = SheetIntent::picker;
  auto shown = showAppSheet(context, build, options);
  const NavResult r = co_await shown;
  // Three outcomes count as no choice: a dismissed sheet, a pop without a value, and a value that
  // is not a valid date.
  if (r.cancelled || !r.value || !r.value->toDate().isValid()) co_return std::nullopt;
  co_return localMidnight(r.value->toDate());
}

namespace {

// The money card of the sheet: label, amount and the due pill.
class MoneyCard : public QWidget {
 public:
  MoneyCard(QString label, QString amount, QColor color, std::optional<QuickViewDue> due, QString dueDate, QWidget* parent)
      : QWidget(parent), label_(std::move(label)), amount_(std::move(amount)), color_(std::move(color)), due_(std::move(due)),
        dueDate_(std::move(dueDate)) {
    // The pill starts 78 pixels below the card's top and is 26 high, so it ends at 104 and needs
    // the taller card. Without it the amount ends at 68 and 86 is enough. sizeHint repeats these
    // two heights and has to change with them.
    setMinimumHeight(due_ ? 118 : 86);
  }
  QSize sizeHint() const override { return {340, due_ ? 118 : 86}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const SkyTokens& t = sky();
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(r, 16, 16);
    p.fillPath(path, withAlpha(color_, 0.10));
    drawText(&p, QRectF(r.left() + 16, r.top() + 12, r.width() - 32, 18), label_, fontPx(13, 700), t.muted);
    drawText(&p, QRectF(r.left() + 16, r.top() + 32, r.width() - 32, 36), amount_, fontPx(28, 800), color_);
    if (due_) {
      // Late uses the negative colour for both fill and text. Otherwise the fill is a light
      // accent, and the text is accent when due today and muted when the day is still ahead.
      const QColor c = due_->late ? money().negative : t.accent;
      const QString text = QStringLiteral("Due date") + QStringLiteral("  ") + dueDate_ + QStringLiteral("  ·  ") + due_->text;
      const QFont f = fontPx(12.5, 700);
      // As wide as the text plus 24 for padding, but never wider than the card's inner width. On a
      // 340 wide card the inset leaves 338 and the inner width is 306, so a 300 wide text would
      // ask for 324 and gets 306.
      const QRectF pill(r.left() + 16, r.top() + 78, std::min<qreal>(r.width() - 32, textWidth(text, f) + 24), 26);
      QPainterPath pp;
      pp.addRoundedRect(pill, 13, 13);
      p.fillPath(pp, withAlpha(c, 0.14));
      drawText(&p, pill, text, f, due_->late ? c : due_->today ? t.accent : t.muted, 1, Qt::AlignHCenter);
    }
  }

 private:
  QString label_, amount_;
  QColor color_;
  std::optional<QuickViewDue> due_;
  QString dueDate_;
};

// Makes one button of the action rows. Whether it is enabled is settled here, from the rights and
// balance the sheet was built with, and does not follow later changes. Callers that want the flat
// text look overwrite the style property afterwards.
QPushButton* actionButton(const QString& text, const QString& name, bool enabled, bool accent, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setProperty("qirvaneButton", accent ? QStringLiteral("filled") : QStringLiteral("outlined"));
  b->setMinimumHeight(42);
  b->setEnabled(enabled);
  if (!enabled) {
    // A disabled action is drawn at 40 % and ignores taps.
    auto* fade = new QGraphicsOpacityEffect(b);
    fade->setOpacity(0.4);
    // The button takes ownership of the effect.
    b->setGraphicsEffect(fade);
  }
  return b;
}

// What a flow carries across its waits. outer is the widget below the sheet, which shows the snack
// bar once the sheet is gone. Both pointers turn null when their object is destroyed, so a flow
// has to test them again after a co_await before using them. fromHome is handed on when the view
// reopens, so the hide button is still there.
struct QuickViewCtx {
  QPointer<QWidget> outer;
  QPointer<ProviderContainer> container;
  KhataBoardItem item;
  bool fromHome = false;
};

// A text line of the sheet; a tappable one is heavier and ends with a chevron.
class QvInfoLine : public QWidget {
 public:
  QvInfoLine(const QString& name, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    text_ = new AutoText(this);
    text_->setObjectName(name + QStringLiteral("Text"));
    row->addWidget(text_, 1);
    chevron_ = new QLabel(this);
    chevron_->setObjectName(name + QStringLiteral("Chevron"));
    chevron_->setFixedSize(20, 20);
    row->addWidget(chevron_, 0, Qt::AlignVCenter);
    paintChevron();
    // Gives the line its plain look. It touches both the text and the chevron, so it can run only
    // after both exist.
    setTap({});
    // The line stays hidden until setText brings a non-empty text, so one whose read has not
    // answered yet takes up no room.
    hide();
  }
  // An empty text hides the whole line. The listeners rely on this to take a line away again when
  // its data no longer calls for it.
  void setText(const QString& text) {
    text_->setText(text);
    setVisible(!text.isEmpty());
  }
  QString text() const { return text_->text(); }
  // Sets what a tap does, and the look that goes with it; an empty function turns the line back
  // into plain text. tap_ is assigned first because the weight, chevron and cursor below are
  // chosen from it. The current content is read and changed, not built anew, so the text already
  // shown is kept.
  void setTap(std::function<void()> tap) {
    tap_ = std::move(tap);
    // At most two lines, the second ending in an ellipsis when the text is longer.
    AutoTextContent look = text_->content();
    look.style.font = fontPx(14, tap_ ? 700 : 500);
    look.maxLines = 2;
    look.overflow = TextOverflow::ellipsis;
    text_->setContent(std::move(look));
    chevron_->setVisible(bool(tap_));
    setCursor(tap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }
  bool tappable() const { return bool(tap_); }

 protected:
  // The chevron is a pixmap with its colour already painted in, so a new palette does not reach it
  // until it is drawn again.
  void changeEvent(QEvent* e) override {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::PaletteChange) paintChevron();
  }
  // Acts on release, and only if the pointer is still over the line, so a press can be called off
  // by dragging away before letting go.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (tap_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) tap_();
  }

 private:
  // The drawn chevron in the theme's muted ink.
  void paintChevron() {
    chevron_->setPixmap(IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 20, sky().muted, devicePixelRatioF()));
  }
  AutoText* text_;
  QLabel* chevron_;
  std::function<void()> tap_;
};

// The watched reads of one open sheet; they end with it.
class QvWatches : public QObject {
 public:
  explicit QvWatches(QObject* parent) : QObject(parent) {}
  // Keeps a reference to each watch after buildQuickView's local one is gone. The shared base type
  // lets watches of different results sit in one list.
  std::vector<std::shared_ptr<WatchBase>> held;
};

// Asks for a new day, writes it, asks for a sync and closes the sheet. A failure or an empty write
// keeps the sheet open. The sheet may go away while the picker stands, so it is tested again
// before each later use; the write itself needs only the container.
QCoro::Task<> changeDueFlow(QPointer<QWidget> sheet, QuickViewCtx ctx) {
  if (!sheet || !ctx.container) co_return;
  // A khata without a due date starts the picker two days from now.
  const QDateTime initial = ctx.item.effectiveDue.value_or(Clock::current().now().addSecs(48 * 3600));
  auto picked = pickDay(sheet, initial, QDate(2020, 1, 1), QDate(2100, 1, 1));
  const std::optional<QDateTime> day = co_await picked;
  if (!day || !ctx.container) co_return;
  bool written = false;
  try {
    AppDb& db = ctx.container->read(dbProvider);
    // The repos and rights are read after the picker has closed, so a right withdrawn while it was
    // open is already missing here. ctx.item is still the row from opening, which is why
    // writeNewDueDate reads the khata again.
    written = writeNewDueDate(db, ctx.container->read(khataRepoProvider), ctx.container->read(installmentRepoProvider),
                              ctx.container->read(ledgerPermissionsProvider), ctx.item, *day,
                              currentActorId());
  } catch (const std::exception& e) {
    // The due date stays as it was; the sheet stays open with the error.
    showFailure(sheet ? sheet.data() : ctx.outer.data(), e, QStringLiteral("new due date"));
    co_return;
  }
  // Nothing was moved, so there is nothing to sync or to report.
  if (!written) co_return;
  // Comes after the transaction has returned, so the change is already in the database when the
  // sync is asked for.
  requestSync(*ctx.container, ctx.container);
  if (sheet)
    if (NavStack* st = NavStack::of(sheet)) st->pop();
  // Shown on the widget below, because the sheet has just been popped.
  if (ctx.outer) showSnack(ctx.outer, currentStrings()[Txt::done]);
}

// Offers the snooze lengths in a second sheet over the quick view, then hides the customer until
// the chosen time. Each button pops its length in seconds as the result. Dismissing the choices
// changes nothing and leaves the quick view open.
QCoro::Task<> snoozeFlow(QPointer<QWidget> sheet, QuickViewCtx ctx) {
  if (!sheet) co_return;
  SheetBuilder build = []() -> QWidget* {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("snoozePicker"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(16, 16, 16, 16);
    auto* title = new QLabel(currentStrings()[Txt::hideFromHome], content);
    title->setFont(fontPx(17, 800));
    col->addWidget(title);
    for (const auto& [label, secs] : snoozeChoices()) {
      auto* b = new QPushButton(label, content);
      b->setObjectName(QStringLiteral("snooze:") + QString::number(secs));
      b->setProperty("qirvaneButton", QStringLiteral("text"));
      b->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/snooze"), 18, sky().primary)));
      // A plain copy for the click handler to hold, of the type that toLongLong reads back from
      // the result.
      const qint64 s = secs;
      QObject::connect(b, &QPushButton::clicked, content, [content, s] {
        if (NavStack* st = NavStack::of(content)) st->pop(QVariant(s));
      });
      col->addWidget(b);
    }
    return content;
  };
  SheetOptions options;
  options.intent = SheetIntent::picker;
  options.showDragHandle = true;
  auto shown = showAppSheet(sheet, build, options);
  const NavResult r = co_await shown;
  if (r.cancelled || !r.value || !ctx.container) co_return;
  // The customer as he stands at the choice: one deleted while the choices stood (here,
  // or by a pull of another device's delete) is hidden from nothing, and said to be gone.
  try {
    AppDb& db = ctx.container->read(dbProvider);
    // The check and the snooze share one transaction, so the customer cannot be deleted between
    // the two.
    db.transaction([&] {
      OutboxTx(db).requireLive<db::PartiesTable>(ctx.item.party.id());
      // The snooze is stored for the business and the party, not for this one khata. The time runs
      // from the choice, not from when the sheet opened: "1 day" chosen at 10:00 ends 24 hours
      // after that moment.
      db.snoozeParty(ctx.item.khata.businessId(), ctx.item.party.id(), Clock::current().now().addSecs(r.value->toLongLong()));
    });
  } catch (const std::exception& e) {
    showFailure(sheet ? sheet.data() : ctx.outer.data(), e, QStringLiteral("hide from home"));
    co_return;
  }
  if (sheet)
    if (NavStack* st = NavStack::of(sheet)) st->pop();
  if (ctx.outer) showSnack(ctx.outer, currentStrings()[Txt::hiddenFromHome]);
}

// Clears the record that would reopen this sheet after a restart. It takes null because callers
// pass a guarded pointer that may have emptied during a wait. A failure is only logged, so it
// cannot break off the closing or the navigation around it.
void forgetOpenQuickView(ProviderContainer* c) {
  if (!c) return;
  try {
    QuickViewResume::closed(c->read(dbProvider));
  } catch (const std::exception& e) {
    logLine("khatas", QString::fromUtf8(e.what()));
  }
}

// Closes the sheet, opens a route and, once it is closed again, reopens the quick view
// with fresh data and permissions.
QCoro::Task<> leaveAndReturn(QPointer<QWidget> sheet, QuickViewCtx ctx, QString location) {
  if (sheet)
    if (NavStack* st = NavStack::of(sheet)) st->pop();
  if (!ctx.outer || !ctx.container) co_return;
  // Done before the push, so a restart while the route is open does not find this sheet recorded
  // as open. showKhataQuickView also clears the record once its own wait on the sheet ends.
  forgetOpenQuickView(ctx.container);
  auto pushed = AppRouter::instance().push(location);
  co_await pushed;
  // The user may have stayed on the route for long, so the screen below and the container are both
  // tested again before the view is reopened on them.
  if (!ctx.outer || !ctx.container) co_return;
  auto again = reopenKhataQuickView(ctx.outer, *ctx.container, ctx.item.khata.id(), ctx.fromHome);
  co_await again;
}

// Opens the next-call sheet through the registered hook, for this khata and its party. Does
// nothing if no hook is set. The quick view closes only when the hook reports a save; otherwise it
// stays open.
QCoro::Task<> nextCallFlow(QPointer<QWidget> sheet, QuickViewCtx ctx) {
  const auto& open = quickViewCallSheets().nextCall;
  if (!sheet || !open) co_return;
  auto shown = open(sheet, {ctx.item.khata.id()}, ctx.item.party.id());
  const bool saved = co_await shown;
  if (saved && sheet)
    if (NavStack* st = NavStack::of(sheet)) st->pop();
}

// Opens the call history over the quick view, which stays open below and is not reloaded
// afterwards.
QCoro::Task<> callHistoryFlow(QPointer<QWidget> sheet, QString partyId) {
  const auto& open = quickViewCallSheets().history;
  if (!sheet || !open) co_return;
  auto shown = open(sheet, partyId);
  co_await shown;
}

// Builds the sheet's body from top to bottom and attaches the watches that keep parts of it
// current. ctx.container must not be null, as it is dereferenced at once. The returned widget has
// no parent, so the caller has to give it one. Listeners and click handlers run after this
// function has returned, so they capture copies and not its locals by reference.
QWidget* buildQuickView(const QuickViewCtx& ctx) {
  const Strings& s = currentStrings();
  ProviderContainer& c = *ctx.container;
  AppDb& db = c.read(dbProvider);
  // The permissions are read once, when the sheet opens.
  auto perm = [&](const char* key) { return c.read(hasPermProvider(QString::fromUtf8(key))); };
  const bool seeBalances = perm("view_balances");
  const bool contact = perm("view_customer_contact");
  const bool remindOk = perm("send_reminders");
  const bool editKhata = perm("edit_khata");
  const bool chat = perm("chat_customers");
  const bool viewCalls = perm("view_calls");
  const bool logCalls = perm("log_calls");
  const KhataBoardItem& item = ctx.item;
  const qint64 b = item.khata.balancePaisa();
  // Stands when there is no active business, when the list of businesses has no value yet, or when
  // the active one has a blank currency.
  QString currency = QStringLiteral("PKR");
  const auto activeBiz = c.read(activeBusinessIdProvider).value();
  if (auto* cell = &c.read(businessesProvider); cell->value().hasValue())
    for (const auto& biz : cell->value().value())
      if (activeBiz && biz.id() == *activeBiz && !biz.currency().isEmpty()) currency = biz.currency();
  // Drops the sign, since the label and colour beside the amount already tell the direction: -500
  // and 500 paisa give the same text. Without the right to see balances it gives a dash, whatever
  // the amount.
  auto amountText = [seeBalances, currency](qint64 paisa) {
    return seeBalances ? formatPaisa(paisa < 0 ? -paisa : paisa, currency) : QStringLiteral("\u2014");
  };

  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("khataQuickView"));
  // A child of the content, so the watches are let go when the sheet's body is destroyed.
  auto* watches = new QvWatches(content);
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(18, 18, 18, 18);
  col->setSpacing(12);

  // Header: avatar, name (two lines at most), "Khata #n" and the installment tag.
  auto* head = new QHBoxLayout;
  head->setSpacing(12);
  head->addWidget(new AvatarCircle(item.party.name(), 24, item.party.photoUrl(), content), 0, Qt::AlignTop);
  auto* headText = new QVBoxLayout;
  headText->setSpacing(2);
  AutoTextContent nameLook;
  nameLook.text = item.party.name();
  nameLook.style.font = fontPx(19, 800);
  nameLook.maxLines = 2;
  nameLook.overflow = TextOverflow::ellipsis;
  auto* name = new AutoText(std::move(nameLook), content);
  name->setObjectName(QStringLiteral("qvName"));
  headText->addWidget(name);
  auto* subRow = new QHBoxLayout;
  subRow->setSpacing(6);
  auto* subLabel = new QLabel(s[Txt::navKhata] + QStringLiteral(" #") + noLabel(item.khata), content);
  subLabel->setObjectName(QStringLiteral("qvKhataNo"));
  subLabel->setFont(fontPx(13, 600));
  subRow->addWidget(subLabel);
  if (item.isInstallment) {
    auto* tagIcon = new QLabel(content);
    tagIcon->setObjectName(QStringLiteral("qvInstallmentsIcon"));
    tagIcon->setPixmap(IconRegistry::pixmap(QStringLiteral("round/date_range"), 15, sky().muted, content->devicePixelRatioF()));
    subRow->addWidget(tagIcon);
    auto* tag = new QLabel(s[Txt::installments], content);
    tag->setObjectName(QStringLiteral("qvInstallments"));
    tag->setFont(fontPx(13, 600));
    subRow->addWidget(tag);
  }
  subRow->addStretch(1);
  headText->addLayout(subRow);
  head->addLayout(headText, 1);
  col->addLayout(head);

  // Money card, from the item as it was when the sheet opened.
  const QString label = !seeBalances ? QStringLiteral("Balance") : b > 0 ? s[Txt::toReceive] : b < 0 ? s[Txt::toPay] : s[Txt::navSettled];
  const QColor color = !seeBalances ? sky().muted : b > 0 ? money().positive : b < 0 ? money().negative : money().zero;
  // None for a settled or negative balance even if the khata has a due date; the card then leaves
  // out the pill and the date text passed with it goes unused.
  const auto due = quickViewDue(item, Clock::current().now());
  auto* card = new MoneyCard(label, amountText(b), color, due, item.effectiveDue ? formatDateShort(*item.effectiveDue) : QString(), content);
  card->setObjectName(QStringLiteral("qvMoney"));
  col->addWidget(card);

  // Sale, paid and late: followed while the sheet is open; a blank gap while loading.
  if (seeBalances && b > 0) {
    auto* figures = new QWidget(content);
    figures->setObjectName(QStringLiteral("qvFigures"));
    figures->setMinimumHeight(40);
    auto* fr = new QHBoxLayout(figures);
    fr->setContentsMargins(4, 0, 4, 0);
    auto figure = [&](const QString& key) {
      auto* l = new QLabel(figures);
      l->setObjectName(key);
      l->setTextFormat(Qt::RichText);
      fr->addWidget(l, 1);
      return l;
    };
    QLabel* sale = figure(QStringLiteral("qvSale"));
    QLabel* paid = figure(QStringLiteral("qvPaid"));
    QLabel* late = figure(QStringLiteral("qvLate"));
    col->addWidget(figures);
    auto w = CustomerHomeQueries(db).watchKhataSummary(item.khata.id());
    watches->held.push_back(w);
    const QString paidWord = s[Txt::paid];
    // The captured labels are children of figures, the object the listener is registered with.
    w->listen(figures, [sale, paid, late, currency, paidWord](const CustomerHomeSummary& sum) {
      auto cell = [](const QString& caption, const QString& value, const QColor& c) {
        // The label reads this as HTML, so caption and value are escaped. Passing all four strings
        // to one arg() call fills them in a single pass, so a value that happens to contain "%1"
        // is not filled again.
        return QStringLiteral("<div style='color:%1;font-size:12px'>%2</div><div style='color:%3;font-size:15px;font-weight:800'>%4</div>")
            .arg(sky().muted.name(), caption.toHtmlEscaped(), c.name(), value.toHtmlEscaped());
      };
      // The sale is worked out as what is still owed plus what has been received: 30,000 paisa
      // open and 70,000 received give 100,000.
      sale->setText(cell(QStringLiteral("Sale"), formatPaisa(sum.balancePaisa + sum.receivedPaisa, currency), sky().ink));
      paid->setText(cell(paidWord, formatPaisa(sum.receivedPaisa, currency), sky().ink));
      late->setText(cell(QStringLiteral("Late"), formatPaisa(sum.overduePaisa, currency),
                         sum.overduePaisa >= 1 ? money().negative : sky().ink));
    });
  }

  // Installment strip: late parts on the left, the next part on the right, then the
  // paid count with a link to the schedule.
  QPointer<QWidget> self(content);
  if (item.isInstallment) {
    auto* strip = new QFrame(content);
    strip->setObjectName(QStringLiteral("qvQistStrip"));
    strip->setFrameShape(QFrame::StyledPanel);
    auto* sc = new QVBoxLayout(strip);
    sc->setContentsMargins(12, 10, 12, 10);
    auto* halves = new QHBoxLayout;
    auto* left = new QLabel(strip);
    left->setObjectName(QStringLiteral("qvQistLate"));
    left->setWordWrap(true);
    auto* divider = new QFrame(strip);
    divider->setFrameShape(QFrame::VLine);
    auto* right = new QLabel(strip);
    right->setObjectName(QStringLiteral("qvQistNext"));
    right->setWordWrap(true);
    halves->addWidget(left, 1);
    halves->addWidget(divider);
    halves->addWidget(right, 1);
    sc->addLayout(halves);
    auto* progress = new QvInfoLine(QStringLiteral("qvQistProgress"), strip);
    sc->addWidget(progress);
    // Hidden until the watch reports a late or a coming installment, so a khata with neither shows
    // no empty frame.
    strip->hide();
    col->addWidget(strip);
    const QString ledger = OpenSection::on(QStringLiteral("/ledger/") + item.khata.id(), QStringLiteral("schedule"));
    // The flow is given ctx.outer and not the sheet, because it pops the sheet in its first step
    // and still has the push, the wait and the reopening to do.
    progress->setTap([self, ctx, ledger] { spawn(leaveAndReturn(self, ctx, ledger), ctx.outer); });
    auto w = CustomerHomeQueries(db).watchKhataQistInfo(item.khata.id());
    watches->held.push_back(w);
    w->listen(strip, [strip, left, right, divider, progress, amountText](const std::optional<KhataQistInfo>& info) {
      const Strings& t = currentStrings();
      const bool lateOn = info && info->overdueCount >= 1;
      const bool nextOn = info && info->nextDueDate.has_value();
      // Set before the test for missing info, so a plan that disappears while the sheet is open
      // also hides the strip: both flags are false then.
      strip->setVisible(lateOn || nextOn);
      if (!info) return;
      if (lateOn) {
        const QString count = info->overdueCount == 1
                                  ? t[Txt::oneQistLate]
                                  : fill(t[Txt::nQistsLate], {{QStringLiteral("{n}"), QString::number(info->overdueCount)}});
        const QString oldest = fill(t[Txt::oldestNd], {{QStringLiteral("{n}"), QString::number(info->maxDaysLate.value_or(0))}});
        left->setText(QStringLiteral("<span style='color:%1;font-weight:700'>%2 \u00B7 %3</span><br><span style='color:%4'>%5</span>")
                          .arg(money().negative.name(), count.toHtmlEscaped(), amountText(info->overduePaisa).toHtmlEscaped(),
                               sky().muted.name(), oldest.toHtmlEscaped()));
      }
      if (nextOn) {
        const QDate today = Clock::current().now().date();
        // Formatted date followed by the days left: on 3 June, a part due on 8 June ends in "5d".
        const QString when = formatDateShort(localMidnight(*info->nextDueDate)) + QStringLiteral(" \u00B7 ") + t[Txt::dueIn] + u' ' +
                             QString::number(today.daysTo(*info->nextDueDate)) + u'd';
        right->setText(QStringLiteral("<span style='font-weight:700'>%1 %2</span><br><span style='color:%3'>%4</span>")
                           .arg(t[Txt::nextQist].toHtmlEscaped(), amountText(info->nextDuePaisa.value_or(0)).toHtmlEscaped(),
                                sky().muted.name(), when.toHtmlEscaped()));
      }
      // Each half shows on its own, and the divider only when there are two halves to part. A half
      // that is hidden keeps its former text, which is written again before it is next shown.
      left->setVisible(lateOn);
      right->setVisible(nextOn);
      divider->setVisible(lateOn && nextOn);
      progress->setText(fill(t[Txt::qistAOfBPaid], {{QStringLiteral("{a}"), QString::number(info->paidCount)},
                                                   {QStringLiteral("{b}"), QString::number(info->totalCount)}}) +
                        QStringLiteral("  \u00B7  ") + t[Txt::seeSchedule]);
    });
  }

  // Info lines: the item, the customer's other khatas, the khatas this customer
  // stands guarantor for, the last call.
  if (item.itemNote && !item.itemNote->trimmed().isEmpty()) {
    auto* note = new QvInfoLine(QStringLiteral("qvItem"), content);
    note->setText(item.itemNote->trimmed());
    col->addWidget(note);
  }
  const QString customer = QStringLiteral("/customer/") + item.party.id();
  {
    auto* others = new QvInfoLine(QStringLiteral("qvOtherKhatas"), content);
    // Leaves for the customer's page and comes back to the quick view when that page closes.
    others->setTap([self, ctx, customer] { spawn(leaveAndReturn(self, ctx, customer), ctx.outer); });
    col->addWidget(others);
    auto w = CustomerHomeQueries(db).watchCustomerHomeSummary(item.party.id());
    watches->held.push_back(w);
    w->listen(others, [others, amountText](const CustomerHomeSummary& sum) {
      // A customer with a single khata gets an empty text, which hides the line.
      others->setText(sum.khataCount > 1 ? fill(currentStrings()[Txt::nKhatasAmt], {{QStringLiteral("{n}"), QString::number(sum.khataCount)},
                                                                                 {QStringLiteral("{amt}"), amountText(sum.balancePaisa)}})
                                         : QString());
    });
  }
  {
    auto* guarantees = new QvInfoLine(QStringLiteral("qvGuarantees"), content);
    const QString tab = OpenSection::on(customer, QStringLiteral("guarantees"));
    guarantees->setTap([self, ctx, tab] { spawn(leaveAndReturn(self, ctx, tab), ctx.outer); });
    col->addWidget(guarantees);
    auto w = Phase1Queries(db).watchKhatasGuaranteedBy(item.party.id());
    watches->held.push_back(w);
    w->listen(guarantees, [guarantees](const QList<GuaranteedKhata>& list) {
      // An empty list hides the line, also when the last guarantee ends while the sheet is open.
      guarantees->setText(list.isEmpty() ? QString() : quickViewGuaranteesLine(currentStrings(), list));
    });
  }
  if (viewCalls) {
    auto* last = new QvInfoLine(QStringLiteral("qvLastCall"), content);
    // Without a registered history sheet the line stays plain text with no chevron, so it does not
    // offer a tap that would do nothing.
    if (quickViewCallSheets().history) {
      const QString party = item.party.id();
      // Given self, unlike the navigating flows, because the quick view stays open under the
      // history sheet.
      last->setTap([self, party] { spawn(callHistoryFlow(self, party), self); });
    }
    col->addWidget(last);
    auto w = CustomerHomeQueries(db).watchLastCallOfParty(item.party.id());
    watches->held.push_back(w);
    // With no call on record the text says so instead of being empty, so this line is shown in
    // that case too.
    w->listen(last, [last](const std::optional<db::CallLog>& call) { last->setText(quickViewLastCallLine(currentStrings(), call)); });
  }

  // Phones: the first phone calls; WhatsApp falls back to it.
  QString callNumber;
  // A failed read leaves callNumber empty. That disables the Call button further down, and the
  // rest of the sheet is still built.
  try {
    const auto phones = Phase1Queries(db).phonesOfParty(item.party.id());
    if (!phones.isEmpty()) callNumber = phones.first().phone();
  } catch (...) {
  }
  // A WhatsApp number that is missing or only spaces falls back to the first phone. The
  // dereference is reached only when the optional holds some other text.
  const QString whatsapp = item.party.whatsapp().value_or(QString()).trimmed().isEmpty() ? callNumber : *item.party.whatsapp();

  auto* row1 = new QHBoxLayout;
  auto* call = actionButton(s[Txt::call], QStringLiteral("qvCall"), contact && !callNumber.isEmpty(), true, content);
  // Given qApp, so opening the dialler does not depend on the sheet staying open. The WhatsApp
  // button does the same.
  QObject::connect(call, &QPushButton::clicked, content, [callNumber] { spawn(dialPhone(callNumber), qApp); });
  auto* wa = actionButton(QStringLiteral("WhatsApp"), QStringLiteral("qvWhatsApp"), contact && !whatsapp.isEmpty(), false, content);
  wa->setIcon(QIcon(WhatsAppIcon::mark(18, content->devicePixelRatioF())));
  wa->setIconSize(QSize(18, 18));
  QObject::connect(wa, &QPushButton::clicked, content, [whatsapp] { spawn(openWhatsApp(whatsapp), qApp); });
  auto* message = actionButton(QStringLiteral("Message"), QStringLiteral("qvMessage"), chat, false, content);
  // The ids are percent-encoded because they become query values: a "&" or "#" inside one would
  // otherwise cut the route short.
  const QString chatRoute = QStringLiteral("/chat?biz=") + QString::fromUtf8(QUrl::toPercentEncoding(item.khata.businessId())) +
                            QStringLiteral("&party=") + QString::fromUtf8(QUrl::toPercentEncoding(item.party.id()));
  QObject::connect(message, &QPushButton::clicked, content,
                   [self, ctx, chatRoute] { spawn(leaveAndReturn(self, ctx, chatRoute), ctx.outer); });
  row1->addWidget(call);
  row1->addWidget(wa);
  row1->addWidget(message);
  col->addLayout(row1);

  auto* row2 = new QHBoxLayout;
  auto* remind = actionButton(s[Txt::toolbarRemind], QStringLiteral("qvRemind"), b > 0 && remindOk, false, content);
  QObject::connect(remind, &QPushButton::clicked, content, [self, ctx] {
    // The sheet closes first; the reminder reports on the screen below.
    if (self)
      if (NavStack* st = NavStack::of(self)) st->pop();
    if (ctx.outer && ctx.container) spawn(remindOne(ctx.outer, *ctx.container, ctx.item), ctx.outer, QStringLiteral("remind"));
  });
  row2->addWidget(remind);
  // Offered only while something is owed, the same condition under which quickViewDue shows a due
  // date at all.
  auto* newDue = actionButton(s[Txt::newDueDate], QStringLiteral("qvNewDue"), b > 0 && editKhata, false, content);
  QObject::connect(newDue, &QPushButton::clicked, content, [self, ctx] { spawn(changeDueFlow(self, ctx), self); });
  row2->addWidget(newDue);
  // Needs a registered next-call sheet as well as the right to log calls. The hook is looked at
  // here for the enabled state, and again by nextCallFlow when the button is pressed.
  auto* nextCall = actionButton(s[Txt::nextCall], QStringLiteral("qvNextCall"),
                                b > 0 && logCalls && bool(quickViewCallSheets().nextCall), false, content);
  QObject::connect(nextCall, &QPushButton::clicked, content, [self, ctx] { spawn(nextCallFlow(self, ctx), self); });
  row2->addWidget(nextCall);
  col->addLayout(row2);

  auto* row3 = new QHBoxLayout;
  auto* view = actionButton(s[Txt::viewKhata], QStringLiteral("qvViewKhata"), true, false, content);
  view->setProperty("qirvaneButton", QStringLiteral("text"));
  const QString ledger = QStringLiteral("/ledger/") + item.khata.id();
  QObject::connect(view, &QPushButton::clicked, content, [self, ctx, ledger] { spawn(leaveAndReturn(self, ctx, ledger), ctx.outer); });
  auto* profile = actionButton(QStringLiteral("Customer profile"), QStringLiteral("qvProfile"), true, false, content);
  profile->setProperty("qirvaneButton", QStringLiteral("text"));
  QObject::connect(profile, &QPushButton::clicked, content,
                   [self, ctx, customer] { spawn(leaveAndReturn(self, ctx, customer), ctx.outer); });
  row3->addWidget(view);
  row3->addWidget(new QLabel(QStringLiteral("  \u00B7  "), content));
  row3->addWidget(profile);
  row3->addStretch(1);
  col->addLayout(row3);

  // Hiding from home is offered only when the view was opened there.
  if (ctx.fromHome) {
    auto* hide = actionButton(s[Txt::hideFromHome], QStringLiteral("qvHideFromHome"), true, false, content);
    hide->setProperty("qirvaneButton", QStringLiteral("text"));
    hide->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/snooze"), 18, sky().primary)));
    QObject::connect(hide, &QPushButton::clicked, content, [self, ctx] { spawn(snoozeFlow(self, ctx), self); });
    col->addWidget(hide, 0, Qt::AlignLeft);
  }
  // Takes up spare height at the bottom, so the rows stay together at the top when the scroll area
  // is taller than they are.
  col->addStretch(1);
  return content;
}

// The body in a scroll area that always scrolls, capped at 92 % of the window less 48
// (never below 280), closed by a pull past its top.
QWidget* wrapQuickView(QWidget* outer, QWidget* body) {
  auto* area = new QScrollArea;
  area->setObjectName(QStringLiteral("khataQuickViewScroll"));
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setWidget(body);
  const QWidget* window = outer ? outer->window() : nullptr;
  // Without a window to measure, a height of 800 is assumed, which caps the sheet at 688.
  const int windowH = window ? window->height() : 800;
  // A window 1000 high gives 920 - 48 = 872. One 300 high would give 276 - 48 = 228 and is raised
  // to 280.
  area->setMaximumHeight(std::max(280, int(windowH * 0.92) - 48));
  // Asks for the body's full height where the cap allows it, so a short sheet needs no scrolling
  // and a long one stops at the cap. It reads the maximum just set, so the two lines have to stay
  // in this order.
  area->setMinimumHeight(std::min(area->maximumHeight(), body->sizeHint().height()));
  new SheetPullToClose(area);
  return area;
}

}  // namespace

// The one shared set of hooks for the call sheets, created on first use and returned by reference
// so that it can be filled in. A hook has to be set before a quick view is built: the Next call
// button and the tap on the last-call line are decided at that point.
QuickViewCallSheets& quickViewCallSheets() {
  static QuickViewCallSheets sheets;
  return sheets;
}

// Names the first owner and counts the others, while the khata count covers the whole list. Three
// khatas owned by Ali, Ali and Sara give "Ali +1" with a count of 3. An empty list gives an empty
// text, which also keeps first() below from being called on no owners.
QString quickViewGuaranteesLine(const Strings& s, const QList<GuaranteedKhata>& list) {
  if (list.isEmpty()) return {};
  // Owners in the list's order (most recently updated khata first).
  QStringList owners;
  for (const GuaranteedKhata& g : list)
    if (!owners.contains(g.ownerName)) owners << g.ownerName;
  const QString who = owners.size() == 1 ? owners.first() : owners.first() + QStringLiteral(" +") + QString::number(owners.size() - 1);
  return fill(countText(s, list.size(), Txt::guaranteesNKhatasOfOne, Txt::guaranteesNKhatasOf), {{QStringLiteral("{name}"), who}});
}

// The date of the last call, with its note in quotes when there is one. A note of only spaces
// counts as none, so no empty quotes are drawn.
QString quickViewLastCallLine(const Strings& s, const std::optional<db::CallLog>& call) {
  if (!call) return s[Txt::noCallsYet];
  QString line = s[Txt::lastCall] + u' ' + formatDateShort(call->calledAt());
  const QString note = call->note().value_or(QString()).trimmed();
  if (!note.isEmpty()) line += QStringLiteral(" \u2014 \"") + note + u'"';
  return line;
}

// Reads the section a route asks to have opened: "/ledger/k1?open=schedule" gives "schedule". A
// route without the value, or with an empty one, gives none.
std::optional<QString> OpenSection::of(const QString& location) {
  const QUrlQuery q(QUrl(location).query());
  const QString v = q.queryItemValue(QStringLiteral("open"));
  if (v.isEmpty()) return std::nullopt;
  return v;
}

// The counterpart of of(): "/customer/p1" with "guarantees" becomes
// "/customer/p1?open=guarantees", and a location that already has a query gets "&open=" instead.
// The section is added as it stands, so it has to be a word that needs no encoding in a URL.
QString OpenSection::on(const QString& location, const QString& section) {
  return location + (location.contains(u'?') ? u'&' : u'?') + QStringLiteral("open=") + section;
}

// The bare body, without the sheet, the scroll area or the record for a restart. The widget comes
// back without a parent, so the caller owns it.
QWidget* makeKhataQuickView(QWidget* outer, ProviderContainer& container, const KhataBoardItem& item, bool fromHome) {
  return buildQuickView(QuickViewCtx{outer, &container, item, fromHome});
}

QCoro::Task<> showKhataQuickView(QWidget* context, ProviderContainer& container, KhataBoardItem item, bool fromHome) {
  // The reference may no longer be valid once the sheet has closed, so what runs after the wait
  // uses this guarded pointer.
  QPointer<ProviderContainer> c(&container);
  QuickViewCtx ctx{context, &container, std::move(item), fromHome};
  // The open sheet is recorded, so a restart that resumes the last place opens it again.
  try {
    // Falls back to the shopkeeper mode when no mode is stored. If recording fails here, the error
    // is logged and the sheet opens all the same.
    const QString mode = container.read(appModeProvider).value().value_or(QStringLiteral("shopkeeper"));
    QuickViewResume::opened(container.read(dbProvider), ctx.item.khata.id(), fromHome, mode,
                            container.read(resumeEnabledProvider).value(), currentUserId());
  } catch (const std::exception& e) {
    logLine("khatas", QString::fromUtf8(e.what()));
  }
  QPointer<QWidget> outer(context);
  // The builder holds its own copy of ctx, from which the button handlers take theirs.
  SheetBuilder build = [ctx, outer]() -> QWidget* { return wrapQuickView(outer, buildQuickView(ctx)); };
  SheetOptions options;
  options.intent = SheetIntent::form;
  options.showDragHandle = true;
  auto shown = showAppSheet(context, build, options);
  co_await shown;
  // Runs after the sheet has closed, whether by a button, a flow or a dismissal. c may be null by
  // then, which forgetOpenQuickView accepts.
  forgetOpenQuickView(c);
}
// Reads the khata again with the current business and assigned-user filter, then shows the quick
// view on that row. With no active business, or when the read finds no such khata, it ends quietly
// and no sheet opens.
QCoro::Task<> reopenKhataQuickView(QWidget* context, ProviderContainer& container, QString khataId, bool fromHome) {
  QPointer<QWidget> outer(context);
  QPointer<ProviderContainer> c(&container);
  const auto biz = container.read(activeBusinessIdProvider).value();
  if (!biz) co_return;
  const auto item = RedesignHomeQueries(container.read(dbProvider))
                        .khataBoardItemById(khataId, container.read(assignedFilterUserIdProvider), *biz);
  if (!item || !outer || !c) co_return;
  auto shown = showKhataQuickView(outer, *c, *item, fromHome);
  co_await shown;
}

}  // namespace qirvane
