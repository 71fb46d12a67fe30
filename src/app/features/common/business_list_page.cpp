/*
 * Builds the shared frame of a business's list screen, switches it between message and list, and
 * finds the open database. The frame from buildBusinessListFrame is passed back to
 * showBusinessListState, which depends on how the list was nested there.
 */
#include "features/common/business_list_page.h"

#include <QLabel>
#include <QListView>
#include <QVBoxLayout>

#include "core/prefs/user_prefs.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/layout_aids.h"
#include "features/common/money_screen_kit.h"

namespace qirvane {

BusinessListFrame buildBusinessListFrame(QWidget* screen, QWidget* bar, const BusinessListLook& look) {
  BusinessListFrame f;
  f.message = new QLabel(screen);
  f.message->setObjectName(look.messageName);
  f.message->setAlignment(Qt::AlignCenter);
  f.message->setWordWrap(true);

  auto* column = new QWidget(screen);
  column->setMaximumWidth(look.maxWidth);
  f.list = newPaintedList(column, look.uniformRows, true);
  f.list->setObjectName(look.listName);
  auto* cl = new QVBoxLayout(column);
  cl->setContentsMargins(look.margins);
  cl->addWidget(f.list);

  auto* l = new QVBoxLayout(screen);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar);
  l->addWidget(f.message, 1);
  l->addWidget(centredBody(screen, column), 1);
  return f;
}

void showBusinessListState(const BusinessListFrame& frame, const QirvaneTheme& t, bool allowed, bool empty,
                           bool watching, const QString& noAccess, const QString& emptyText) {
  frame.message->setVisible(!allowed || empty);
  frame.message->setStyleSheet(QStringLiteral("color: %1;").arg(t.sky.muted.name()));
  frame.message->setText(!allowed ? noAccess : emptyText);
  // Climbs from the list to its column and on to the column's parent; another layer in between
  // would make this hide the wrong widget.
  frame.list->parentWidget()->parentWidget()->setVisible(allowed && !empty && watching);
  frame.list->viewport()->update();
}

AppDb* openAppDb(ProviderContainer& container) {
  try {
    // An exception from the read becomes a null pointer, which BusinessRowsWatch takes as a reason
    // not to start a watch.
    return &container.read(dbProvider);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace qirvane
