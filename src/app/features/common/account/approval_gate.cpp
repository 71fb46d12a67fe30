/*
 * Holds two questions that are asked before an action and answered with a bool: may a document be
 * made now, and does the user really want to delete several rows. The document gate reads the
 * active business and user, checks the local database for ownership or membership, then asks the
 * bound approval seam; a refusal is explained in a modal notice, and the coroutine resumes once
 * that notice is gone. The delete question picks between a refusal, a plain confirmation and an
 * e-mailed code from the row count and the access mode. Neither function makes or deletes anything
 * itself: the caller acts on true.
 */
#include "features/common/account/approval_gate.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/errors.h"
#include "features/common/account/control_seams.h"
#include "features/common/money/dialog_run.h"
#include "features/common/kit/control_support.h"
#include "features/common/account/email_code_confirm.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/sync_refresh_button.h"

namespace qirvane {

using controls::fontPx;

namespace {

// The two side lines mirror each other around x = 11 (6.5 and 15.5) and meet at (11, 11), the
// centre of the 22 px square, which gives the narrow waist.
QPixmap hourglass(const QColor& c) {
  QPixmap pm(22, 22);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(c, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(QPointF(5, 3), QPointF(17, 3));
  p.drawLine(QPointF(5, 19), QPointF(17, 19));
  p.drawPolyline(QPolygonF{QPointF(6.5, 3), QPointF(6.5, 6), QPointF(11, 11), QPointF(6.5, 16), QPointF(6.5, 19)});
  p.drawPolyline(QPolygonF{QPointF(15.5, 3), QPointF(15.5, 6), QPointF(11, 11), QPointF(15.5, 16), QPointF(15.5, 19)});
  return pm;
}

// A modal notice with an hourglass, a title, a message and one "OK".
QCoro::Task<> showGateNotice(QWidget* context, QString title, QString message) {
  auto* dialog = new QDialog(context->window());
  dialog->setObjectName(QStringLiteral("docGenNotice"));
  dialog->setModal(true);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(title);
  dialog->setMinimumWidth(340);
  auto* col = new QVBoxLayout(dialog);
  col->setContentsMargins(24, 22, 24, 18);
  auto* head = new QHBoxLayout;
  auto* icon = new QLabel(dialog);
  icon->setPixmap(hourglass(sky().primary));
  head->addWidget(icon);
  head->addSpacing(10);
  auto* t = new QLabel(title, dialog);
  t->setObjectName(QStringLiteral("docGenNoticeTitle"));
  t->setFont(fontPx(18, 700));
  head->addWidget(t, 1);
  col->addLayout(head);
  auto* body = new QLabel(message, dialog);
  body->setObjectName(QStringLiteral("docGenNoticeMessage"));
  body->setWordWrap(true);
  col->addWidget(body);
  auto* ok = new QPushButton(currentStrings()[Txt::ok], dialog);
  ok->setObjectName(QStringLiteral("docGenNoticeOk"));
  ok->setProperty("qirvaneButton", QStringLiteral("filled"));
  col->addWidget(ok, 0, Qt::AlignRight);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  // The wait hangs on the dialog's destruction, not on the OK button. With WA_DeleteOnClose, OK,
  // Esc and the window's close button all end there, and so does the loss of the parent window, so
  // the awaiting coroutine is resumed in each case. The lambda holds its own reference to the
  // slot, which keeps it alive until then.
  auto slot = std::make_shared<NavResultSlot>();
  QObject::connect(dialog, &QObject::destroyed, slot.get(), [slot] { slot->complete(NavResult{true, std::nullopt}); });
  defaultToFilledButton(dialog);
  dialog->show();
  auto waiting = awaitNavResult(slot);
  co_await waiting;
}

// Whether the user may be let through by the gate at all: the owner of the business
// or one of its live members. A member row that has not reached this device yet
// means not allowed.
bool knownToBusiness(AppDb& db, const QString& userId, const QString& businessId) {
  // Ownership is looked up first and settles the matter, so an owner needs no row in
  // business_members. Both queries skip rows with deleted_at set: a removed member or a deleted
  // business counts as absent.
  auto& c = db.connection();
  const bool owner = query::scalar<qint64>(c,
                                    QStringLiteral("SELECT COUNT(*) FROM businesses WHERE id = ? AND owner_id = ? "
                                                   "AND deleted_at IS NULL"),
                                    businessId, userId) > 0;
  if (owner) return true;
  return query::scalar<qint64>(c,
                        QStringLiteral("SELECT COUNT(*) FROM business_members WHERE business_id = ? AND user_id = ? "
                                       "AND deleted_at IS NULL"),
                        businessId, userId) > 0;
}

// Takes the function by value so that the copy lives in the coroutine frame for as long as the
// sync runs, after the caller's own variable is gone. The outcome is dropped.
QCoro::Task<> runSyncQuietly(std::function<QCoro::Task<SyncNowOutcome>()> run) {
  auto running = run();
  co_await running;
}

}  // namespace

QCoro::Task<bool> docGenApprovalOk(QWidget* context, ProviderContainer& container, QString kind, QString summary,
                                   QString targetId) {
  // The widget can be destroyed while a co_await below is pending. The QPointer turns null then,
  // so each notice is skipped but the answer is still returned.
  QPointer<QWidget> ctx(context);
  const std::optional<QString> businessId = container.read(activeBusinessIdProvider).value();
  const std::optional<QString> userId = currentUserId();
  // With no active business or no signed-in user there is nobody to ask for approval, so the
  // answer is true before the database or the seam is touched.
  if (!businessId || !userId || businessId->isEmpty() || userId->isEmpty()) co_return true;
  AppDb& db = container.read(dbProvider);
  const Strings& s = currentStrings();
  // Comes before the seam is asked, so a user unknown to this business never gets as far as filing
  // a request.
  if (!knownToBusiness(db, *userId, *businessId)) {
    if (ctx) {
      auto notice = showGateNotice(ctx, s[Txt::docGenNoMemberTitle], s[Txt::docGenNoMemberBody]);
      co_await notice;
    }
    co_return false;
  }
  const DocGenGateSeam gateSeam = container.read(docGenGateSeamProvider);
  if (!gateSeam.bound()) {
    // Without the approvals there is no way to know the owner agreed: nothing is let through.
    if (ctx) {
      auto notice = showGateNotice(ctx, s[Txt::docGenNoMemberTitle], s[Txt::docGenUnavailableBody]);
      co_await notice;
    }
    co_return false;
  }
  auto asking = gateSeam.gate(db, *userId, *businessId, kind, summary, targetId);
  const DocGenGate outcome = co_await asking;
  switch (outcome) {
    case DocGenGate::allow: co_return true;
    case DocGenGate::requested: {
      // The request should reach the owner soon; the run is not awaited.
      const SyncNowSeam sync = container.read(syncNowSeamProvider);
      // The context is also the owner handed to spawn, so no sync is started once the widget is
      // gone.
      if (sync.bound() && ctx) {
        std::function<QCoro::Task<SyncNowOutcome>()> run = sync.run;
        spawn(runSyncQuietly(run), ctx, QStringLiteral("sync after approval request"));
      }
      if (ctx) {
        auto notice = showGateNotice(ctx, s[Txt::docGenSentTitle], s[Txt::docGenSentBody]);
        co_await notice;
      }
      co_return false;
    }
    case DocGenGate::waiting:
      if (ctx) {
        auto notice = showGateNotice(ctx, s[Txt::docGenWaitingTitle], s[Txt::docGenWaitingBody]);
        co_await notice;
      }
      co_return false;
  }
  // Reached only by a value outside the cases above; it counts as a refusal.
  co_return false;
}

QCoro::Task<bool> confirmBulkDelete(QWidget* context, ProviderContainer& container, int count, QString noun) {
  if (count < 1 || !context) co_return false;
  const Strings& s = currentStrings();
  const QString n = QString::number(count);
  const QString title = s[Txt::deleteAction] + u' ' + n + u' ' + noun;
  const std::optional<QString> mode = container.read(controlAccessSeamProvider).mode();
  // With a limit of 5, an employee who picks 6 rows is stopped here, while one who picks 5 goes on
  // to the plain confirmation. Any other mode with 6 rows goes on to the e-mailed code.
  if (count > kBulkDeleteLimit && mode == QStringLiteral("employee")) {
    QString limit = s[Txt::bulkDeleteLimit];
    limit.replace(QStringLiteral("{n}"), QString::number(kBulkDeleteLimit));
    auto asking = confirmDialog(context, limit, title, s[Txt::ok], QString());
    // The dialog only informs: whatever is pressed, the result is false.
    co_await asking;
    co_return false;
  }
  QString message = s[Txt::moveNWhatToTrash];
  message.replace(QStringLiteral("{n}"), n).replace(QStringLiteral("{what}"), noun);
  if (count <= kBulkDeleteLimit) {
    auto asking = confirmDialog(context, message, title, s[Txt::deleteAction], s[Txt::cancel]);
    const bool yes = co_await asking;
    co_return yes;
  }
  const EmailCodeSeam codes = container.read(emailCodeSeamProvider);
  // Captures the seam by value, since the function is kept and called later with the typed code.
  // The purpose string here and the one passed to confirmWithEmailOtp below are the same and have
  // to change together.
  std::function<QCoro::Task<>(QString)> action = [codes](QString code) {
    return codes.verify(QStringLiteral("bulk_delete"), code);
  };
  auto asking = confirmWithEmailOtp(context, container, action, s[Txt::deleteAction],
                                    message + QStringLiteral("\n\n") + s[Txt::bulkDeleteEmailCode],
                                    QStringLiteral("bulk_delete"), title);
  const bool ok = co_await asking;
  co_return ok;
}

}  // namespace qirvane
