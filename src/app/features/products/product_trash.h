#pragma once
// The trash confirmation for products: it warns when khatas use them.
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

class QWidget;

namespace qirvane {

class AppDb;

// The message with, when n > 0, the warning about the n khatas that use the products.
QString productTrashMessage(const QString& message, qint64 khatasUsing);

// True only when the user confirmed. n is the sum over the products of the khatas that
// hold a live sale line of each; a context gone before the dialog gives false.
QCoro::Task<bool> confirmProductDelete(QWidget* context, AppDb& db, QStringList productIds, QString message, QString title,
                                       QString confirmLabel);

}  // namespace qirvane
