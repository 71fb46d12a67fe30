/*
 * Shows a calendar dialog over the opener's window and turns whatever ends it into one awaited
 * result. The dialog's signals and the coroutine meet in a shared NavResultSlot: finished puts in
 * the date or nothing, and destroyed puts in a cancelled result. The dialog is deleted when it
 * closes, so the code after the wait reads only the result and touches no widget.
 */
#include "features/common/kit/date_pick.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/nav_stack.h"
#include "core/util/clock.h"

namespace qirvane {

QCoro::Task<std::optional<QDate>> pickDate(QWidget* context, QDate initial, QDate first, QDate last) {
  if (!context) co_return std::nullopt;
  auto slot = std::make_shared<NavResultSlot>();
  auto* dialog = new QDialog(context->window());
  dialog->setObjectName(QStringLiteral("datePickDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(currentStrings()[Txt::date]);
  auto* calendar = new QCalendarWidget(dialog);
  calendar->setObjectName(QStringLiteral("datePickCalendar"));
  calendar->setGridVisible(false);
  calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  calendar->setDateRange(first, last);
  // An invalid initial date falls back to today, and either one is pulled into the range: 3 March
  // with a range of 10 to 20 March selects the 10th. std::clamp needs first to be no later than
  // last.
  calendar->setSelectedDate(std::clamp(initial.isValid() ? initial : Clock::current().now().date(), first, last));
  auto* buttons = new QDialogButtonBox(dialog);
  buttons->addButton(currentStrings()[Txt::cancel], QDialogButtonBox::RejectRole);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setDefault(true);
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(calendar);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
  QObject::connect(dialog, &QDialog::finished, slot.get(), [slot, calendar](int code) {
    slot->complete(code == QDialog::Accepted ? NavResult{false, QVariant(calendar->selectedDate())}
                                             : NavResult{false, std::nullopt});
  });
  QObject::connect(dialog, &QObject::destroyed, slot.get(), [slot] { slot->complete(NavResult{true, std::nullopt}); });
  QPointer<QDialog> guard = dialog;
  // The dialog is a child of the window, so without this connection it would stay open after a
  // context inside that window is destroyed.
  QObject::connect(context, &QObject::destroyed, dialog, [guard] {
    if (guard) guard->deleteLater();
  });
  dialog->open();
  auto waiting = awaitNavResult(slot);
  const NavResult r = co_await waiting;
  if (r.cancelled || !r.value) co_return std::nullopt;
  co_return r.value->toDate();
}

}  // namespace qirvane
