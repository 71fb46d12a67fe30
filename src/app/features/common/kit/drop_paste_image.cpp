#include "features/common/kit/drop_paste_image.h"

#include <QBuffer>
#include <QDragEnterEvent>
#include <QImage>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QShortcut>

#include "core/l10n/language_notifier.h"
#include "core/platform/facades.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/control_support.h"

namespace qirvane {

namespace {

const DropAndPasteImageStyle& dropStyle() {
  static DropAndPasteImageStyle s;
  return s;
}

class PasteButton : public QWidget {
 public:
  explicit PasteButton(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pasteImage"));
    setToolTip(Strings::english()[Txt::pasteImage]);  // the same in every language
    setCursor(Qt::PointingHandCursor);
    setFixedSize(dropStyle().pasteButtonSize, dropStyle().pasteButtonSize);
  }
  std::function<void()> onTap;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(sky().fill);
    p.drawEllipse(QRectF(rect()));
    IconRegistry::paint(&p, rect(), QStringLiteral("round/content_paste"), dropStyle().pasteIconSize, sky().primary);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && onTap) onTap();
  }
};

// The dragging overlay: drawn over the child, never takes input.
class DropOverlay : public QWidget {
 public:
  explicit DropOverlay(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dropOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto& st = dropStyle();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor brand = sky().brand;
    p.setPen(QPen(brand, st.overlayBorder));
    p.setBrush(controls::withAlpha(brand, st.overlayOpacity));
    const qreal h = st.overlayBorder / 2.0;
    p.drawRoundedRect(QRectF(rect()).adjusted(h, h, -h, -h), st.overlayRadius, st.overlayRadius);
    IconRegistry::paint(&p, rect(), QStringLiteral("round/add_a_photo"), st.overlayIconSize, brand);
  }
};

QCoro::Task<> runPaste(QPointer<DropAndPasteImage> self) {
  if (!self) co_return;
  auto task = self->paste();
  co_await task;
}

}  // namespace

DropAndPasteImage::DropAndPasteImage(QWidget* child, std::function<void(const QList<QByteArray>&)> onImages,
                                     PluginRegistry* registry, QWidget* parent)
    : QWidget(parent), child_(child), onImages_(std::move(onImages)), registry_(registry) {
  setObjectName(QStringLiteral("dropAndPasteImage"));
  setAcceptDrops(true);
  child->setParent(this);
  overlay_ = new DropOverlay(this);
  auto* paste = new PasteButton(this);
  paste_ = paste;
  QPointer<DropAndPasteImage> self = this;
  paste->onTap = [self] { spawn(runPaste(self), self, QStringLiteral("paste image")); };
  // Control+V and Command+V while the focus is on the control or inside it. The
  // platform's paste keys cover one of the two; the Meta key is the other (Command
  // on a Mac keyboard used here, Control on a Mac).
  for (const QKeySequence& keys : {QKeySequence(QKeySequence::Paste), QKeySequence(Qt::META | Qt::Key_V)}) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [self] { spawn(runPaste(self), self, QStringLiteral("paste image")); });
  }
  setFocusPolicy(Qt::ClickFocus);
}

bool DropAndPasteImage::acceptsName(const QString& fileName) {
  static const char* const endings[] = {".png", ".jpg", ".jpeg", ".gif", ".webp", ".bmp", ".heic"};
  const QString lower = fileName.toLower();
  for (const char* e : endings)
    if (lower.endsWith(QLatin1String(e))) return true;
  return false;
}

void DropAndPasteImage::setDragging(bool on) {
  if (dragging_ == on) return;
  dragging_ = on;
  overlay_->setVisible(on);
  overlay_->raise();
  paste_->raise();
}

void DropAndPasteImage::resizeEvent(QResizeEvent*) {
  const auto& st = dropStyle();
  child_->setGeometry(rect());
  overlay_->setGeometry(rect());
  paste_->move(width() - st.pasteInset - paste_->width(), st.pasteInset);
  paste_->raise();
}

void DropAndPasteImage::dragEnterEvent(QDragEnterEvent* e) {
  // Files of this machine, or a picture carried in the drag itself (from a browser).
  if (!e->mimeData()->hasUrls() && !e->mimeData()->hasImage()) return;
  e->acceptProposedAction();
  setDragging(true);
}

void DropAndPasteImage::dragMoveEvent(QDragMoveEvent* e) { e->acceptProposedAction(); }

void DropAndPasteImage::dragLeaveEvent(QDragLeaveEvent*) { setDragging(false); }

void DropAndPasteImage::dropEvent(QDropEvent* e) {
  e->acceptProposedAction();
  const QMimeData* data = e->mimeData();
  // The bytes the item carries in memory win over its address.
  const QImage carried = data->hasImage() ? qvariant_cast<QImage>(data->imageData()) : QImage();
  if (!carried.isNull()) {
    setDragging(false);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (carried.save(&buffer, "PNG") && isVisible() && onImages_) onImages_({png});
    return;
  }
  drop(data->urls());
}

void DropAndPasteImage::drop(const QList<QUrl>& urls) {
  setDragging(false);
  QList<QByteArray> images;
  for (const QUrl& url : urls) {
    // Only files of this machine: the path of a web address names nothing here, and
    // reading it as a local path would hand over whatever file happens to sit there.
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    const QString name = path.section(QLatin1Char('/'), -1);
    if (!acceptsName(name)) continue;
    // A folder or a pipe with an image name is no image (and a pipe would block the read).
    if (!QFileInfo(path).isFile()) continue;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) continue;
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) continue;
    images << bytes;
  }
  if (!images.isEmpty() && isVisible() && onImages_) onImages_(images);
}

QCoro::Task<> DropAndPasteImage::paste() {
  QPointer<DropAndPasteImage> self = this;
  QByteArray bytes;
  try {
    Clipboard clipboard(registry_);
    auto reading = clipboard.image();
    bytes = co_await reading;
  } catch (...) {
    co_return;
  }
  if (!self || bytes.isEmpty() || !self->isVisible() || !self->onImages_) co_return;
  self->onImages_({bytes});
}

}  // namespace qirvane
