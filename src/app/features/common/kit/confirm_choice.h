#pragma once
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace qirvane {

// The question of confirmDialog (snack_bar.h) with two answers apart from none: true
// for the confirm button, false for the refusing one, none when the dialog was
// dismissed (Escape, a click beside it) or went away.
QCoro::Task<std::optional<bool>> confirmChoice(QWidget* context, QString message, QString title, QString confirmLabel,
                                               QString no);

// The question of confirmDialog with an icon (a registry name) before its title, in
// the accent colour. True only for the confirm button.
QCoro::Task<bool> confirmIconDialog(QWidget* context, QString icon, QString message, QString title, QString confirmLabel,
                                    QString no);

}  // namespace qirvane
