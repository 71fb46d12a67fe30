#pragma once
#include <QPlainTextEdit>

namespace qirvane {

// The reply field: one line at rest, growing with its text to five lines (then it
// scrolls); Enter sends, Shift+Enter starts a new line. A message or note field takes
// its own line range, and there Enter starts a new line.
class ReplyBox : public QPlainTextEdit {
  Q_OBJECT
 public:
  static constexpr int kMaxLines = 5;
  ReplyBox(int restHeight, QWidget* parent = nullptr);
  ReplyBox(int minLines, int maxLines, QWidget* parent);
  QString text() const { return toPlainText(); }
  void setText(const QString& text) { setPlainText(text); }
  // The lines the box is tall for now, 1 to kMaxLines.
  int shownLines() const { return shownLines_; }

 signals:
  void submitted();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void fit();
  int restHeight_;
  int minLines_ = 1;
  int maxLines_ = kMaxLines;
  bool enterSubmits_ = true;
  int shownLines_ = 1;
};

}  // namespace qirvane
