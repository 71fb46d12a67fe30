#include "core/nav/page_in_focus.h"

#include <QAbstractAnimation>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace qirvane {

namespace {
QAbstractAnimation* runningEntryOf(QWidget* field) {
  const QString name = QString::fromLatin1(kPageEntryAnimation);
  for (QWidget* w = field; w; w = w->parentWidget())
    for (QAbstractAnimation* a : w->findChildren<QAbstractAnimation*>(name, Qt::FindDirectChildrenOnly))
      if (a->state() == QAbstractAnimation::Running) return a;
  return nullptr;
}
}  // namespace

void focusWhenPageIn(QWidget* field) {
  if (!field) return;
  QPointer<QWidget> f(field);
  // Once the page has been laid out: the stack or sheet has started its entry by then.
  QTimer::singleShot(0, field, [f] {
    if (!f) return;
    QAbstractAnimation* entry = runningEntryOf(f);
    if (!entry) {
      f->setFocus(Qt::OtherFocusReason);
      return;
    }
    // Only a finished arrival gives the focus: a page taken away mid-way stops or
    // deletes its animation without finishing it.
    QObject::connect(entry, &QAbstractAnimation::finished, f, [f] {
      if (f) f->setFocus(Qt::OtherFocusReason);
    });
  });
}

}  // namespace qirvane
