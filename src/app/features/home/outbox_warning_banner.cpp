/*
 * Shows a warning card when local changes have waited too long for upload or were refused. Three
 * database watches feed the pending count, the oldest queue time and the refused count into
 * fields, and each delivery calls rebuild, which decides visibility and texts from all three. A
 * minute timer covers the time when only the clock can make the card due. A tap either opens the
 * pending uploads page or runs one sync, and a sync that does not clear the outbox ends in a
 * question about signing out.
 */
#include "features/home/outbox_warning_banner.h"

#include "features/common/kit/turning_spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/l10n/count_text.h"
#include "core/db/app_db.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/sync/push_errors.h"
#include "core/sync/refused_changes.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_providers.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/account/sign_out.h"
#include "features/common/kit/snack_bar.h"
#include "l10n/text_fields.h"

namespace qirvane {

namespace {
// Thirty minutes, the age at which the oldest waiting change makes the banner due.
constexpr qint64 kDueMs = 30LL * 60 * 1000;
constexpr qint64 kRefreshMs = 60 * 1000;
}  // namespace

// No text means that the line should be hidden. That covers a missing or empty error and also a
// rejected change, which gets no reason here.
std::optional<QString> syncWhyText(const std::optional<QString>& error, const Strings& s) {
  if (!error || error->isEmpty()) return std::nullopt;
  switch (sync::classifyOutboxError(*error)) {
    case sync::OutboxErrorKind::net: return s[Txt::noInternetSavedHere];
    case sync::OutboxErrorKind::server: return s[Txt::serverCouldNotTake];
    case sync::OutboxErrorKind::login: return s[Txt::loginNeedsRefresh];
    case sync::OutboxErrorKind::rejected: return std::nullopt;
  }
  return std::nullopt;
}

// A negative wait, as after the clock was set back, reads as "0 min". Hours are rounded down and
// never turn into days: 59 minutes is "59 min", 119 minutes is "1 hour" and 50 hours stays "50
// hours".
QString outboxAgeText(qint64 waitedMs) {
  const qint64 minutes = std::max<qint64>(0, waitedMs / 60000);
  if (minutes < 60) return QString::number(minutes) + QStringLiteral(" min");
  const qint64 hours = minutes / 60;
  return QString::number(hours) + (hours == 1 ? QStringLiteral(" hour") : QStringLiteral(" hours"));
}

// A wait of exactly 30 minutes already counts. A true result also guarantees that `oldest` has a
// value, which rebuild relies on when it writes the waiting time.
bool outboxBannerDue(qint64 pending, const std::optional<QDateTime>& oldest, const QDateTime& now) {
  return pending >= 1 && oldest && oldest->msecsTo(now) >= kDueMs;
}

SyncWhyLine::SyncWhyLine(ProviderContainer& container, bool stuck, QWidget* parent)
    : QWidget(parent), container_(&container) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 2, 0, 0);
  label_ = new QLabel(this);
  label_->setObjectName(QStringLiteral("syncWhyLine"));
  label_->setWordWrap(true);
  QFont f = label_->font();
  f.setPointSizeF(11.5 * 0.75);
  label_->setFont(f);
  QPalette pal = label_->palette();
  pal.setColor(QPalette::WindowText, sky().muted);
  label_->setPalette(pal);
  l->addWidget(label_);
  AppDb& db = container.read(dbProvider);
  // `stuck` picks which outbox error the line follows for its whole life. The watch is kept in a
  // member so that it lives as long as the line.
  watch_ = stuck ? db.watchStuckOutboxError() : db.watchHeadOutboxError();
  watch_->listen(this, [this](const std::optional<QString>& error) {
    if (!container_) return;
    const std::optional<QString> why = syncWhyText(error, *container_->read(stringsProvider));
    label_->setText(why.value_or(QString()));
    setVisible(why.has_value());
  });
}

// Visibility is asked relative to the parent, so the text is still reported when only the banner
// around the line is hidden.
QString SyncWhyLine::text() const { return isVisibleTo(parentWidget()) ? label_->text() : QString(); }

OutboxWarningBanner::OutboxWarningBanner(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(&container) {
  setObjectName(QStringLiteral("OutboxWarningBanner"));
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  // The right margin of 42 keeps the texts clear of the sync icon, which is painted and not part
  // of the layout: 14 to the edge, 20 for the icon and 8 of space.
  row->setContentsMargins(14, 12, 42, 12);
  row->setSpacing(12);
  auto* icon = new QLabel(this);
  icon->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/cloud_off"), 22, sky().warn, devicePixelRatioF()));
  row->addWidget(icon, 0, Qt::AlignTop);
  auto* col = new QVBoxLayout;
  col->setSpacing(2);
  title_ = new QLabel(this);
  QFont tf = title_->font();
  tf.setWeight(QFont::ExtraBold);
  title_->setFont(tf);
  title_->setWordWrap(true);
  age_ = new QLabel(this);
  age_->setWordWrap(true);
  why_ = new SyncWhyLine(container, false, this);
  col->addWidget(title_);
  col->addWidget(age_);
  col->addWidget(why_);
  row->addLayout(col, 1);
  AppDb& db = container.read(dbProvider);
  countWatch_ = db.watchOutboxActionCount();
  oldestWatch_ = db.watchOldestOutboxQueuedAt();
  countWatch_->listen(this, [this](const qint64& n) {
    pending_ = n;
    rebuild();
  });
  oldestWatch_->listen(this, [this](const std::optional<QDateTime>& t) {
    oldest_ = t;
    rebuild();
  });
  refusedWatch_ = watchRefusedChanges(db);
  refusedWatch_->listen(this, [this](const qint64& n) {
    refused_ = n;
    rebuild();
  });
  // Sets the first visibility from the starting values, so the banner does not depend on a watch
  // having delivered already.
  rebuild();
}

OutboxWarningBanner::~OutboxWarningBanner() {
  if (timer_) TimerSource::current().cancel(timer_);
}

QString OutboxWarningBanner::titleText() const { return title_->text(); }
QString OutboxWarningBanner::ageText() const { return age_->text(); }

void OutboxWarningBanner::rebuild() {
  if (!container_) return;
  // One reading of the clock serves both the due check and the age text, so the two cannot
  // disagree.
  const QDateTime current = now();
  const bool due = outboxBannerDue(pending_, oldest_, current);
  // Refused changes keep the banner up until they are looked at: nothing reads as sent.
  shown_ = due || refused_ > 0;
  // While something waits but is not due yet, look again every minute.
  if (pending_ >= 1 && !due) {
    if (!timer_)
      timer_ = TimerSource::current().start(kRefreshMs, this, [this] {
        // The id is cleared first because rebuild starts a timer only when none is set. This is
        // how a one-shot timer repeats each minute until the banner is due or nothing is waiting.
        timer_ = 0;
        rebuild();
      });
  } else if (timer_) {
    TimerSource::current().cancel(timer_);
    timer_ = 0;
  }
  setVisible(shown_);
  if (!shown_) return;
  const Strings& s = *container_->read(stringsProvider);
  // Refused changes take the title, and waiting ones move to the second line, but only when they
  // are due. With 2 refused and 3 waiting for five minutes, only the refused count shows.
  if (refused_ > 0) {
    title_->setText(countText(s, refused_, Txt::nChangesRefusedOne, Txt::nChangesRefused));
    age_->setText(due ? countText(s, pending_, Txt::nChangesNotUploadedOne, Txt::nChangesNotUploaded) : QString());
    age_->setVisible(due);
  } else {
    title_->setText(countText(s, pending_, Txt::nChangesNotUploadedOne, Txt::nChangesNotUploaded));
    // This branch is reached only with nothing refused, so the banner is shown because it is due
    // and `oldest_` is set.
    age_->setText(fill(s[Txt::waitingForTime], {{QStringLiteral("{time}"), outboxAgeText(oldest_->msecsTo(current))}}));
    age_->setVisible(true);
  }
  update();
}

void OutboxWarningBanner::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) uploadNow();
  QWidget::mouseReleaseEvent(e);
}

void OutboxWarningBanner::uploadNow() {
  // Another sync is not tried while refused changes exist; the tap leads to the page that lists
  // uploads instead.
  if (refused_ > 0) {
    AppRouter::instance().pushLocation(QStringLiteral("/more/pending-uploads"));
    return;
  }
  // The flag stays set until upload ends, including the time its question is open, so further taps
  // start neither a second sync nor a second dialog.
  if (busy_) return;
  busy_ = true;
  update();
  spawn(upload(), this, QStringLiteral("outbox banner upload"));
}

// The banner can be deleted during either wait, so members are reached through `self` after each
// co_await.
QCoro::Task<> OutboxWarningBanner::upload() {
  QPointer<OutboxWarningBanner> self(this);
  std::optional<SyncReport> report;
  try {
    // Without an engine no sync runs and `report` stays empty, which counts as a failure below.
    SyncEngine* engine = container_ ? container_->read(syncEngineProvider).engine.get() : nullptr;
    if (engine) {
      QCoro::Task<SyncReport> run = engine->syncNow();
      SyncReport r = co_await std::move(run);
      report = r;
    }
  } catch (...) {
    // The spinner is stopped before the error goes on to the caller, or the banner would stay busy
    // and ignore later taps.
    if (self) {
      self->busy_ = false;
      self->update();
    }
    throw;
  }
  if (!self || !self->container_) co_return;
  const qint64 left = self->container_->read(dbProvider).watchOutboxCount()->value();
  const Strings& s = *self->container_->read(stringsProvider);
  const qint64 refused = refusedChangeCount(self->container_->read(dbProvider));
  // An empty outbox alone is not enough: the sync must also have reported no errors. Refused
  // changes may remain even then, and in that case the message gives their count instead of saying
  // that all is synced.
  if (left == 0 && report && report->errors.isEmpty()) {
    showSnack(self, refused > 0 ? countText(s, refused, Txt::nChangesRefusedOne, Txt::nChangesRefused) : s[Txt::syncedJustNow]);
    self->busy_ = false;
    self->update();
    co_return;
  }
  QCoro::Task<bool> ask = confirmDialog(self, s[Txt::uploadStillFailing], s[Txt::syncFailed], s[Txt::signOutAndFix], s[Txt::cancel]);
  const bool yes = co_await std::move(ask);
  // The user just agreed to leave the waiting changes: the sign-out asks no second time.
  if (yes && self && self->container_) signOutCurrentAccount(self, *self->container_, true);
  // Reached after both answers, so a cancelled question leaves the banner ready for another try.
  if (self) {
    self->busy_ = false;
    self->update();
  }
}

void OutboxWarningBanner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor fill = sky().warn;
  fill.setAlphaF(sky().brightness == Brightness::light ? 0.10 : 0.16);
  QColor border = sky().warn;
  border.setAlphaF(0.55);
  p.setPen(QPen(border, 1));
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
  // The icon sits 14 from the right edge and is centred vertically; in a banner 360 wide it starts
  // at x 326, inside the margin that the constructor keeps free.
  const QRectF icon(width() - 14 - 20, height() / 2.0 - 10, 20, 20);
  if (busy_) {
    paintTurningArc(p, this, icon.adjusted(2, 2, -2, -2), 2, sky().warn);  // turns while the upload runs
  } else {
    p.drawPixmap(icon.topLeft(), IconRegistry::pixmap(QStringLiteral("round/sync"), 20, sky().warn, devicePixelRatioF()));
  }
}

}  // namespace qirvane
