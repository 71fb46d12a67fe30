#pragma once
// A note box that takes two to five lines and grows with its text: Enter makes a new
// line, Tab moves on, and past the last line it scrolls.
#include <QMargins>
#include <QString>

#include "core/text/auto_field.h"

class QLabel;

namespace qirvane {

class ProductNoteBox : public AutoDirectionField {
  Q_OBJECT
 public:
  explicit ProductNoteBox(QWidget* parent = nullptr, int minLines = 2, int maxLines = 5);
  QString text() const { return toPlainText(); }
  void setText(const QString& text) { setPlainText(text); }
  // The lines the box is sized to: its wrapped text's lines, within its bounds.
  int shownLines() const { return shown_; }
  // The mark at the box's start, inside its frame (none until one is set).
  void setLeadingIcon(const QPixmap& icon);
  QLabel* leadingIcon() const { return icon_; }

 protected:
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  int wrappedLines() const;
  void fit();
  int minLines_;
  int maxLines_;
  int shown_ = 0;
  QLabel* icon_ = nullptr;
  QMargins pad_;
};

}  // namespace qirvane
