#pragma once
#include <QDate>
#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace qirvane {

// The date picker: a calendar dialog over the opener's window, limited to
// [first, last]. Answers the picked date, or nothing when cancelled or when the
// opener went away first.
QCoro::Task<std::optional<QDate>> pickDate(QWidget* context, QDate initial, QDate first, QDate last);

}  // namespace qirvane
