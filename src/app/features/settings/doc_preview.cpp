/*
 * Shows a rendered page, a hint or a page skeleton under a small header, chosen from the decoded
 * image and the reason a picture is missing. Data comes in through setState, and painting, sizing
 * and clicks then work from the stored fields. bodyRect gives the area below the header and
 * imageRect fits the picture into it; painting and hit testing share imageRect, so the clickable
 * area is the drawn one. Outside pane mode the height follows from the width or the window, while
 * a pane takes the space its layout gives it.
 */
#include "features/settings/doc_preview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QtEndian>

#include <algorithm>

#include "core/l10n/language_notifier.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/turning_spinner.h"

namespace qirvane {

using controls::fontPx;
using controls::withAlpha;

namespace {
struct DocPreviewStyle {
  int headerH = 40;
  int emptyH = 240;
  int paneMaxEmptyW = 420;
  int radius = 12;
  double a4 = 210.0 / 297.0;
};
const DocPreviewStyle kPv;
}  // namespace

// A PNG starts with an 8-byte signature, then the first chunk's 4-byte length and 4-byte type, so
// the width is at byte 16 and the height at byte 20, both big-endian. Hence the minimum of 24
// bytes. An 800 x 1000 picture gives 0.8; a zero side falls back to A4 and avoids a division by
// zero.
double docPngAspect(const QByteArray& png) {
  if (png.size() < 24) return kPv.a4;
  const auto* d = reinterpret_cast<const uchar*>(png.constData());
  const quint32 w = qFromBigEndian<quint32>(d + 16);
  const quint32 h = qFromBigEndian<quint32>(d + 20);
  if (w == 0 || h == 0) return kPv.a4;
  return double(w) / double(h);
}

bool docContentHeight(const QString& docType, const QString& paperSize) {
  return docType == u"wallet_details" || pdf::PdfDocType::isRollSize(paperSize);
}

// A window 600 high gives 240, raised to 300; 1000 gives 400; 1400 gives 560, cut to 460.
int docReceiptBoxHeight(int windowHeight) { return std::clamp(int(windowHeight * 0.4), 300, 460); }

DocPreviewView::DocPreviewView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("docPreview"));
  zoom_ = new QToolButton(this);
  zoom_->setObjectName(QStringLiteral("docPreviewZoom"));
  zoom_->setToolTip(QStringLiteral("Zoom"));
  zoom_->setAutoRaise(true);
  zoom_->setFixedSize(32, 32);
  // Stays hidden until setState has a picture to enlarge.
  zoom_->hide();
  connect(zoom_, &QToolButton::clicked, this, &DocPreviewView::zoomRequested);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void DocPreviewView::setPane(bool pane) {
  pane_ = pane;
  setSizePolicy(QSizePolicy::Expanding, pane ? QSizePolicy::Expanding : QSizePolicy::Preferred);
  // pane_ also switches hasHeightForWidth() and sizeHint(), so the layout has to ask again.
  updateGeometry();
  update();
}

// Equal bytes are not decoded again. New bytes that decode replace the picture, bytes that do not
// decode leave the old one standing, and empty bytes clear it.
void DocPreviewView::setState(const QByteArray& png, bool busy, pdf::PreviewMiss miss, bool contentHeight) {
  // A new picture replaces the old one only once decoded: no blank frame between them.
  if (png != png_) {
    QImage next;
    if (!png.isEmpty() && next.loadFromData(png, "PNG")) {
      // image_ and png_ change together, because bodyHeight() takes the aspect from the PNG header
      // while imageRect() takes it from the image.
      image_ = next;
      png_ = png;
    } else if (png.isEmpty()) {
      image_ = QImage();
      png_.clear();
    }
  }
  const bool sizeChanged = contentHeight != contentHeight_;
  busy_ = busy;
  miss_ = miss;
  contentHeight_ = contentHeight;
  zoom_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/open_in_new"), 20, sky().ink, devicePixelRatioF())));
  zoom_->setVisible(!image_.isNull());
  // Outside a pane the height can depend on the new picture's aspect; in a pane only a change of
  // contentHeight_ triggers a new layout.
  if (sizeChanged || !pane_) updateGeometry();
  update();
}

QString DocPreviewView::hintText() const {
  return keyedText(currentStrings(), "docPreviewAddKhata", "Add a khata to see a live preview here.");
}

DocPreviewView::Shows DocPreviewView::shows() const {
  // A picture wins over the miss reason, so an old one stays visible even when the latest run
  // found no data. paintEvent makes the same choice.
  if (!image_.isNull()) return Shows::image;
  return miss_ == pdf::PreviewMiss::noData ? Shows::hint : Shows::skeleton;
}

int DocPreviewView::windowHeight() const { return window() ? window()->height() : 800; }

int DocPreviewView::bodyHeight(int width) const {
  if (contentHeight_) return docReceiptBoxHeight(windowHeight());
  if (image_.isNull()) return kPv.emptyH;
  // The 2 px are a 1 px border on each side. An A4 page at width 502 gives 500 / 0.707 = 707, plus
  // 2 = 709.
  return int((width - 2) / docPngAspect(png_)) + 2;
}

int DocPreviewView::heightForWidth(int width) const { return kPv.headerH + bodyHeight(width); }

QSize DocPreviewView::sizeHint() const {
  // Before the first layout the width may be tiny, so at least 300 is assumed; without a picture
  // or content height that gives 40 + 240 = 280.
  const int w = std::max(width(), 300);
  return {w, pane_ ? 600 : heightForWidth(w)};
}

QRect DocPreviewView::bodyRect() const {
  if (pane_) return rect().adjusted(16, kPv.headerH, -16, -16);
  return QRect(0, kPv.headerH, width(), height() - kPv.headerH);
}

QRectF DocPreviewView::imageRect() const {
  if (image_.isNull()) return {};
  const QRect body = bodyRect();
  const double aspect = double(image_.width()) / std::max(1, image_.height());
  if (pane_ || contentHeight_) {
    const QRect inner = contentHeight_ && !pane_ ? body.adjusted(16, 16, -16, -16) : body;
    // Fits by width first and shrinks only if that is too tall. With 400 x 300 of room and an
    // aspect of 0.5, the height would be 800, so it becomes 300, the width 150 and the side gap
    // 125. A pane keeps the page at the top; the receipt box centres it.
    double w = inner.width(), h = w / aspect;
    if (h > inner.height()) {
      h = inner.height();
      w = h * aspect;
    }
    return {inner.x() + (inner.width() - w) / 2.0, inner.y() + (pane_ ? 0.0 : (inner.height() - h) / 2.0), w, h};
  }
  // The inset matches the 2 px that bodyHeight() adds.
  return QRectF(body).adjusted(1, 1, -1, -1);
}

// The 32 px button is centred in the 40 px header by an offset of 4.
void DocPreviewView::resizeEvent(QResizeEvent*) { zoom_->move(width() - zoom_->width() - (pane_ ? 12 : 0), 4); }

void DocPreviewView::paintSkeleton(QPainter& p, const QRectF& box) {
  const SkyTokens& t = sky();
  const QColor block = withAlpha(t.muted, 0.18);
  p.setPen(Qt::NoPen);
  p.setBrush(block);
  const double x = box.x() + 20, y = box.y() + 20;
  p.drawRoundedRect(QRectF(x, y, 36, 36), 6, 6);
  p.drawRoundedRect(QRectF(x + 48, y + 4, box.width() * 0.35, 10), 4, 4);
  p.drawRoundedRect(QRectF(x + 48, y + 22, box.width() * 0.22, 10), 4, 4);
  // The last line is shorter, like the end of a paragraph: a 340 px box gives bars of 300, 300 and
  // 180.
  for (int i = 0; i < 3; ++i) p.drawRoundedRect(QRectF(x, y + 60 + i * 22, (box.width() - 40) * (i == 2 ? 0.6 : 1.0), 10), 4, 4);
  p.setPen(t.muted);
  p.setFont(fontPx(12));
  const QRectF foot(box.x(), box.bottom() - 36, box.width(), 24);
  const QString text = QStringLiteral("Preparing preview…");
  const double tw = QFontMetricsF(p.font()).horizontalAdvance(text);
  // The 22 is the 14 px arc plus an 8 px gap, so arc and text are centred as one unit.
  const double sx = foot.center().x() - (tw + 22) / 2.0;
  paintTurningArc(p, this, QRectF(sx, foot.center().y() - 7, 14, 14), 2, t.accent);
  p.setPen(t.muted);
  p.drawText(QRectF(sx + 22, foot.y(), tw + 2, foot.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void DocPreviewView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const SkyTokens& t = sky();
  const bool dark = t.brightness == Brightness::dark;
  // Header row.
  const int hx = pane_ ? 16 : 0;
  IconRegistry::paint(&p, QRectF(hx, 0, 22, kPv.headerH), QStringLiteral("outlined/visibility"), 18, t.muted);
  p.setPen(t.ink);
  p.setFont(fontPx(13, 700));
  p.drawText(QRect(hx + 28, 0, 200, kPv.headerH), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Live preview"));
  if (busy_) {
    // Keeps the arc left of the zoom button. At width 400 outside a pane it spans 340 to 354, and
    // the button starts at 368.
    const double sx = width() - (zoom_->isVisible() ? 44 : 8) - 16 - (pane_ ? 12 : 0);
    paintTurningArc(p, this, QRectF(sx, kPv.headerH / 2.0 - 7, 14, 14), 2, t.accent);  // turns while the page is made
  }
  const QRect body = bodyRect();
  const QColor paper = Qt::white;
  if (image_.isNull()) {
    QRectF box = body;
    if (pane_) {
      // The empty page is at most 420 wide, which makes it 594 high in A4 proportion, cut to the
      // body's height if that is less.
      const double w = std::min<double>(body.width(), kPv.paneMaxEmptyW);
      const double h = std::min<double>(body.height(), w / kPv.a4);
      box = QRectF(body.x() + (body.width() - w) / 2.0, body.y() + (body.height() - h) / 2.0, w, h);
    }
    p.setPen(QPen(t.line, 1));
    p.setBrush(dark ? t.card : paper);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kPv.radius, kPv.radius);
    if (miss_ == pdf::PreviewMiss::noData) {
      p.setPen(t.muted);
      p.setFont(fontPx(13));
      p.drawText(box.adjusted(16, 0, -16, 0), Qt::AlignCenter | Qt::TextWordWrap, hintText());
    } else {
      paintSkeleton(p, box);
    }
    return;
  }
  if (contentHeight_ && !pane_) {
    p.setPen(Qt::NoPen);
    p.setBrush(dark ? withAlpha(t.muted, 0.2) : QColor(0xEE, 0xF0, 0xF3));
    p.drawRoundedRect(QRectF(body), kPv.radius, kPv.radius);
  }
  const QRectF img = imageRect();
  // The soft shadow is left out on dark themes, except for content-height documents.
  if (!dark || contentHeight_) {
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(Qt::black, 0.08));
    p.drawRoundedRect(img.adjusted(-1, 1, 3, 4), 6, 6);
  }
  p.setPen(QPen(t.line, 1));
  p.setBrush(paper);
  // White paper one pixel larger than the picture on each side, so its outline stays visible once
  // the picture is drawn over it.
  p.drawRoundedRect(img.adjusted(-1, -1, 1, 1), 6, 6);
  p.drawImage(img, image_);
}

void DocPreviewView::mouseReleaseEvent(QMouseEvent* e) {
  // Without a picture the rectangle is empty and contains nothing, so a click on the hint or
  // skeleton does nothing.
  if (e->button() == Qt::LeftButton && imageRect().contains(e->position())) emit zoomRequested();
}

}  // namespace qirvane
