/*
 * Turns a dialog's signals into something a coroutine can await, and builds the reason form on top
 * of that. runDialog ties the finished and destroyed signals to one shared slot and waits on it;
 * askOptionalReason builds its widgets, waits through runDialog, reads the field and then disposes
 * of the dialog.
 */
#include "features/common/money/dialog_run.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QVariant>

#include <memory>

#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

QCoro::Task<int> runDialog(QDialog* dialog) {
  defaultToFilledButton(dialog);
  auto slot = std::make_shared<NavResultSlot>();
  // Both lambdas hold the slot by shared pointer, so it lives as long as the dialog's connections
  // do. They are made before show(), so no answer can come before somebody listens.
  QObject::connect(dialog, &QDialog::finished, slot.get(), [slot](int code) { slot->complete(NavResult{false, QVariant(code)}); });
  QObject::connect(dialog, &QObject::destroyed, slot.get(), [slot] { slot->complete(NavResult{true, std::nullopt}); });
  dialog->setModal(true);
  dialog->show();
  auto waiting = awaitNavResult(slot);
  const NavResult r = co_await waiting;
  co_return r.value ? r.value->toInt() : int(QDialog::Rejected);
}

// The texts and names come by value because the coroutine still exists after its caller's
// statement has ended. After the wait only the dialog and its field are touched, not `parent` or
// `s`.
QCoro::Task<std::optional<QString>> askOptionalReason(QWidget* parent, QString title, QString confirmLabel,
                                                      ReasonDialogNames names, bool multiLine, ReasonDialogText text) {
  const Strings& s = currentStrings();
  auto* dialog = new QDialog(parent);
  dialog->setObjectName(names.dialog);
  dialog->setWindowTitle(title);
  dialog->setMinimumWidth(340);
  auto* col = new QVBoxLayout(dialog);
  auto* heading = new QLabel(title, dialog);
  heading->setFont(walletFont(18, 700));
  col->addWidget(heading);
  QTextEdit* area = nullptr;
  QLineEdit* line = nullptr;
  if (multiLine) {
    area = new QTextEdit(dialog);
    area->setObjectName(names.field);
    area->setPlaceholderText(text.hint.value_or(s[Txt::reasonOptional]));
    area->setAcceptRichText(false);
    area->setPlainText(text.start);
    // Height follows the font: with a line spacing of 20, one to three lines give 36 to 76 pixels,
    // 16 of them spare room around the text.
    const int height = area->fontMetrics().lineSpacing();
    area->setMinimumHeight(text.minLines * height + 16);
    area->setMaximumHeight(text.maxLines * height + 16);
    col->addWidget(area);
  } else {
    line = new QLineEdit(dialog);
    line->setObjectName(names.field);
    line->setPlaceholderText(text.hint.value_or(s[Txt::reasonOptional]));
    line->setText(text.start);
    col->addWidget(line);
  }
  auto* buttons = new QHBoxLayout;
  auto* cancel = new QPushButton(s[Txt::cancel], dialog);
  cancel->setObjectName(names.cancel);
  cancel->setProperty("qirvaneButton", QStringLiteral("text"));
  auto* confirm = new QPushButton(confirmLabel, dialog);
  confirm->setObjectName(names.confirm);
  confirm->setProperty("qirvaneButton", QStringLiteral("filled"));
  // Enter in a one-line reason answers with it, as the filled button does; without a
  // default the dialog would take the first button, the cancel, and drop what was typed.
  confirm->setDefault(true);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
  buttons->addStretch(1);
  buttons->addWidget(cancel);
  buttons->addWidget(confirm);
  col->addLayout(buttons);
  if (area)
    area->setFocus();
  else
    line->setFocus();
  // The dialog may be gone with its parent by the time it answers: then nothing was asked.
  const QPointer<QDialog> alive(dialog);
  auto running = runDialog(dialog);
  const int answer = co_await running;
  if (!alive) co_return std::nullopt;
  // Confirming a field of blanks gives an empty string, which is still an answer; nullopt is kept
  // for a cancel or a close.
  std::optional<QString> reason;
  if (answer == QDialog::Accepted) reason = (area ? area->toPlainText() : line->text()).trimmed();
  // Closing a dialog only hides it, so without this it would stay with its parent. The deletion
  // waits for the event loop, after the text has been read.
  dialog->deleteLater();
  co_return reason;
}

}  // namespace qirvane
