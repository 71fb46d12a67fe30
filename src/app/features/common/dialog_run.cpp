/*
 * Bridges the dialog's signals to a coroutine through one shared slot, which the handlers keep
 * alive while the caller waits.
 */
#include "features/common/dialog_run.h"

#include <QObject>
#include <QVariant>

#include <memory>

#include "core/nav/nav_stack.h"

namespace qirvane {

QCoro::Task<int> runDialog(QDialog* dialog) {
  auto slot = std::make_shared<NavResultSlot>();
  QObject::connect(dialog, &QDialog::finished, slot.get(), [slot](int code) { slot->complete(NavResult{false, QVariant(code)}); });
  // Covers a dialog deleted without finishing, which would otherwise leave the caller waiting.
  QObject::connect(dialog, &QObject::destroyed, slot.get(), [slot] { slot->complete(NavResult{true, std::nullopt}); });
  dialog->setModal(true);
  dialog->show();
  auto waiting = awaitNavResult(slot);
  const NavResult r = co_await waiting;
  co_return r.value ? r.value->toInt() : int(QDialog::Rejected);
}

}  // namespace qirvane
