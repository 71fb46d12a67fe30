#pragma once
// The small widgets the home editor's pages are built from: the section caption, the
// icon button, the text button and the drag grip.
#include <QColor>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

namespace qirvane::home_ui {

// An upper-case muted caption over a section.
QLabel* sectionLabel(const QString& text, QWidget* parent, qreal letterSpacing = 0.5);
// A flat icon button with its object name and tooltip.
QToolButton* iconButton(const QString& icon, const QString& key, const QString& tip, QWidget* parent, const QColor& c);
// A button of the given look ("filled", "text", ...).
QPushButton* button(const QString& text, const QString& key, const char* look, QWidget* parent);

}  // namespace qirvane::home_ui

namespace qirvane {

// The grip of a row the editor lets the user drag: pressing and moving it reports the
// pointer (global position) while it moves and where it was let go.
class HomeEditorDragGrip : public QWidget {
 public:
  HomeEditorDragGrip(std::function<void(QPoint)> moved, std::function<void(QPoint)> dropped, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  std::function<void(QPoint)> moved_;
  std::function<void(QPoint)> dropped_;
  bool pressed_ = false;
  bool dragging_ = false;
  QPoint start_;
};

}  // namespace qirvane
