/*
 * Asks before products go to the trash, first counting the khatas that use them so the question
 * can carry a warning.
 */
#include "features/products/product_trash.h"

#include <QPointer>
#include <QWidget>

#include "core/db/app_db.h"
#include "core/db/queries/phase5_queries.h"
#include "core/l10n/language_notifier.h"
#include "features/common/kit/snack_bar.h"

namespace qirvane {

// A count of 0 or less returns the message unchanged; 3 puts the warning with 3 in it, then a
// blank line, ahead of it.
QString productTrashMessage(const QString& message, qint64 khatasUsing) {
  if (khatasUsing <= 0) return message;
  const QString warn = keyedText(currentStrings(), "itemUsedInKhatas",
                                 "This item is used in {n} khata(s). Those khatas will not change — the item only leaves your stock list.");
  return QString(warn).replace(QStringLiteral("{n}"), QString::number(khatasUsing)) + QStringLiteral("\n\n") + message;
}

// The arguments taken by value last through the wait, and db is read only before it.
QCoro::Task<bool> confirmProductDelete(QWidget* context, AppDb& db, QStringList productIds, QString message, QString title,
                                       QString confirmLabel) {
  QPointer<QWidget> self(context);
  qint64 n = 0;
  if (!productIds.isEmpty()) {
    Phase5Queries q(db);
    for (const QString& id : productIds) n += q.countKhatasUsingProduct(id);
  }
  if (!self) co_return false;
  co_return co_await confirmDialog(context, productTrashMessage(message, n), title, confirmLabel,
                                   keyedText(currentStrings(), "cancel", "Cancel"));
}

}  // namespace qirvane
