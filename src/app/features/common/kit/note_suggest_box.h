#pragma once
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLineEdit;
class QPlainTextEdit;

namespace qirvane {

// The suggestions for a typed note: earlier notes that start with the text (case
// ignored) first, then those that contain it, each in list order, at most `mostShown`;
// a note equal to the text is left out. The walk stops once enough notes start with it.
QStringList noteMatches(const QString& typed, const QStringList& notes, int mostShown);

// The box under the entry screen's note field that offers earlier notes while the
// user types; choosing one fills the field. Zero-size when there is nothing to offer.
class NoteSuggestBox : public QWidget {
  Q_OBJECT
 public:
  NoteSuggestBox(QLineEdit* field, QStringList notes, int mostShown = 4, QWidget* parent = nullptr);
  // The same box under a note of several lines.
  NoteSuggestBox(QPlainTextEdit* field, QStringList notes, int mostShown = 4, QWidget* parent = nullptr);
  QStringList shown() const { return shown_; }
  void pick(const QString& note);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent*) override;

 private:
  NoteSuggestBox(QWidget* field, QStringList notes, int mostShown, QWidget* parent, bool);
  void onText();
  QString fieldText() const;
  int rowAt(QPointF pos) const;
  static constexpr int kRowHeight = 40;
  static constexpr int kTopGap = 6;

  QPointer<QWidget> field_;
  QStringList notes_;
  int mostShown_;
  std::optional<QString> picked_;
  QStringList shown_;
  int hover_ = -1;
};

}  // namespace qirvane
