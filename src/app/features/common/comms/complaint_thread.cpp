/*
 * Turns a complaint's updates into the rows of a chat thread and paints them in a list: day
 * headings, status changes and message bubbles. The updates are first flattened into items, which
 * the list model holds; the delegate then reads each item from the model for measuring, painting
 * and finding photos. Two delegate flags choose the look: one swaps the bubble style, the other
 * puts a status and its note on one line. Row height, painting and photo clicks rest on the same
 * geometry helpers, so a change to a margin or font in one has to be matched in the others.
 */
#include "features/common/comms/complaint_thread.h"

#include <QGuiApplication>
#include <QListView>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "core/format/date_format.h"
#include "core/l10n/language_notifier.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/comms/complaint_pieces.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/stored_image.h"

namespace qirvane {

using db::ComplaintUpdate;

// One update can yield two rows, its day heading and its own row, so the prefixes keep their keys
// apart: a message "u1" that opens a day gives "day:u1" and "u1".
QString ComplaintThreadItem::key() const {
  switch (kind) {
    case Kind::day: return QStringLiteral("day:") + update.id();
    case Kind::status: return QStringLiteral("st:") + update.id();
    case Kind::bubble: break;
  }
  return update.id();
}

// Expects the updates in time order, because each day is compared only with the one before it;
// mixed days would repeat their headings. Messages on Monday, Monday and Tuesday give five rows:
// day, bubble, bubble, day, bubble. No updates give no rows.
QList<ComplaintThreadItem> buildComplaintThread(const QList<ComplaintUpdate>& updates,
                                                const std::optional<QString>& linkedUserId) {
  QList<ComplaintThreadItem> out;
  std::optional<QDate> lastDay;
  // Without a linked user, or with an empty id, no update can count as the customer's and every
  // bubble goes to the shop's side.
  const bool linked = linkedUserId && !linkedUserId->isEmpty();
  for (const ComplaintUpdate& u : updates) {
    // The day is taken in local time, so an update at 23:30 UTC falls under the next day for a
    // reader one hour ahead.
    const QDate day = u.createdAt().toLocalTime().date();
    if (!lastDay || *lastDay != day) out.append({ComplaintThreadItem::Kind::day, u, true});
    lastDay = day;
    if (u.kind() == QLatin1String("status")) {
      out.append({ComplaintThreadItem::Kind::status, u, true});
      continue;
    }
    const bool customer = linked && u.createdBy() == linkedUserId;
    out.append({ComplaintThreadItem::Kind::bubble, u, !customer});
  }
  return out;
}

// A status update that carries no new status reads as "pending"; paint uses the same fallback for
// the colour, so words and colour agree.
QString complaintStatusLine(const Strings& s, const ComplaintUpdate& update) {
  return s[Txt::statusChangedTo] + QLatin1Char(' ') +
         complaintStatusLabel(s, update.newStatus().value_or(QStringLiteral("pending")));
}

// ---- Painted thread ----------------------------------------------------------------

namespace {
// Size of a photo in the shop style. bubbleSize reserves this space and photoRects places the
// boxes in it.
constexpr int kPhotoW = 200;
constexpr int kPhotoH = 160;
// `px` logical pixels, halves kept (10.5 is not drawn as 11).
QFont threadFont(qreal px, int weight = 400) {
  QFont f;
  // Pixels become points at 96 to the inch, so 14 gives 10.5 pt. setPixelSize takes whole numbers
  // only and would lose the halves.
  f.setPointSizeF(px * 0.75);
  f.setWeight(QFont::Weight(weight));
  return f;
}
}  // namespace

// The model is used unchecked and must outlive the delegate's use of it; without a container the
// photos are painted as placeholders.
ComplaintThreadDelegate::ComplaintThreadDelegate(ProviderContainer* container,
                                                 const WatchedListModel<ComplaintThreadItem>* model, QObject* parent)
    : QStyledItemDelegate(parent), container_(container), model_(model) {}

namespace {
constexpr qreal kCustomerPhoto = 96;
constexpr qreal kCustomerPhotoGap = 6;
constexpr qreal kCustomerPadX = 12;
constexpr qreal kCustomerPadY = 9;
}  // namespace

// Lays out photo grid, text and date from top to bottom, in coordinates that start at the bubble's
// own corner. Callers shift the boxes by the top-left of bubbleRect and must pass the same width,
// or the parts no longer fit the bubble.
ComplaintThreadDelegate::CustomerBubble ComplaintThreadDelegate::customerBubble(const ComplaintThreadItem& item,
                                                                                int width) const {
  CustomerBubble out;
  const qreal maxW = std::max(140.0, width * 0.78);
  const qreal room = maxW - 2 * kCustomerPadX;
  const qsizetype photos = decodeImageKeys(item.update.imagesJson()).size();
  const QString text = item.update.body().value_or(QString()).trimmed();
  const QString date = formatDate(item.update.createdAt());
  // A row of n tiles has n - 1 gaps, hence the one gap added to the room. A width of 360 gives a
  // room of 256.8, and 262.8 / 102 makes two tiles per row.
  const int perRow = std::max(1, int((room + kCustomerPhotoGap) / (kCustomerPhoto + kCustomerPhotoGap)));
  qreal inner = 0, y = kCustomerPadY;
  for (qsizetype i = 0; i < photos; ++i) {
    const int col = int(i % perRow), row = int(i / perRow);
    const QRectF box(kCustomerPadX + col * (kCustomerPhoto + kCustomerPhotoGap),
                     kCustomerPadY + row * (kCustomerPhoto + kCustomerPhotoGap), kCustomerPhoto, kCustomerPhoto);
    out.photos.append(box);
    // `inner` collects the widest content without padding, so the bubble shrinks to fit: two tiles
    // side by side make it 198.
    inner = std::max(inner, box.right() - kCustomerPadX);
  }
  // The last photo is in the lowest row, so its bottom is that of the whole grid, even when that
  // row is not full.
  if (!out.photos.isEmpty()) y = out.photos.last().bottom() + (text.isEmpty() ? 0 : kCustomerPhotoGap);
  if (!text.isEmpty()) {
    const QRect r = QFontMetrics(threadFont(14)).boundingRect(QRect(0, 0, int(room), 100000), Qt::TextWordWrap, text);
    out.text = QRectF(kCustomerPadX, y, r.width(), r.height());
    inner = std::max<qreal>(inner, r.width());
    y = out.text.bottom();
  }
  const QFontMetricsF dm(threadFont(10.5));
  out.date = QRectF(kCustomerPadX, y + 2, dm.horizontalAdvance(date), dm.height());
  inner = std::max(inner, out.date.width());
  out.size = QSizeF(std::min(maxW, inner + 2 * kCustomerPadX), out.date.bottom() + kCustomerPadY);
  // The final width is known only now. Text and date are stretched to all of it, so that leading
  // alignment works across the bubble and not just within the measured text.
  out.text.setWidth(out.size.width() - 2 * kCustomerPadX);
  out.date.setWidth(out.size.width() - 2 * kCustomerPadX);
  return out;
}

// In the shop style the photos stand in one column with the text and the clock below. The paddings
// here are repeated in paint, which has to wrap the text at the same width to stay within this
// height.
QSizeF ComplaintThreadDelegate::bubbleSize(const ComplaintThreadItem& item, int width) const {
  if (customerBubbles_) return customerBubble(item, width).size;
  const qreal maxW = std::max(120.0, width * 0.78);
  const QStringList photos = decodeImageKeys(item.update.imagesJson());
  const QString text = item.update.body().value_or(QString());
  const QFontMetrics tm(threadFont(14.5));
  const QFontMetrics cm(threadFont(10));
  qreal w = 0, h = 0;
  if (!photos.isEmpty()) {
    w = kPhotoW + 8;
    // Each photo adds its height and a gap of 4 below it, after a first gap of 4: two photos take
    // 4 + 2 * 164 = 332.
    h = 4 + photos.size() * (kPhotoH + 4);
  } else {
    h = 8;
  }
  // Under photos the text wraps at 188, which with its padding of 20 is exactly the 208 of the
  // photo column, so text does not normally widen the bubble.
  const qreal textRoom = (photos.isEmpty() ? maxW - 22 : kPhotoW - 12);
  if (!text.isEmpty()) {
    const QRect r = tm.boundingRect(QRect(0, 0, int(textRoom), 10000), Qt::TextWordWrap, text);
    w = std::max(w, r.width() + (photos.isEmpty() ? 22.0 : 20.0));
    h += r.height() * 1.05 + (photos.isEmpty() ? 0 : 2);
  }
  // Keeps a very short message, such as one letter, wide enough for its clock.
  const qreal clockW = cm.horizontalAdvance(QStringLiteral("00:00")) + 22;
  w = std::max(w, clockW);
  h += 3 + cm.height() + (photos.isEmpty() ? 6 : 6);
  return {std::min(w, maxW), h};
}

// The clip is set between save and restore, so it rounds this photo only and does not cut what is
// painted next.
void ComplaintThreadDelegate::paintPhoto(QPainter* p, const QRectF& box, const QString& key, qreal radius) const {
  QPainterPath clip;
  clip.addRoundedRect(box, radius, radius);
  p->save();
  p->setClipPath(clip);
  std::optional<QByteArray> bytes;
  if (container_) {
    const ImageSourceSeam& seam = container_->read(imageSourceSeamProvider);
    if (seam.peekImage) bytes = seam.peekImage(key, true);
  }
  // Missing bytes and bytes that do not decode both end in a null image, and so in the
  // placeholder.
  const QImage img = bytes ? QImage::fromData(*bytes) : QImage();
  if (!img.isNull()) paintImageBytes(p, box, img, ImageFit::cover);
  else paintImagePlaceholder(p, box);
  p->restore();
}

QSize ComplaintThreadDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const ComplaintThreadItem& item = model_->rowAt(index.row());
  // The view may ask for a size before the row has a width; 360 then stands in, since the text
  // needs some width to wrap at.
  const int width = option.rect.width() > 0 ? option.rect.width() : 360;
  switch (item.kind) {
    case ComplaintThreadItem::Kind::day: return {width, 44};
    case ComplaintThreadItem::Kind::status: {
      // Trimmed as in paint, so a note of blanks alone reserves no second line.
      const bool note = !item.update.body().value_or(QString()).trimmed().isEmpty();
      return {width, note && !oneLineStatus_ ? 70 : 50};
    }
    case ComplaintThreadItem::Kind::bubble: break;
  }
  // bubbleRect starts 3 below the row's top, so the extra 6 leaves 3 above and 3 below. Rounding
  // up keeps a fraction of the height from being cut off.
  return {width, int(std::ceil(bubbleSize(item, width).height())) + 6};
}

QRectF ComplaintThreadDelegate::bubbleRect(const ComplaintThreadItem& item, const QRect& rect) const {
  const QSizeF size = bubbleSize(item, rect.width());
  // Shop bubbles sit on the end side: right in a left-to-right layout, left in a right-to-left
  // one. Customer bubbles take the opposite side.
  const bool right = item.shop != (QGuiApplication::layoutDirection() == Qt::RightToLeft);
  return QRectF(right ? rect.right() - size.width() : rect.left(), rect.top() + 3, size.width(), size.height());
}

// Answers one box per photo key, in key order and in the coordinates of `rect`, so box i belongs
// to key i. Day and status rows have none, whatever their update holds.
QList<QRectF> ComplaintThreadDelegate::photoRects(const ComplaintThreadItem& item, const QRect& rect) const {
  QList<QRectF> out;
  if (item.kind != ComplaintThreadItem::Kind::bubble) return out;
  const QRectF b = bubbleRect(item, rect);
  if (customerBubbles_) {
    for (const QRectF& box : customerBubble(item, rect.width()).photos) out.append(box.translated(b.topLeft()));
    return out;
  }
  const int n = int(decodeImageKeys(item.update.imagesJson()).size());
  for (int i = 0; i < n; ++i) out.append(QRectF(b.left() + 4, b.top() + 4 + i * (kPhotoH + 4), kPhotoW, kPhotoH));
  return out;
}

// Each kind of row has its own branch, and all of them undo the painter's changes before leaving.
// The heights assumed here come from sizeHint, so an offset changed here may need a new row height
// there.
void ComplaintThreadDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const ComplaintThreadItem& item = model_->rowAt(index.row());
  const QirvaneTheme& t = ThemeController::instance().theme();
  const Strings& s = currentStrings();
  const QRect r = option.rect;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  if (item.kind == ComplaintThreadItem::Kind::day) {
    const QString label = complaintDayLabel(s, item.update.createdAt());
    const QFont f = threadFont(11.5, 600);
    const QFontMetrics fm(f);
    const qreal w = fm.horizontalAdvance(label) + 24;
    const QRectF pill(r.center().x() - w / 2, r.top() + 10, w, fm.height() + 8);
    p->setPen(Qt::NoPen);
    p->setBrush(t.sky.selected);
    p->drawRoundedRect(pill, 12, 12);
    p->setFont(f);
    p->setPen(t.sky.ink);
    p->drawText(pill, Qt::AlignCenter, label);
  } else if (item.kind == ComplaintThreadItem::Kind::status) {
    const QString status = item.update.newStatus().value_or(QStringLiteral("pending"));
    const QColor c = complaintStatusColor(t, status);
    const QString line = complaintStatusLine(s, item.update);
    const QString note = item.update.body().value_or(QString()).trimmed();
    if (oneLineStatus_) {
      const QString text = note.isEmpty() ? line : line + QStringLiteral(" — ") + note;
      const QFont f = threadFont(12, 700);
      // Measured on the device drawn on, so that a line that fits is never cut short.
      const QFontMetricsF fm(f, p->device());
      // The pill hugs its text but stays 12 away from each side of the row. In a row of 360, text
      // of 200 gives 230 and very long text stops at 336.
      const qreal w = std::min<qreal>(r.width() - 24, std::ceil(fm.horizontalAdvance(text)) + 30);
      const qreal h = fm.height() + 12;
      const QRectF pill(r.center().x() - w / 2, r.top() + (r.height() - h) / 2, w, h);
      QColor fill = c;
      fill.setAlphaF(t.brightness == Brightness::dark ? 0.18 : 0.12);
      p->setPen(Qt::NoPen);
      p->setBrush(fill);
      p->drawRoundedRect(pill, h / 2, h / 2);
      p->setFont(f);
      p->setPen(c);
      // The text loses 14 at each end, 28 in all, while the pill was given 30 more than the text;
      // the 2 to spare keep rounding from eliding a line that fits.
      p->drawText(pill.adjusted(14, 0, -14, 0), Qt::AlignCenter, fm.elidedText(text, Qt::ElideRight, w - 28));
      p->restore();
      return;
    }
    const QFont lf = threadFont(12, 800);
    const QFont nf = threadFont(11.5);
    const QFontMetrics lm(lf), nm(nf);
    // As wide as the longer of the two lines plus padding; whichever line exceeds the capped width
    // is elided below.
    const qreal w = std::min<qreal>(r.width() - 24, std::max(lm.horizontalAdvance(line), note.isEmpty() ? 0 : nm.horizontalAdvance(note)) + 24);
    const qreal h = 12 + lm.height() + (note.isEmpty() ? 0 : nm.height() + 2);
    const QRectF box(r.center().x() - w / 2, r.top() + 8, w, h);
    QColor fill = c;
    fill.setAlphaF(0.12);
    QColor border = c;
    border.setAlphaF(0.45);
    p->setPen(QPen(border, 1));
    p->setBrush(fill);
    p->drawRoundedRect(box, 14, 14);
    p->setFont(lf);
    p->setPen(c);
    p->drawText(QRectF(box.left() + 12, box.top() + 6, box.width() - 24, lm.height()), Qt::AlignCenter,
                lm.elidedText(line, Qt::ElideRight, int(box.width() - 24)));
    if (!note.isEmpty()) {
      p->setFont(nf);
      p->setPen(t.sky.muted);
      p->drawText(QRectF(box.left() + 12, box.top() + 6 + lm.height() + 2, box.width() - 24, nm.height()), Qt::AlignCenter,
                  nm.elidedText(note, Qt::ElideRight, int(box.width() - 24)));
    }
  } else if (customerBubbles_) {
    const QRectF b = bubbleRect(item, r);
    // Laid out at the row's width, as bubbleRect did, so that these parts match the bubble's size.
    const CustomerBubble parts = customerBubble(item, r.width());
    // item.shop marks the tinted bubble on the end side: here the customer's own.
    p->setPen(item.shop ? QPen(Qt::NoPen) : QPen(t.sky.line, 1));
    p->setBrush(item.shop ? t.sky.selected : t.sky.card);
    // Half a pixel inwards, so the outline, 1 wide, stays inside the bubble's bounds.
    p->drawRoundedRect(b.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    const QStringList photos = decodeImageKeys(item.update.imagesJson());
    for (int i = 0; i < parts.photos.size() && i < photos.size(); ++i)
      paintPhoto(p, parts.photos[i].translated(b.topLeft()), photos[i], 10);
    const QString text = item.update.body().value_or(QString()).trimmed();
    const Qt::Alignment side = Qt::AlignLeading | Qt::AlignTop;
    if (!text.isEmpty()) {
      p->setFont(threadFont(14));
      p->setPen(t.sky.ink);
      p->drawText(parts.text.translated(b.topLeft()), Qt::TextWordWrap | side, text);
    }
    p->setFont(threadFont(10.5));
    p->setPen(t.sky.muted);
    p->drawText(parts.date.translated(b.topLeft()), side, formatDate(item.update.createdAt()));
  } else {
    const QRectF b = bubbleRect(item, r);
    const bool right = item.shop != (QGuiApplication::layoutDirection() == Qt::RightToLeft);
    // Corners of 16, the speaker's lower corner 4.
    QPainterPath path;
    const qreal big = 16, small = 4;
    // `right` is the side on the screen, with the layout direction already counted in, so the
    // small corner follows the bubble when the layout is mirrored.
    const qreal bl = right ? big : small, br = right ? small : big;
    path.moveTo(b.left() + big, b.top());
    path.lineTo(b.right() - big, b.top());
    path.quadTo(b.right(), b.top(), b.right(), b.top() + big);
    path.lineTo(b.right(), b.bottom() - br);
    path.quadTo(b.right(), b.bottom(), b.right() - br, b.bottom());
    path.lineTo(b.left() + bl, b.bottom());
    path.quadTo(b.left(), b.bottom(), b.left(), b.bottom() - bl);
    path.lineTo(b.left(), b.top() + big);
    path.quadTo(b.left(), b.top(), b.left() + big, b.top());
    p->setPen(QPen(item.shop ? t.sky.selected : t.sky.line, 1));
    p->setBrush(item.shop ? t.sky.selected : t.sky.card);
    p->drawPath(path);
    const QStringList photos = decodeImageKeys(item.update.imagesJson());
    const QList<QRectF> boxes = photoRects(item, r);
    for (int i = 0; i < boxes.size() && i < photos.size(); ++i) paintPhoto(p, boxes[i], photos[i], 12);
    // From here `y` is the running top of the next part: 8 below the bubble's top without photos,
    // otherwise 4 below the last one, which is 168 down for a single photo.
    qreal y = photos.isEmpty() ? b.top() + 8 : (boxes.isEmpty() ? b.top() : boxes.last().bottom() + 4);
    const qreal x = photos.isEmpty() ? b.left() + 12 : b.left() + 10;
    // The same paddings as in bubbleSize, 22 or 20. A narrower width here could wrap the text into
    // more lines than the bubble has height for.
    const qreal w = photos.isEmpty() ? b.width() - 22 : b.width() - 20;
    const QString text = item.update.body().value_or(QString());
    if (!text.isEmpty()) {
      const QFont f = threadFont(14.5);
      p->setFont(f);
      p->setPen(t.sky.ink);
      const QRect tr = QFontMetrics(f).boundingRect(QRect(0, 0, int(w), 10000), Qt::TextWordWrap, text);
      // The factor 1.05 is also in bubbleSize; the two must change together, or the clock leaves
      // its place at the bottom.
      const qreal h = tr.height() * 1.05;
      p->drawText(QRectF(x, y + (photos.isEmpty() ? 0 : 2), w, h), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
      y += h + (photos.isEmpty() ? 0 : 2);
    }
    const QFont cf = threadFont(10);
    p->setFont(cf);
    p->setPen(t.sky.muted);
    p->drawText(QRectF(x, y + 3, w, QFontMetrics(cf).height()), Qt::AlignRight | Qt::AlignVCenter,
                complaintClock(item.update.createdAt()));
  }
  p->restore();
}

// The model belongs to `owner` and the delegate to the list. As the delegate keeps a plain pointer
// to the model, the model is made first and `owner` must last as long as the list paints.
ComplaintThreadView newComplaintThreadView(ProviderContainer& container, QWidget* parent, QWidget* owner, const QString& objectName) {
  ComplaintThreadView v{};
  v.list = newPaintedList(parent, false, true);
  v.list->setObjectName(objectName);
  // The model's value function answers nothing, because the delegate takes whole items through
  // rowAt.
  v.model = new WatchedListModel<ComplaintThreadItem>(
      nullptr, [](const ComplaintThreadItem& i) { return i.key(); }, [](const ComplaintThreadItem&, int) { return QVariant(); },
      owner);
  v.list->setModel(v.model);
  v.delegate = new ComplaintThreadDelegate(&container, v.model, v.list);
  v.list->setItemDelegate(v.delegate);
  QListView* list = v.list;
  WatchedListModel<ComplaintThreadItem>* model = v.model;
  ComplaintThreadDelegate* delegate = v.delegate;
  // The photo boxes are worked out anew at each click from the row's present rectangle, so they
  // stay right after scrolling or resizing. A click beside the photos, or on a row without them,
  // opens nothing.
  onRowClick(list, owner, [owner, list, model, delegate](const QModelIndex& i, QPoint at) {
    const ComplaintThreadItem& item = model->rowAt(i.row());
    const QList<QRectF> boxes = delegate->photoRects(item, list->visualRect(i));
    const QStringList keys = decodeImageKeys(item.update.imagesJson());
    for (int k = 0; k < boxes.size() && k < keys.size(); ++k)
      if (boxes[k].contains(at)) previewComplaintPhoto(owner, keys[k]);
  });
  return v;
}

}  // namespace qirvane
