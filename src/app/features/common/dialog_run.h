#pragma once
// Shows a dialog modally without a nested event loop and completes with its result
// code (QDialog::Rejected when it is destroyed before it finishes).
#include <QDialog>
#include <qcoro/qcorotask.h>

namespace qirvane {

QCoro::Task<int> runDialog(QDialog* dialog);

}  // namespace qirvane
