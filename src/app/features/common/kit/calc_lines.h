#pragma once
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

namespace qirvane {

class AutoFormField;

// The multi-line face of a form field: a text area on the rounded input panel that
// starts one line high and grows with its text up to `maxLines` lines (more scrolls
// inside it). The one-line field it stands for keeps the value, so its text, its
// validator and its error stay the owner's; the two follow each other both ways.
class CalcLinesBox : public QWidget {
  Q_OBJECT
 public:
  CalcLinesBox(AutoFormField* field, int maxLines, const QString& hint, const QString& icon, QWidget* parent = nullptr);
  ~CalcLinesBox() override;
  QPlainTextEdit* edit() const { return edit_; }
  int maxLines() const { return maxLines_; }
  // How many lines the text takes now, 1 .. maxLines.
  int shownLines() const;

 signals:
  void heightChanged(int height);

 protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void fit();
  QPointer<AutoFormField> field_;
  QPlainTextEdit* edit_;
  QString icon_;
  int maxLines_;
  bool syncing_ = false;
};

}  // namespace qirvane
