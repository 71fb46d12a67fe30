#pragma once
#include <QFont>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <functional>
#include <optional>

namespace qirvane {

// A one-line input that follows the script being typed: on every change of its text
// it finds the direction again (the first deciding letter) and, only when that
// differs from the last one, switches to right-aligned Nastaliq for Urdu or back to
// the caller's font and alignment.
class AutoField : public QLineEdit {
  Q_OBJECT
 public:
  explicit AutoField(QWidget* parent = nullptr);

  // The caller's style; the field keeps it for Latin text.
  void setCallerFont(const QFont& font);
  // The caller's alignment; without one a right-to-left text aligns right.
  void setCallerAlignment(std::optional<Qt::Alignment> alignment);
  // Obscured entry with bullets; a read-only obscured field allows no selection.
  void setObscured(bool obscured);

  std::optional<Qt::LayoutDirection> detectedDirection() const { return detected_; }
  // How often the look was rebuilt (a change of direction), for tests.
  int rebuildCount() const { return rebuilds_; }

 protected:
  void detect(bool force = false);
  virtual Qt::Alignment defaultAlignment(bool rtl) const;

  QFont callerFont_;
  std::optional<Qt::Alignment> callerAlignment_;
  std::optional<Qt::LayoutDirection> detected_;
  int rebuilds_ = 0;

 private:
  void apply();
};

// The form variant: no alignment of its own (right for Urdu, else the start), and a
// validator whose message shows under the field's owner.
class AutoFormField : public AutoField {
  Q_OBJECT
 public:
  using Validator = std::function<QString(const QString&)>;  // empty result: valid
  explicit AutoFormField(QWidget* parent = nullptr);
  void setFieldValidator(Validator validator) { validator_ = std::move(validator); }
  // Runs the validator; the message (empty when valid) is kept in errorText().
  bool validate();
  QString errorText() const { return error_; }

 protected:
  // Right for Urdu, else the start; a caller's alignment is not used here.
  Qt::Alignment defaultAlignment(bool rtl) const override;

 signals:
  void errorChanged(const QString& error);

 private:
  Validator validator_;
  QString error_;
};

// A multi-line note input that follows the direction of the line the cursor is on,
// stepping up over empty lines; its font stays the surrounding one.
class AutoDirectionField : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit AutoDirectionField(QWidget* parent = nullptr);
  Qt::LayoutDirection currentDirection() const { return direction_; }
  int rebuildCount() const { return rebuilds_; }

 private:
  void detect();
  Qt::LayoutDirection direction_ = Qt::LeftToRight;
  int rebuilds_ = 0;
};

}  // namespace qirvane
