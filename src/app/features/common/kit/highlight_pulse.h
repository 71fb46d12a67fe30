#pragma once
#include <QMargins>
#include <QModelIndex>
#include <QPointer>
#include <QWidget>

#include <functional>

class QVariantAnimation;

class QAbstractItemView;

namespace qirvane {

// The intensity of the highlight at progress t (0..1) of its 3.2 s: a quick rise,
// two soft beats, then a long fade to nothing.
double highlightIntensityAt(double t);

struct HighlightPulseStyle {
  int durationMs = 3200;
  QColor washLight{0x03, 0x69, 0xA1};
  QColor washDark{0x82, 0xB7, 0xD5};
  QColor accent{0x0E, 0xA5, 0xE9};
  QColor sweepLight{0x0E, 0xA5, 0xE9};
  QColor sweepDark{0x82, 0xB7, 0xD5};
};

// A one-off animated highlight over a row that a link pointed at. It plays once
// when it becomes active and then stays inert until it is made inactive and active
// again. It never takes pointer input: clicks reach the row beneath.
class HighlightPulse : public QWidget {
  Q_OBJECT
 public:
  HighlightPulse(QWidget* child, double radius, QWidget* parent = nullptr);
  void setActive(bool active);
  bool isActive() const { return active_; }
  bool isPlaying() const;
  bool isDone() const { return done_; }
  QWidget* child() const { return child_; }
  QWidget* markLayer() const { return mark_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  QWidget* child_;
  QWidget* mark_;
  QVariantAnimation* anim_ = nullptr;
  double radius_;
  bool active_ = false;
  bool done_ = false;
};

// A highlight to lay over a row that a list paints itself: a blank child, and clicks
// go through it to the row beneath. Hidden until the caller places it.
HighlightPulse* overlayPulse(QWidget* viewport, double radius);
// Lays an overlay pulse over one row of a list, inset to the row's own card; hides it
// while the row is not there (an invalid index).
void placeOverRow(HighlightPulse* pulse, const QAbstractItemView* view, const QModelIndex& index, const QMargins& inset);

// Brings the element that `find` returns into view once it exists: tries every
// 60 ms up to 40 times, then scrolls the enclosing scroll areas so that it sits at
// `alignment` of the viewport (550 ms), and corrects once more after 220 ms (260 ms).
void scrollToFocus(std::function<QWidget*()> find, double alignment = 0.3, QObject* context = nullptr);

}  // namespace qirvane
