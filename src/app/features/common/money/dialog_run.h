#pragma once
// Shows a dialog modally without a nested event loop and completes with its result
// code (QDialog::Rejected when it is destroyed before it finishes).
#include <QDialog>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

#include "features/common/kit/control_support.h"

namespace qirvane {

QCoro::Task<int> runDialog(QDialog* dialog);

// Before it shows, the dialog gets defaultToFilledButton (features/common/kit/control_support.h).

// Object names of the reason dialog's parts, so each screen's tests find its own.
struct ReasonDialogNames {
  QString dialog;
  QString field;
  QString cancel;
  QString confirm;
};

// What the field starts with, its hint (the optional-reason hint when none) and, for a
// field of several lines, how many lines it is at least and at most high.
struct ReasonDialogText {
  QString start;
  std::optional<QString> hint;
  int minLines = 1;
  int maxLines = 3;
};

// Asks for an optional reason under `title` with a cancel and a `confirmLabel` button.
// Completes with the trimmed text when confirmed (empty when nothing was typed) and
// nullopt when cancelled or closed. `multiLine` gives a field of several lines.
QCoro::Task<std::optional<QString>> askOptionalReason(QWidget* parent, QString title, QString confirmLabel,
                                                      ReasonDialogNames names, bool multiLine, ReasonDialogText text = {});

}  // namespace qirvane
