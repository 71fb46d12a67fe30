#include "features/common/kit/thin_divider.h"

#include <QFrame>
#include <QPalette>
#include <QString>

#include "core/theme/qirvane_theme.h"

namespace qirvane {

QFrame* thinDivider(QWidget* parent, const QString& objectName) {
  auto* line = new QFrame(parent);
  line->setObjectName(objectName);
  line->setFrameShape(QFrame::HLine);
  line->setFixedHeight(1);
  QPalette pal = line->palette();
  pal.setColor(QPalette::WindowText, sky().line);
  line->setPalette(pal);
  return line;
}

}  // namespace qirvane
