#pragma once
// A filled, fully rounded button in a colour of its own (the side colour of a money
// form, the money colours of the ledger's add buttons), with its label scaled down to
// fit on one line, so a long translation never wraps. An icon, when set, leads the
// label in the label's colour.
#include <QColor>
#include <QPushButton>
#include <QString>

namespace qirvane {

class ToneButton : public QPushButton {
  Q_OBJECT
 public:
  explicit ToneButton(QWidget* parent = nullptr);
  void setTone(const QColor& fill, const QColor& ink);
  void setSoft(bool soft);  // the colour at 12 % behind a label in the colour (the add chips)
  void setIconName(const QString& icon);
  QString iconName() const { return iconName_; }
  QColor fill() const { return fill_; }
  QColor ink() const { return ink_; }
  bool soft() const { return soft_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  // Enter and keypad Enter press the button, as Space does.
  void keyPressEvent(QKeyEvent*) override;

 private:
  QColor fill_{0x0E, 0xA5, 0xE9};
  QColor ink_{Qt::white};
  bool soft_ = false;
  QString iconName_;
};

}  // namespace qirvane
