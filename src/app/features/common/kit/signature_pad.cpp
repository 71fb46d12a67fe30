/*
 * Collects a hand-drawn signature in a dialog and hands it back to a waiting coroutine as PNG
 * bytes. Mouse drags on the canvas become lists of points in widget coordinates, and one painting
 * routine draws them both on screen and into the exported image. Each change to the strokes is
 * signalled to the dialog, which lets the save button work while there is something to save.
 * Saving stores the bytes before the dialog closes, because the coroutine's handler reads them
 * from the dialog as it finishes.
 */
#include "features/common/kit/signature_pad.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "core/nav/nav_stack.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/language_follow.h"

namespace qirvane {

namespace {
const QColor kInk(0x15, 0x19, 0x1C);
// Read anew at each paint, so the border takes the current theme's colour at the next repaint; the
// pad itself stays white.
QColor padBorder() {
  return sky().brightness == Brightness::dark ? QColor(0x2E, 0x4E, 0x5F) : QColor(0xCC, 0xDB, 0xE4);
}
}  // namespace

SignatureCanvas::SignatureCanvas(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("signaturePad"));
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Without this flag in the policy a layout would not ask heightForWidth(), and the pad would
  // lose its 2:1 shape.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setMinimumSize(240, 120);
  setCursor(Qt::CrossCursor);
}

void SignatureCanvas::clear() {
  strokes_.clear();
  update();
  emit changed();
}

void SignatureCanvas::paintPad(QPainter& p, const QRectF& area) const {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(padBorder(), 1));
  p.setBrush(Qt::white);
  // A 1-point pen is centred on its path, so the half-point inset keeps the whole border line
  // inside the area.
  p.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  QPen pen(kInk, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  for (const auto& stroke : strokes_) {
    if (stroke.size() == 1) {
      p.drawPoint(stroke.first());
      continue;
    }
    for (int i = 1; i < stroke.size(); ++i) p.drawLine(stroke[i - 1], stroke[i]);
  }
}

void SignatureCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintPad(p, rect());
}

QImage SignatureCanvas::render3x() const {
  QImage image(width() * 3, height() * 3, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  // paintPad works in widget points; the scale turns a 400 by 200 pad into a 1200 by 600 image.
  // What lies outside the rounded corners stays transparent.
  p.scale(3, 3);
  paintPad(p, rect());
  p.end();
  return image;
}

void SignatureCanvas::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  pressAt_ = e->position();
  dragging_ = false;
}

void SignatureCanvas::mouseMoveEvent(QMouseEvent* e) {
  if (!pressAt_) return;
  if (!dragging_) {
    // A movement counts as a drag past the platform's threshold; a click draws nothing.
    if ((e->position() - *pressAt_).manhattanLength() < 3) return;
    dragging_ = true;
    // The stroke begins at the press point, not where the threshold was passed. After a press at
    // (10, 10), a move to (11, 11) measures 2 and is ignored; (12, 11) measures 3 and gives a
    // stroke of both points.
    strokes_.append(QList<QPointF>{*pressAt_});
  }
  // clear() can empty the list in the middle of a drag, and last() needs an element; the rest of
  // that drag then draws nothing.
  if (strokes_.isEmpty()) return;
  strokes_.last().append(e->position());
  update();
  emit changed();
}

void SignatureCanvas::mouseReleaseEvent(QMouseEvent*) {
  pressAt_.reset();
  dragging_ = false;
}

SignatureDialog::SignatureDialog(QWidget* parent, const QString& title, const QString& clearLabel,
                                 const QString& saveLabel)
    : QDialog(parent) {
  setObjectName(QStringLiteral("signatureDialog"));
  setWindowTitle(title);
  auto* layout = new QVBoxLayout(this);
  canvas_ = new SignatureCanvas(this);
  // The pad holds the keys while it is drawn on (and first, as the dialog opens), so that
  // Enter reaches the dialog's main button rather than a button that took the focus.
  canvas_->setFocusPolicy(Qt::StrongFocus);
  layout->addWidget(canvas_);
  auto* row = new QHBoxLayout;
  auto* clear = new QPushButton(clearLabel, this);
  clear->setObjectName(QStringLiteral("signatureClear"));
  kit::followShownText(clear);
  clear->setProperty("qirvaneButton", QStringLiteral("text"));
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("signatureCancel"));
  cancel->setProperty("qirvaneButton", QStringLiteral("text"));
  save_ = new QPushButton(saveLabel, this);
  save_->setObjectName(QStringLiteral("signatureSave"));
  kit::followShownText(save_);
  save_->setProperty("qirvaneButton", QStringLiteral("filled"));
  save_->setEnabled(false);
  row->addStretch(1);
  row->addWidget(clear);
  row->addWidget(cancel);
  row->addWidget(save_);
  layout->addLayout(row);
  resize(460, 320);
  connect(clear, &QPushButton::clicked, canvas_, &SignatureCanvas::clear);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(save_, &QPushButton::clicked, this, &SignatureDialog::save);
  // Both drawing and clearing emit changed, so the button goes on with the first stroke and off
  // again when the pad is cleared.
  connect(canvas_, &SignatureCanvas::changed, this, [this] { save_->setEnabled(!canvas_->strokes().isEmpty()); });
}

void SignatureDialog::save() {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  const bool ok = canvas_->render3x().save(&buffer, "PNG");
  // If encoding fails, saved_ stays empty and the dialog still closes as accepted; drawSignature
  // then answers nothing.
  if (ok && !png.isEmpty()) saved_ = png;
  accept();
}

QCoro::Task<std::optional<QByteArray>> drawSignature(QWidget* context, QString clearLabel, QString saveLabel,
                                                     QString title) {
  if (!context) co_return std::nullopt;
  auto slot = std::make_shared<NavResultSlot>();
  auto* dialog = new SignatureDialog(context->window(), title, clearLabel, saveLabel);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The lambdas hold the slot, keeping it alive as long as the dialog's connections. The bytes are
  // copied out here, while the dialog still exists.
  QObject::connect(dialog, &QDialog::finished, slot.get(), [slot, dialog](int code) {
    if (code == QDialog::Accepted && dialog->saved()) slot->complete(NavResult{false, QVariant(*dialog->saved())});
    else slot->complete(NavResult{false, std::nullopt});
  });
  // A dialog destroyed without finishing, for example along with its parent window, would
  // otherwise leave the coroutine waiting.
  QObject::connect(dialog, &QObject::destroyed, slot.get(), [slot] { slot->complete(NavResult{true, std::nullopt}); });
  QPointer<QDialog> guard = dialog;
  // The dialog's parent is the window, which may outlive the widget that asked, so the end of that
  // widget has to close the question separately.
  QObject::connect(context, &QObject::destroyed, dialog, [guard] {
    if (guard) guard->deleteLater();
  });
  // Enter saves what was drawn (nothing while the pad is empty), never the cancel.
  defaultToFilledButton(dialog);
  dialog->open();
  auto waiting = awaitNavResult(slot);
  const NavResult r = co_await waiting;
  if (r.cancelled || !r.value) co_return std::nullopt;
  co_return r.value->toByteArray();
}

}  // namespace qirvane
