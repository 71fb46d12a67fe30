#pragma once
// The numeric keypad of both PIN entries: 1-9, an empty cell, 0 and backspace, three
// columns by four rows. It holds no value of its own: every key press reports the new
// value and the owner passes the value back. The keyboard's digits and Backspace work too.
#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;

namespace qirvane {

class PinPad : public QWidget {
  Q_OBJECT
 public:
  PinPad(QString value, std::function<void(const QString&)> onChanged, QWidget* parent = nullptr);
  void setValue(const QString& value) { value_ = value; }
  const QString& value() const { return value_; }
  // A key by its text: "0" to "9" or "⌫".
  void tap(const QString& key);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void paintBackIcon();
  QString value_;
  QPushButton* back_ = nullptr;
  std::function<void(const QString&)> onChanged_;
};

// Four dots, filled for each character entered.
class PinDots : public QWidget {
  Q_OBJECT
 public:
  explicit PinDots(QWidget* parent = nullptr);
  void setCount(int n);
  QSize sizeHint() const override { return {4 * 28, 24}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int count_ = 0;
};

}  // namespace qirvane
