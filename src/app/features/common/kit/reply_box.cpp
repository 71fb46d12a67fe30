/*
 * Keeps a text field as tall as its wrapped lines, within a line range and never below a resting
 * height. Text changes and resizes both lead to fit, which fixes the height.
 */
#include "features/common/kit/reply_box.h"

#include <QKeyEvent>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace qirvane {

ReplyBox::ReplyBox(int minLines, int maxLines, QWidget* parent) : ReplyBox(0, parent) {
  minLines_ = minLines;
  maxLines_ = maxLines;
  enterSubmits_ = false;
  setViewportMargins(12, 8, 12, 8);
  // The delegated constructor fitted the box to the default range and margins, so it is fitted
  // again with these.
  fit();
}

ReplyBox::ReplyBox(int restHeight, QWidget* parent) : QPlainTextEdit(parent), restHeight_(restHeight) {
  setTabChangesFocus(true);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  document()->setDocumentMargin(0);
  // 16 by 13 of inner space around the text.
  setViewportMargins(16, 13, 16, 13);
  connect(this, &QPlainTextEdit::textChanged, this, &ReplyBox::fit);
  fit();
}

void ReplyBox::keyPressEvent(QKeyEvent* e) {
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  if (enterSubmits_ && enter && !(e->modifiers() & Qt::ShiftModifier)) {
    emit submitted();
    return;
  }
  QPlainTextEdit::keyPressEvent(e);
}

void ReplyBox::resizeEvent(QResizeEvent* e) {
  QPlainTextEdit::resizeEvent(e);
  fit();
}

void ReplyBox::fit() {
  // The plain text layout measures its document in lines, wrapped lines included.
  const int lines = std::clamp(int(std::ceil(document()->size().height())), minLines_, maxLines_);
  const int line = fontMetrics().lineSpacing();
  const QMargins inner = viewportMargins();
  // Three lines of 20 px with margins of 13 and a frame of 1 give 60 + 26 + 2 = 88; a larger
  // restHeight_ wins.
  const int tall = std::max(restHeight_, lines * line + inner.top() + inner.bottom() + 2 * frameWidth());
  shownLines_ = lines;
  // A new height brings another resizeEvent and so another fit; the comparison ends that loop.
  if (height() != tall) setFixedHeight(tall);
}

}  // namespace qirvane
