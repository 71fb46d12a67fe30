/*
 * Supplies small widgets for the employee form, some painted by hand and some put together from
 * labels. Taps, key presses and switch changes do not call the form directly: the callback is
 * posted to the application object and runs from the event loop, once the widget's own handler has
 * returned. A callback may therefore rebuild the form and delete the widget that triggered it. The
 * chip's word and the thumbnail's picture are set at construction and have no setter, so a change
 * means making a new widget.
 */
#include "features/employees/employee_form_pieces.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/stored_image.h"

namespace qirvane {

bool empPhotoIsUploadToken(const QString& key) { return key.startsWith(QLatin1String("local://")); }

// A switch with a bold title and an optional muted line under it.
QWidget* empSwitchRow(const QString& key, const QString& title, const QString& sub, bool on,
                      std::function<void(bool)> onToggle, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 6, 0, 6);
  h->setSpacing(10);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(new AutoText(controls::labelContent(title, controls::fontPx(14.5, 700), sky().ink, 2), row));
  if (!sub.isEmpty())
    texts->addWidget(new AutoText(controls::labelContent(sub, controls::fontPx(12), sky().muted, 3), row));
  h->addLayout(texts, 1);
  auto* box = new QCheckBox(row);
  box->setObjectName(key);
  // Set before the signal is connected, so that building the row does not report a toggle.
  box->setChecked(on);
  // The call is posted to qApp and carries its own copy of onToggle, so it still runs if the row
  // is deleted in the meantime. The callback must not count on the row being there.
  QObject::connect(box, &QCheckBox::toggled, row, [onToggle](bool v) {
    // Rebuilding the form deletes this switch: let its signal finish first.
    QMetaObject::invokeMethod(qApp, [onToggle, v] { onToggle(v); }, Qt::QueuedConnection);
  });
  h->addWidget(box, 0, Qt::AlignVCenter);
  return row;
}

namespace {

// A whole-width tappable row (the joining date, the pay-day pickers).
class EmpTapRow : public QWidget {
 public:
  EmpTapRow(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    // Accepts focus by Tab as well as by click; without it the keys handled below would not reach
    // the row.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(46);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent*) override {
    if (onTap_) QMetaObject::invokeMethod(qApp, onTap_, Qt::QueuedConnection);
  }
  void keyPressEvent(QKeyEvent* e) override {
    // A handled key stops here. Key events start out accepted and QWidget's handler ignores them,
    // so Return does not also travel on to a parent.
    if ((e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && onTap_) {
      QMetaObject::invokeMethod(qApp, onTap_, Qt::QueuedConnection);
      return;
    }
    QWidget::keyPressEvent(e);
  }

 private:
  std::function<void()> onTap_;
};

}  // namespace

// The colour is drawn into the pixmap, so after a theme change the label has to be made again.
QLabel* empIconLabel(const QString& icon, const QColor& color, QWidget* parent, int size) {
  auto* l = new QLabel(parent);
  l->setPixmap(IconRegistry::pixmap(icon, size, color));
  return l;
}

namespace {

// The opening amount's sign chip: arrow, word and a swap mark.
class EmpSignChip : public QWidget {
 public:
  EmpSignChip(QString arrow, QString word, QColor color, std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), arrow_(std::move(arrow)), word_(std::move(word)), color_(std::move(color)), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The word is painted rather than held in a child label, so assistive tools learn it from this
    // name.
    setAccessibleName(word_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  // Has to leave room for what paintEvent() draws, measured in the same font. For a word 40 wide
  // the hint is 104: the arrow takes 8 to 26, the word 28 to 68 and the swap mark 72 to 88, which
  // leaves 16 at the end.
  QSize sizeHint() const override {
    return {QFontMetrics(controls::fontPx(13, 800)).horizontalAdvance(word_) + 16 + 18 + 18 + 12, 32};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = color_;
    fill.setAlphaF(0.12);
    QPainterPath path;
    // The radius is half the height of 32, which gives round ends.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    p.fillPath(path, fill);
    int x = 8;
    p.drawPixmap(x, 7, IconRegistry::pixmap(arrow_, 18, color_));
    x += 20;
    p.setFont(controls::fontPx(13, 800));
    p.setPen(color_);
    const int w = QFontMetrics(p.font()).horizontalAdvance(word_);
    p.drawText(QRect(x, 0, w + 2, height()), Qt::AlignVCenter | Qt::AlignLeading, word_);
    p.drawPixmap(x + w + 4, 8, IconRegistry::pixmap(QStringLiteral("outlined/swap_horiz"), 16, color_));
  }
  void mouseReleaseEvent(QMouseEvent*) override {
    if (onTap_) QMetaObject::invokeMethod(qApp, onTap_, Qt::QueuedConnection);
  }
  void keyPressEvent(QKeyEvent* e) override {
    if ((e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && onTap_) {
      QMetaObject::invokeMethod(qApp, onTap_, Qt::QueuedConnection);
      return;
    }
    QWidget::keyPressEvent(e);
  }

 private:
  QString arrow_, word_;
  QColor color_;
  std::function<void()> onTap_;
};

// The 40-point picture of a photo row: the picked bytes, the stored key, or a
// placeholder with an add mark.
class EmpPhotoThumb : public QWidget {
 public:
  EmpPhotoThumb(QByteArray bytes, QWidget* parent) : QWidget(parent) {
    setFixedSize(40, 40);
    // Decoded once here, not at each paint. Empty bytes, or bytes Qt cannot decode, leave the
    // image null, and paintEvent() then draws the placeholder.
    if (!bytes.isEmpty()) image_.loadFromData(bytes);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 10, 10);
    p.setClipPath(clip);
    if (!image_.isNull()) {
      paintImageBytes(&p, QRectF(rect()), image_, ImageFit::cover);
      return;
    }
    QColor fill = sky().accent;
    fill.setAlphaF(0.12);
    p.fillPath(clip, fill);
    // A 20 icon placed at 10 is centred in the 40 square.
    p.drawPixmap(10, 10, IconRegistry::pixmap(QStringLiteral("round/add_a_photo"), 20, sky().accent));
  }

 private:
  QImage image_;
};

}  // namespace

// The concrete classes are private to this file, so callers handle the result as a plain widget
// owned by the parent they pass.
QWidget* newEmpTapRow(std::function<void()> onTap, QWidget* parent) { return new EmpTapRow(std::move(onTap), parent); }

QWidget* newEmpSignChip(QString arrow, QString word, QColor color, std::function<void()> onTap, QWidget* parent) {
  return new EmpSignChip(std::move(arrow), std::move(word), std::move(color), std::move(onTap), parent);
}

QWidget* newEmpPhotoThumb(QByteArray bytes, QWidget* parent) { return new EmpPhotoThumb(std::move(bytes), parent); }

}  // namespace qirvane
