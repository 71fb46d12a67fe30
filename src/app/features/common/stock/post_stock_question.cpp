/*
 * Asks whether a bill should now be put into stock, in a dialog awaited as a coroutine. Each
 * button ends the dialog with its own result code, which is turned into yes, no or no answer after
 * the wait.
 */
#include "features/common/stock/post_stock_question.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "features/common/kit/control_support.h"
#include "features/common/money/dialog_run.h"

namespace qirvane {

// The three-way question of an edit that never moved stock: yes, no, or dismissed.
QCoro::Task<std::optional<bool>> askPostStock(QWidget* context) {
  const Strings& s = currentStrings();
  auto* d = new QDialog(context->window());
  d->setObjectName(QStringLiteral("siPostStockDialog"));
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->setWindowTitle(keyedText(s, "purAddStockAsk", "Add this to your stock?"));
  auto* l = new QVBoxLayout(d);
  l->setContentsMargins(24, 20, 24, 20);
  auto* title = new QLabel(keyedText(s, "purAddStockAsk", "Add this to your stock?"), d);
  title->setFont(controls::fontPx(18, 700));
  auto* body = new QLabel(keyedText(s, "purAddStockBody", "This bill never moved stock before. Saying yes puts the picked items on the shelf now."), d);
  body->setWordWrap(true);
  auto* row = new QHBoxLayout;
  auto* no = new QPushButton(keyedText(s, "purAddStockNo", "No, only the rate"), d);
  no->setObjectName(QStringLiteral("purAddStockNo"));
  auto* yes = new QPushButton(keyedText(s, "purAddStockYes", "Yes, add to stock"), d);
  yes->setObjectName(QStringLiteral("purAddStockYes"));
  yes->setProperty("qirvaneButton", QStringLiteral("filled"));
  // "No" ends with 2 because QDialog gives 0 for Escape or the close button; sharing that code
  // would make a refusal look like a dismissal.
  QObject::connect(no, &QPushButton::clicked, d, [d] { d->done(2); });
  QObject::connect(yes, &QPushButton::clicked, d, [d] { d->done(1); });
  row->addStretch(1);
  row->addWidget(no);
  row->addWidget(yes);
  l->addWidget(title);
  l->addWidget(body);
  l->addLayout(row);
  d->resize(380, d->sizeHint().height());
  // The dialog deletes itself on closing, so after the wait only the code is used and d is not
  // touched again.
  const int code = co_await runDialog(d);
  if (code == 1) co_return true;
  if (code == 2) co_return false;
  co_return std::nullopt;
}

}  // namespace qirvane
