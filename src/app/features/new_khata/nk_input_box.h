#pragma once
// A labelled input box of the khata form: a rounded box in the forms' field fill holding
// a leading mark, a small caption over the borderless input, and an optional control at
// its end. The border takes the primary colour while the input has the focus. A tap on
// the box runs its tap action when it has one; otherwise it focuses the input, unless
// the input is read-only.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;

namespace qirvane {

class NkInputBox : public QWidget {
  Q_OBJECT
 public:
  // `input` is a line edit, a multi-line text edit or (for a value shown and picked
  // elsewhere) a label; the box takes it in as it is. The caption label is named
  // objectName + "Caption" once the box has its name.
  NkInputBox(QWidget* input, QString icon, QWidget* parent = nullptr);
  ~NkInputBox() override;
  QLabel* caption() const { return caption_; }
  QLabel* mark() const { return mark_; }
  QWidget* input() const { return input_; }
  void setCaption(const QString& caption);
  void setIcon(const QString& icon);
  // A control at the box's end (a discount door, a clear mark, a remove cross).
  void addTrailing(QWidget* control);
  // A box with a tap action takes the keyboard focus itself: Enter or Space runs it.
  void setOnTap(std::function<void()> onTap);
  bool focusedLook() const;
  // The mark's, caption's and input's colours from the current theme.
  void retheme();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  bool event(QEvent* e) override;

 private:
  bool readOnly() const;
  // The caption starts where the input's text does.
  void alignCaption();
  QPointer<QWidget> input_;
  QString icon_;
  QLabel* mark_;
  QLabel* caption_;
  QHBoxLayout* row_;
  std::function<void()> onTap_;
};

}  // namespace qirvane
