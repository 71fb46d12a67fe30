#pragma once
// The texts a widget paints and the font each is painted in, read from a paint device
// that records them instead of drawing: sizes a screen draws itself, which no widget's
// font() tells.
#include <QFont>
#include <QHash>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRectF>
#include <QTransform>
#include <QWidget>

#include <climits>

namespace qirvane::test {

class PaintedTexts : public QPaintDevice {
 public:
  explicit PaintedTexts(QSize size) : size_(size) {}
  ~PaintedTexts() override = default;
  QPaintEngine* paintEngine() const override { return &engine_; }
  // The font the text was last painted in; a default font when it was not painted.
  QFont fontOf(const QString& text) const { return engine_.fonts.value(text); }
  bool painted(const QString& text) const { return engine_.fonts.contains(text); }
  // Where the text was last painted on the device: its advance from the pen's start,
  // from the top of its line to the bottom; empty when it was not painted.
  QRectF boundsOf(const QString& text) const { return engine_.bounds.value(text); }
  QStringList texts() const { return engine_.fonts.keys(); }
  // The size in logical pixels of a font set in pixels or in points.
  static qreal pxOf(const QFont& f) { return f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF() / 0.75; }

  // Records what the widget paints now, over what was recorded before.
  void record(QWidget* w) { w->render(this); }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return size_.width();
      case PdmHeight: return size_.height();
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return 96;
      case PdmDepth: return 32;
      case PdmNumColors: return INT_MAX;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
      case PdmWidthMM: return size_.width() * 254 / 960;
      case PdmHeightMM: return size_.height() * 254 / 960;
      default: return 0;
    }
  }

 private:
  struct Engine : QPaintEngine {
    Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& s) override {
      if (s.state() & QPaintEngine::DirtyTransform) transform = s.transform();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    using QPaintEngine::drawPolygon;
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
      fonts.insert(item.text(), item.font());
      bounds.insert(item.text(), transform.mapRect(QRectF(at.x(), at.y() - item.ascent(), item.width(),
                                                          item.ascent() + item.descent())));
    }
    Type type() const override { return QPaintEngine::User; }
    QHash<QString, QFont> fonts;
    QHash<QString, QRectF> bounds;
    QTransform transform;
  };
  QSize size_;
  mutable Engine engine_;
};

}  // namespace qirvane::test
