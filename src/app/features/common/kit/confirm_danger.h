#pragma once
// The question before an act that cannot be undone: confirmDialog's frame with a red
// warning sign before the title and a red filled confirm button.
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace qirvane {

QCoro::Task<bool> confirmDangerDialog(QWidget* context, QString message, QString title, QString confirmLabel,
                                      std::optional<QString> no = std::nullopt);

}  // namespace qirvane
