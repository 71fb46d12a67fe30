#pragma once
// A spinner's arc that turns once a second: painted where it is, it asks its widget to
// paint again shortly, for as long as the widget keeps painting it.
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "core/theme/qirvane_theme.h"

namespace qirvane {

inline void paintTurningArc(QPainter& p, QWidget* widget, const QRectF& box, qreal stroke, const QColor& color) {
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  const int start = int(-(clock.elapsed() % 1000) * 360 / 1000) * 16;
  p.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawArc(box, start, 270 * 16);
  // Only the arc's own square is painted again, not the whole widget under it.
  const QRect dirty = box.adjusted(-stroke, -stroke, stroke, stroke).toAlignedRect();
  QTimer::singleShot(40, widget, [w = QPointer<QWidget>(widget), dirty] {
    if (w) w->update(dirty);
  });
}

// A small turning ring of its own size: a page's loading sign, or a button's while it runs.
// (No meta-object of its own: find it by its object name.)
class TurningRing : public QWidget {
 public:
  explicit TurningRing(QWidget* parent, int size = 20) : QWidget(parent) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setColor(const QColor& color) {
    color_ = color;
    update();
  }
  QColor color() const { return color_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = width() >= 32 ? 3.5 : 2.2;
    const qreal in = stroke / 2 + 0.5;
    paintTurningArc(p, this, QRectF(rect()).adjusted(in, in, -in, -in), stroke,
                    color_.isValid() ? color_ : palette().color(QPalette::WindowText));
  }

 private:
  QColor color_;
};

// The button's ring (its child "busyRing", made on first use and kept in its middle),
// shown while busy; the caller leaves the button's text and icon empty meanwhile.
inline TurningRing* showButtonRing(QAbstractButton* button, bool busy, const QColor& color) {
  auto* ring = button->findChild<TurningRing*>(QStringLiteral("busyRing"), Qt::FindDirectChildrenOnly);
  if (!ring && !busy) return nullptr;
  if (!ring) {
    ring = new TurningRing(button, 18);
    ring->setObjectName(QStringLiteral("busyRing"));
    if (QLayout* own = button->layout()) {
      own->addWidget(ring);
      own->setAlignment(ring, Qt::AlignCenter);
    } else {
      auto* centre = new QHBoxLayout(button);
      centre->setContentsMargins(0, 0, 0, 0);
      centre->addWidget(ring, 0, Qt::AlignCenter);
    }
  }
  ring->setColor(color);
  ring->setVisible(busy);
  return ring;
}

// A flat bar: the filled part in `fill` (asked again for each theme) on a plain track in
// the line colour, so it reads in either theme; an endless bar (range 0..0) keeps running.
inline void setFlatBarInk(QProgressBar* bar, std::function<QColor()> fill) {
  bar->setTextVisible(false);
  auto apply = [bar, fill = std::move(fill)] {
    const int radius = qBound(0, bar->maximumHeight() / 2, 3);
    bar->setStyleSheet(QStringLiteral("QProgressBar { border: none; border-radius: %1px; background: %2; }"
                                      "QProgressBar::chunk { border-radius: %1px; background: %3; }")
                           .arg(radius)
                           .arg(sky().line.name(), fill().name()));
  };
  apply();
  QObject::connect(&ThemeController::instance(), &ThemeController::themeChanged, bar, apply);
}

}  // namespace qirvane
