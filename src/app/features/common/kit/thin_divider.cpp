#include "features/common/kit/thin_divider.h"

#include <QFrame>
#include <QPainter>
#include <QString>

#include "core/theme/qirvane_theme.h"

namespace qirvane {

namespace {

// Filled with the theme's line colour at each paint, so an open page's dividers take a
// theme change with the rest of it.
class ThinDivider : public QFrame {
 public:
  using QFrame::QFrame;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), sky().line);
  }
};

}  // namespace

QFrame* thinDivider(QWidget* parent, const QString& objectName) {
  auto* line = new ThinDivider(parent);
  line->setObjectName(objectName);
  line->setFrameShape(QFrame::HLine);
  line->setFixedHeight(1);
  return line;
}

}  // namespace qirvane
