/*
 * Builds a page around the list passed in, and fills its wording and colours in a separate step.
 * Building creates the widgets, gives them Qt parents and returns pointers to the three parts that
 * change later. Rendering needs those pointers, so it comes after building, and it can run again
 * for another language or theme because it only sets properties.
 */
#include "features/common/customize_frame.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/control_support.h"
#include "features/common/money_screen_kit.h"

namespace qirvane {

CustomizeFrame buildCustomizeFrame(QWidget* page, QListWidget* list, const QString& name) {
  CustomizeFrame f;
  f.bar = new WalletAppBar(page);
  auto* column = new QWidget;
  column->setMaximumWidth(720);
  auto* cl = new QVBoxLayout(column);
  cl->setContentsMargins(16, 8, 16, 16);
  f.sub = new QLabel(column);
  f.sub->setObjectName(name + QStringLiteral("Sub"));
  f.sub->setWordWrap(true);
  f.sub->setFont(controls::fontPx(12.5));
  cl->addWidget(f.sub);
  // The column becomes the list's parent, so the list is deleted with it.
  list->setParent(column);
  list->setObjectName(name + QStringLiteral("List"));
  list->setDragDropMode(QAbstractItemView::InternalMove);
  list->setDefaultDropAction(Qt::MoveAction);
  list->setFrameShape(QFrame::NoFrame);
  list->setSpacing(2);
  cl->addWidget(list, 1);
  f.reset = new QPushButton(column);
  f.reset->setObjectName(name + QStringLiteral("Reset"));
  f.reset->setProperty("qirvaneButton", QStringLiteral("outlined"));
  f.reset->setMinimumHeight(44);
  cl->addWidget(f.reset, 0, Qt::AlignLeft);
  auto* l = new QVBoxLayout(page);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(f.bar);
  l->addWidget(centredBody(page, column), 1);
  return f;
}

void renderCustomizeFrame(const CustomizeFrame& frame, const QString& title, const QString& sub, const QString& reset) {
  const SkyTokens& t = sky();
  frame.bar->setTitle(title);
  frame.bar->retheme();
  frame.sub->setText(sub);
  QPalette p = frame.sub->palette();
  p.setColor(QPalette::WindowText, t.muted);
  frame.sub->setPalette(p);
  frame.reset->setText(reset);
  frame.reset->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/history"), 18, t.ink)));
  // The size hint depends on the label and icon, so it is read after both are set.
  frame.reset->setMinimumWidth(frame.reset->sizeHint().width());
}

}  // namespace qirvane
