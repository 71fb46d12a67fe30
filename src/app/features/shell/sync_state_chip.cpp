/*
 * Keeps one line of text current from five live sources: the outbox count, the refused count,
 * connectivity, the sync phase and the language. Each numeric or network listener stores its value
 * in a field and calls refresh(), which rebuilds text, colour and visibility from those fields
 * alone. A click opens the refused changes or calls syncNowFromShell(), which the sidebar's
 * profile menu uses too and which spawns a coroutine bound to the widget that asked.
 */
#include "features/shell/sync_state_chip.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "core/l10n/count_text.h"
#include "core/db/app_db.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/sync/refused_changes.h"
#include "core/sync/sync_providers.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/sync_refresh_button.h"
#include "core/util/async.h"
#include "core/l10n/strings.h"

namespace qirvane {

namespace {
// One run asked for by hand: the busy pointer while it runs, then how it went.
QCoro::Task<> shellSyncRun(QPointer<QWidget> context, SyncNowSeam seam) {
  QGuiApplication::setOverrideCursor(Qt::BusyCursor);
  // Override cursors stack, so the one set above needs exactly one restore. Doing it in a
  // destructor covers the early return below as well.
  struct RestoreCursor {
    ~RestoreCursor() { QGuiApplication::restoreOverrideCursor(); }
  } restore;
  context->setProperty("qirvaneSyncBusy", true);
  auto running = seam.runNow();
  const SyncNowOutcome outcome = co_await running;
  // The widget can be deleted while the run is awaited. The QPointer is then null, and there is
  // nowhere left to show the outcome.
  if (!context) co_return;
  context->setProperty("qirvaneSyncBusy", false);
  showSyncOutcome(context, outcome);
}
}  // namespace

// The busy property sits on `context`, so a repeated click through the same widget does nothing
// until its run has ended.
void syncNowFromShell(ProviderContainer& container, QWidget* context) {
  if (!context || context->property("qirvaneSyncBusy").toBool()) return;
  spawn(shellSyncRun(context, container.read(syncNowSeamProvider)), context, QStringLiteral("sync now"));
}

SyncStateChip::SyncStateChip(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(&container), label_(new QLabel(this)) {
  setObjectName(QStringLiteral("syncStateChip"));
  setCursor(Qt::PointingHandCursor);
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(12, 6, 12, 6);
  label_->setObjectName(QStringLiteral("syncStateText"));
  label_->setWordWrap(true);
  QFont f = label_->font();
  f.setPixelSize(12);
  f.setBold(true);
  label_->setFont(f);
  l->addWidget(label_, 1);
  countWatch_ = container.read(dbProvider).watchOutboxActionCount();
  countWatch_->listen(this, [this](const qint64& n) {
    waiting_ = n;
    refresh();
  });
  refusedWatch_ = watchRefusedChanges(container.read(dbProvider));
  refusedWatch_->listen(this, [this](const qint64& n) {
    refused_ = n;
    refresh();
  });
  container.listen(connectivityProvider, this, [this](AsyncCell<bool>& cell) {
    // Only a known false counts as offline; while the cell has no value yet, nothing is claimed.
    offline_ = cell.value().hasValue() && !cell.value().valueOr(true);
    refresh();
  });
  container.listen(syncStatusProvider, this, [this](SyncStatusNotifier& n) {
    networkDown_ = n.value().phase == SyncStatus::Phase::waitingForNetwork;
    refresh();
  });
  container.listen(stringsProvider, this, [this](AppStrings&) { refresh(); });
  refresh();
}

QString SyncStateChip::text() const { return isVisibleTo(parentWidget()) ? label_->text() : QString(); }

// With the network away, 3 changes waiting and none refused, two parts are joined by a dot in the
// bad colour. With only the 3 waiting, one part shows in the warn colour.
void SyncStateChip::refresh() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const bool away = offline_ || networkDown_;
  QStringList parts;
  if (away) parts << s.extraTexts().value(QStringLiteral("shellOffline"), QStringLiteral("Offline"));
  if (waiting_ > 0) parts << countText(s, waiting_, Txt::nChangesNotUploadedOne, Txt::nChangesNotUploaded);
  if (refused_ > 0) parts << countText(s, refused_, Txt::nChangesRefusedOne, Txt::nChangesRefused);
  label_->setText(parts.join(QStringLiteral(" \u00b7 ")));
  setToolTip(s[Txt::syncNow]);
  QPalette pal = label_->palette();
  pal.setColor(QPalette::WindowText, away || refused_ > 0 ? sky().bad : sky().warn);
  label_->setPalette(pal);
  setVisible(!parts.isEmpty());
  update();
}

void SyncStateChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor fill = label_->palette().color(QPalette::WindowText);
  fill.setAlphaF(0.12);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  p.fillPath(path, fill);
}

void SyncStateChip::mouseReleaseEvent(QMouseEvent* e) {
  // A release outside the chip is ignored, so a press can be cancelled by dragging off it.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && container_) {
    if (refused_ > 0) AppRouter::instance().pushLocation(QStringLiteral("/more/pending-uploads"));
    else syncNowFromShell(*container_, this);
  }
  QWidget::mouseReleaseEvent(e);
}

}  // namespace qirvane
