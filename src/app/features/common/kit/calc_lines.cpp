#include "features/common/kit/calc_lines.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

#include "core/text/auto_field.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/calc_kit.h"

namespace qirvane {

namespace {
constexpr int kIconBox = 36;  // the leading icon's column
constexpr int kPadV = 9;

// The text area with its padding as viewport margins, so that it can fill the panel.
class LinesEdit : public AutoDirectionField {
 public:
  using AutoDirectionField::AutoDirectionField;
  void pad(int left, int top, int right, int bottom) { setViewportMargins(left, top, right, bottom); }
};
}  // namespace

CalcLinesBox::CalcLinesBox(AutoFormField* field, int maxLines, const QString& hint, const QString& icon, QWidget* parent)
    : QWidget(parent), field_(field), icon_(icon), maxLines_(std::max(1, maxLines)) {
  setObjectName(QStringLiteral("calcLinesBox"));
  auto* row = new QHBoxLayout(this);
  const int padH = ThemeController::instance().theme().metrics.inputPaddingH;
  row->setContentsMargins(0, 0, 0, 0);
  auto* edit = new LinesEdit(this);
  edit->pad(icon_.isEmpty() ? padH : kIconBox, kPadV, padH, kPadV);
  edit_ = edit;
  edit_->setObjectName(field_->objectName().isEmpty() ? QStringLiteral("calcLines") : field_->objectName() + QStringLiteral("Lines"));
  edit_->setFrameShape(QFrame::NoFrame);
  edit_->setAutoFillBackground(false);
  edit_->viewport()->setAutoFillBackground(false);
  // The text area fills the panel, its padding inside it, so the focus ring drawn
  // around a focused text area runs along the panel's own edge.
  edit_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
  edit_->setProperty("qirvaneRadius", ThemeController::instance().theme().metrics.inputRadius);
  edit_->document()->setDocumentMargin(0);
  edit_->setTabChangesFocus(true);
  edit_->setPlaceholderText(hint);
  edit_->setAccessibleName(hint);
  edit_->setPlainText(field_->text());
  edit_->installEventFilter(this);
  row->addWidget(edit_);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFocusProxy(edit_);
  // The one-line field stays the value's holder, out of sight and out of the tab order.
  field_->setParent(this);
  field_->setFocusPolicy(Qt::NoFocus);
  field_->setFocusProxy(edit_);
  field_->setGeometry(0, 0, 0, 0);
  field_->lower();
  connect(edit_, &QPlainTextEdit::textChanged, this, [this] {
    if (!syncing_) {
      syncing_ = true;
      field_->setText(edit_->toPlainText());
      syncing_ = false;
    }
    fit();
  });
  connect(field_, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (syncing_ || t == edit_->toPlainText()) return;
    syncing_ = true;
    edit_->setPlainText(t);
    syncing_ = false;
  });
  connect(edit_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] { fit(); });
  fit();
}

CalcLinesBox::~CalcLinesBox() {
  // The field lives on in the next box its owner builds: it must not point at this one.
  if (field_ && field_->focusProxy() == edit_) field_->setFocusProxy(nullptr);
}

int CalcLinesBox::shownLines() const {
  int lines = 0;
  for (QTextBlock b = edit_->document()->begin(); b.isValid() && lines < maxLines_; b = b.next())
    lines += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
  return std::clamp(lines, 1, maxLines_);
}

void CalcLinesBox::fit() {
  const int line = QFontMetrics(edit_->font()).lineSpacing();
  const int box = std::max(calcStyle().fieldHeight, shownLines() * line + 4 + 2 * kPadV);
  if (edit_->height() != box) edit_->setFixedHeight(box);
  if (height() == box && minimumHeight() == box) return;
  setFixedHeight(box);
  emit heightChanged(box);
}

void CalcLinesBox::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  fit();
}

bool CalcLinesBox::eventFilter(QObject* o, QEvent* e) {
  if (o == edit_ && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut || e->type() == QEvent::EnabledChange))
    update();
  return QWidget::eventFilter(o, e);
}

void CalcLinesBox::paintEvent(QPaintEvent*) {
  const QirvaneTheme& t = ThemeController::instance().theme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Focus shows in the ring that follows a focused text area, around this panel.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal radius = std::min<qreal>(t.metrics.inputRadius, r.height() / 2);
  p.setBrush(t.sky.fill);
  p.setPen(isEnabled() ? QPen(t.sky.line, 1) : QPen(Qt::NoPen));
  p.drawRoundedRect(r, radius, radius);
  if (!icon_.isEmpty()) {
    // The icon sits level with the first line, as in a one-line field.
    const int line = QFontMetrics(edit_->font()).lineSpacing();
    IconRegistry::paint(&p, QRectF(0, kPadV, kIconBox, line + 4), icon_, 18, t.sky.muted);
  }
}

}  // namespace qirvane
