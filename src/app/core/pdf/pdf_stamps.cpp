/*
 * Draws a business's stamp and the round two-line marks as images, either as PNG bytes or as
 * blocks for a PDF. Stored settings become a StampDesign, whose map form is both what is saved and
 * what keys the caches. Rendering looks in the PNG cache, measures the design, paints it on a
 * transparent canvas at the wanted scale and keeps the result. The PDF block adds a second cache
 * of images rendered at scale 4. Both caches share one lock, which is held for lookups and inserts
 * and released while drawing.
 */
#include "core/pdf/pdf_stamps.h"

#include <algorithm>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <optional>

#include "core/pdf/pdf_text.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QRegularExpression>

#include <cmath>

namespace qirvane::pdf {

using Json = nlohmann::ordered_json;

namespace {
// Reads a value leniently, so hand-edited or older settings still give text: a phone stored as the
// number 3001234 comes back as "3001234". A missing key and a null both give the fallback; arrays
// and objects come back as their JSON text.
QString textOf(const Json& map, const char* key, const QString& fallback = {}) {
  auto it = map.find(key);
  if (it == map.end() || it->is_null()) return fallback;
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  if (it->is_boolean()) return it->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  if (it->is_number_integer()) return QString::number(it->get<qint64>());
  if (it->is_number()) return QString::number(it->get<double>());
  return QString::fromStdString(it->dump());
}

std::optional<Json> parseSettingsObject(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  // The false argument turns parse exceptions off; bad text yields a discarded value, which the
  // next line catches along with valid JSON that is not an object.
  Json j = Json::parse(text.toStdString(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  return j;
}

// Stamps are drawn on the UI thread (previews) and inside documents built on worker
// threads, so the two picture caches are only touched under this lock; drawing
// happens outside it.
QMutex& stampCacheLock() {
  static QMutex m;
  return m;
}
// Hands out a reference to the shared hash, so the caller must hold stampCacheLock for as long as
// it uses it.
QHash<QString, RenderedStamp>& pngCache() {
  static QHash<QString, RenderedStamp> c;
  return c;
}
QHash<QString, QImage>& pdfCache() {
  static QHash<QString, QImage> c;
  return c;
}
// Returns a copy, so nothing points into the hash once the lock is released. The copy is cheap
// because QImage and QByteArray share their data.
std::optional<RenderedStamp> cachedPng(const QString& key) {
  QMutexLocker lock(&stampCacheLock());
  const auto& cache = pngCache();
  if (auto it = cache.constFind(key); it != cache.cend()) return *it;
  return std::nullopt;
}
void keepPng(const QString& key, const RenderedStamp& stamp) {
  QMutexLocker lock(&stampCacheLock());
  auto& cache = pngCache();
  // The size is tested before the insert, so the cache grows to nine entries and the next insert
  // starts it again from one. Emptying it costs a redraw and nothing else. Two threads that miss
  // on the same key both draw it, and the later insert replaces the earlier.
  if (cache.size() > 8) cache.clear();
  cache.insert(key, stamp);
}

// Gives one spelling per scale for the cache key: 4 becomes "4.0", 0.5 stays "0.5", and a value in
// exponent form is left as it is.
QString scaleText(double s) {
  QString t = QString::number(s, 'g', QLocale::FloatingPointShortest);
  if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e'))) t += QStringLiteral(".0");
  return t;
}

QFont stampFont(double size, bool bold, double spacing = 0) {
  QFont f(QStringLiteral("Nimbus Sans"));
  // Qt rejects point sizes of zero or less, hence the floor. Kerning is off so that a word is as
  // wide as the sum of its letters, which the letter by letter drawing relies on.
  f.setPointSizeF(std::max(0.5, size));
  f.setBold(bold);
  f.setKerning(false);
  f.setHintingPreference(QFont::PreferNoHinting);
  if (spacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
  return f;
}

// The font system sets a font at whole pixels of the stamp's 72 dpi canvas (15.5 would be
// drawn at 16, wider than measured) and leaves out letter spacing there: texts are set ten
// times larger and drawn scaled back, and a spaced Latin line letter by letter at the
// advances it was measured with.
constexpr double kStampTextScale = 10;

// Draws with the baseline starting at the given point. The painter is moved there and scaled down
// by ten, so positions inside are multiplied by ten: a letter due at 8.8 is drawn at 88. The save
// and restore pair keeps this from leaking into the caller's painter.
void stampText(QPainter& p, QPointF baselineStart, const QString& text, double size, double spacing,
               QFont::Weight weight = QFont::Bold) {
  QFont f = stampFont(size * kStampTextScale, true);
  if (weight != QFont::Bold) f.setWeight(weight);
  p.save();
  p.setFont(f);
  p.translate(baselineStart);
  p.scale(1 / kStampTextScale, 1 / kStampTextScale);
  // Urdu letters join and change shape, so they cannot be drawn one at a time, and splitting a
  // surrogate pair would leave two broken halves. Such texts are drawn whole.
  const bool letters =
      spacing != 0 && !pdfHasRtl(text) && std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSurrogate(); });
  if (!letters) {
    p.drawText(QPointF(0, 0), text);
  } else {
    double x = 0;
    for (const QChar c : text) {
      p.drawText(QPointF(x * kStampTextScale, 0), QString(c));
      x += textWidth(QString(c), size, true) + spacing;
    }
  }
  p.restore();
}

// A text already measured: w and h are the space it takes at this size and spacing, so layout code
// can add up lines before anything is drawn.
struct StampLine {
  QString text;
  double size;
  double spacing;
  double w;
  double h;
  // Lines are measured bold; a few are drawn heavier.
  QFont::Weight weight = QFont::Bold;
};

// The drawn width of a stamp text. Latin text has the document font's own advances; Urdu
// is drawn in a face the font system supplies, so it is measured as that face lays it out
// (on a 72 dpi device, where a point is one logical unit).
double stampTextWidth(const QString& text, double size, double spacing = 0) {
  if (!pdfHasRtl(text)) return textWidth(text, size, true, spacing);
  static const QImage device = [] {
    QImage img(1, 1, QImage::Format_ARGB32_Premultiplied);
    img.setDotsPerMeterX(2835);
    img.setDotsPerMeterY(2835);
    return img;
  }();
  return QFontMetricsF(stampFont(size * kStampTextScale, true, spacing), &device).horizontalAdvance(text) / kStampTextScale;
}

// Measures a line and, if it is wider than maxWidth, cuts characters from the end until the rest
// fits together with an ellipsis. The default width is in effect no limit. If not even one
// character fits, only the ellipsis is left.
StampLine tp(const QString& text, double size, double spacing = 0, double maxWidth = 1e9) {
  QString t = text;
  if (stampTextWidth(t, size, spacing) > maxWidth) {
    while (!t.isEmpty() && stampTextWidth(t + QChar(0x2026), size, spacing) > maxWidth) t.chop(1);
    t += QChar(0x2026);
  }
  return {t, size, spacing, stampTextWidth(t, size, spacing), lineHeightFor(size)};
}

// Takes the top left corner of the line; the ascent is added because text is drawn from its
// baseline.
void drawLaid(QPainter& p, const StampLine& l, double left, double top) {
  stampText(p, QPointF(left, top + fontAscent(l.size)), l.text, l.size, l.spacing, l.weight);
}

// Steps down by half a point until the text fits, and stops at 8 even if it is still too wide. The
// caller must therefore use the measured width of the result, not maxWidth.
double fitSize(const QString& text, double start, double maxWidth, double spacing = 0) {
  double size = start;
  while (size > 8) {
    if (stampTextWidth(text, size, spacing) <= maxWidth) break;
    size -= 0.5;
  }
  return size;
}

// With draw false it only returns the size, which lets renderStampPng make a canvas of the right
// size first. Both passes run the same measuring code, so they agree. The width is the widest line
// plus 35.6 on each side; the height is the lines and their gaps plus 23.6 above and below.
QSizeF paintRect(QPainter& p, const StampDesign& s, bool draw) {
  const QString name = s.businessName.toUpper();
  const StampLine n = tp(name, fitSize(name, 24, 240, 2.0), 2.0);
  std::optional<StampLine> prop, phone;
  if (!s.proprietor.isEmpty()) prop = tp(QStringLiteral("Prop: ") + s.proprietor, 15.5);
  if (!s.phone.isEmpty()) phone = tp(s.phone, 14, 1.0);
  const bool divider = prop || phone;
  const double T = std::max({n.w, prop ? prop->w : 0.0, phone ? phone->w : 0.0});
  const double W = T + 71.2;
  const double H = n.h + (divider ? 12 : 0) + (prop ? prop->h + 3 : 0) + (phone ? phone->h + 3 : 0) + 47.2;
  if (!draw) return {W, H};
  // The ink comes in as the caller's pen. It is read before the frame pens replace it and set
  // again before each text, since text is drawn in the pen's colour.
  const QColor ink = p.pen().color();
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(ink, 3.4));
  p.drawRoundedRect(QRectF(2, 2, W - 4, H - 4), 6, 6);
  p.setPen(QPen(ink, 1.2));
  p.drawRoundedRect(QRectF(8.4, 8.4, W - 16.8, H - 16.8), 3, 3);
  p.setPen(ink);
  drawLaid(p, n, (W - n.w) / 2, 23.6);
  double y = 23.6 + n.h;
  // The divider is drawn only when a line follows the name. The 12 units it takes are counted in H
  // under the same condition, so the two must change together.
  if (divider) {
    const StampLine star = tp(QStringLiteral("*"), 13);
    drawLaid(p, star, W / 2 - 65 - 8 - star.w, y);
    p.setPen(QPen(ink, 1.0));
    p.drawLine(QPointF(W / 2 - 65, y + 6), QPointF(W / 2 + 65, y + 6));
    p.setPen(ink);
    drawLaid(p, star, W / 2 + 65 + 8, y);
    y += 12;
  }
  if (prop) {
    drawLaid(p, *prop, (W - prop->w) / 2, y);
    y += prop->h + 3;
  }
  if (phone) drawLaid(p, *phone, (W - phone->w) / 2, y);
  return {W, H};
}

double letterAngle(QChar c, double s) { return (textWidth(QString(c), s, true) + 0.16 * s) / 86.0; }
double arcOf(const QString& t, double s) {
  double a = 0;
  for (QChar c : t) a += letterAngle(c, s);
  return a;
}

void arcText(QPainter& p, QString text, bool top, double size, double maxArc) {
  double s = size;
  while (s > 7.5 && arcOf(text, s) > maxArc) s -= 0.5;
  if (arcOf(text, s) > maxArc) {
    while (text.size() > 3 && arcOf(text + QChar(0x2026), s) > maxArc) {
      text.chop(1);
      while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
    }
    text += QChar(0x2026);
  }
  QList<double> a;
  double span = 0;
  for (QChar c : text) a << letterAngle(c, s);
  for (double x : a) span += x;
  // Theta marks the middle of a letter, so the span runs from the first middle to the last and
  // leaves one letter's angle out. Three letters of 0.2 give a span of 0.4 and stand at -0.2, 0
  // and 0.2. The check keeps last() away from an empty list.
  if (!a.isEmpty()) span -= a.last();
  double theta = -span / 2;
  for (int i = 0; i < text.size(); ++i) {
    if (!text[i].isSpace()) {
      p.save();
      // Theta is zero at the top or the bottom and negative to the left. The lower half turns the
      // other way, so its letters stand upright and read from left to right.
      if (top) {
        p.translate(115 + 86 * std::sin(theta), 115 - 86 * std::cos(theta));
        p.rotate(theta * 180 / M_PI);
      } else {
        p.translate(115 + 86 * std::sin(theta), 115 + 86 * std::cos(theta));
        p.rotate(-theta * 180 / M_PI);
      }
      const double w = textWidth(QString(text[i]), s, true);
      // Shifts the letter by half its width and half its line height, which puts its middle on the
      // circle and not its baseline.
      stampText(p, QPointF(-w / 2, -lineHeightFor(s) / 2 + fontAscent(s)), QString(text[i]), s, 0);
      p.restore();
    }
    theta += a[i];
  }
}

// Takes the first letter of up to three words: "Noor Cloth House Market" gives "NCH". A name
// without words gives an empty string.
QString initials(const QString& name) {
  const QStringList words = name.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  QString out;
  for (int i = 0; i < words.size() && i < 3; ++i) out += words[i].left(1).toUpper();
  return out;
}

// Works in a fixed square of 230 units with its centre at 115, the size renderStampPng assumes
// without measuring. The curved texts run at radius 86, in the band between the rings of 104 and
// 71.
QSizeF paintCircle(QPainter& p, const StampDesign& s) {
  const QColor ink = p.pen().color();
  p.setBrush(Qt::NoBrush);
  p.setRenderHint(QPainter::Antialiasing);
  for (auto [r, w] : {std::pair{111.5, 6.5}, {104.0, 1.8}, {71.0, 1.8}}) {
    p.setPen(QPen(ink, w));
    p.drawEllipse(QPointF(115, 115), r, r);
  }
  p.setPen(ink);
  auto centred = [&](const StampLine& l, double cx, double cy) { drawLaid(p, l, cx - l.w / 2, cy - l.h / 2); };
  // Joined script cannot be bent letter by letter, so it is set straight at the same height, 29
  // being 115 - 86, and cut at 150 wide. The phone does the same at 201, which is 115 + 86.
  if (pdfHasRtl(s.businessName)) centred(tp(s.businessName, 19, 0, 150), 115, 29);
  else arcText(p, s.businessName.toUpper(), true, 19, 2.6);
  if (!s.phone.isEmpty()) {
    if (pdfHasRtl(s.phone)) centred(tp(s.phone, 14, 0, 150), 115, 201);
    else arcText(p, s.phone, false, 14, 2.1);
  }
  const StampLine star = tp(QStringLiteral("*"), 20);
  centred(star, 27, 115);
  centred(star, 203, 115);
  if (!s.proprietor.isEmpty()) {
    const StampLine label = tp(QStringLiteral("PROPRIETOR"), 9, 2.2);
    double size = 21;
    QStringList lines;
    // Shrinks the name until it wraps to two lines at most and stands no taller than 52, but not
    // below 11. If it still needs more lines at 11, the ones after the second are left out.
    while (true) {
      lines = wrapLines(s.proprietor, 134, TextStyle{size, true, ink, 0});
      if (!((lines.size() > 2 || lines.size() * lineHeightFor(size) > 52) && size > 11)) break;
      size -= 0.5;
    }
    if (lines.size() > 2) lines = lines.mid(0, 2);
    const double h = lines.size() * lineHeightFor(size);
    // Centres the name lines plus 14 units for the label on the middle of the stamp.
    const double top = 115 - (14 + h) / 2;
    p.setPen(QPen(ink, 1.5));
    p.drawLine(QPointF(71, top - 7), QPointF(159, top - 7));
    p.setPen(ink);
    drawLaid(p, label, 115 - label.w / 2, top - 4);
    double y = top + 10;
    for (const QString& l : lines) {
      StampLine ll = tp(l, size);
      ll.weight = QFont::ExtraBold;
      drawLaid(p, ll, 115 - ll.w / 2, y);
      y += ll.h;
    }
    p.setPen(QPen(ink, 1.5));
    p.drawLine(QPointF(71, top + h + 15), QPointF(159, top + h + 15));
  } else {
    const QString in = initials(s.businessName);
    // Fitted at bold, drawn extra-bold.
    StampLine mark = tp(in, fitSize(in, 38, 134));
    mark.weight = QFont::ExtraBold;
    centred(mark, 115, 115);
  }
  return {230, 230};
}

QByteArray encodePng(const QImage& img) {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return bytes;
}

QImage canvas(int w, int h) {
  // An image with a zero side is null and cannot be painted on, so each side is at least one
  // pixel. New pixels are not initialised, hence the fill.
  QImage img(std::max(1, w), std::max(1, h), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  img.setDotsPerMeterX(2835);  // 72 dpi: a point is one logical unit
  img.setDotsPerMeterY(2835);
  return img;
}
}  // namespace

// The same map is stored in the settings and dumped for the cache key, so a new field that changes
// the look has to be added here or old pictures would be served.
Json StampDesign::toMap() const {
  Json j = Json::object();
  j["design"] = design.toStdString();
  j["color"] = color.toStdString();
  j["business_name"] = businessName.toStdString();
  j["proprietor"] = proprietor.toStdString();
  j["phone"] = phone.toStdString();
  return j;
}

QString StampDesign::cacheKey() const { return QString::fromStdString(toMap().dump()); }

QColor StampDesign::ink() const {
  // This red serves for "red" and for any name not matched below, so an unknown stored colour
  // still prints.
  QColor c(0xB4, 0x23, 0x18);
  if (color == u"blue") c = QColor(0x1D, 0x4E, 0xD8);
  else if (color == u"black") c = QColor(0x1F, 0x29, 0x37);
  else if (color == u"green") c = QColor(0x15, 0x80, 0x3D);
  c.setAlphaF(0.9);
  return c;
}

// A name is the one thing a stamp cannot do without. The rest falls back: any design other than
// "rect" becomes the circle, a missing colour becomes red, and missing lines stay empty and are
// not drawn.
std::optional<StampDesign> StampDesign::fromMap(const Json& map) {
  if (!map.is_object()) return std::nullopt;
  StampDesign s;
  s.businessName = textOf(map, "business_name").trimmed();
  if (s.businessName.isEmpty()) return std::nullopt;
  auto d = map.find("design");
  s.design = (d != map.end() && d->is_string() && d->get<std::string>() == "rect") ? QStringLiteral("rect") : QStringLiteral("circle");
  s.color = textOf(map, "color", QStringLiteral("red"));
  s.proprietor = textOf(map, "proprietor").trimmed();
  s.phone = textOf(map, "phone").trimmed();
  return s;
}

std::optional<StampDesign> StampDesign::of(const QString& settingsJson) {
  try {
    auto settings = parseSettingsObject(settingsJson);
    if (!settings) return std::nullopt;
    auto it = settings->find("stamp");
    if (it == settings->end() || !it->is_object()) return std::nullopt;
    return fromMap(*it);
  } catch (...) {
    return std::nullopt;
  }
}

// The scale is part of the key, since the same look at two scales is two pictures. The circle at
// scale 4 comes out at 920 by 920 pixels.
RenderedStamp renderStampPng(const StampDesign& look, double scale) {
  const QString key = scaleText(scale) + QLatin1Char(':') + look.cacheKey();
  if (auto hit = cachedPng(key)) return *hit;
  QSizeF size;
  {
    // Measuring the rectangular stamp goes through a function that wants a painter, so it is given
    // a throwaway one of a single pixel.
    QImage probe = canvas(1, 1);
    QPainter p(&probe);
    size = look.design == u"rect" ? paintRect(p, look, false) : QSizeF(230, 230);
  }
  // Rounded up, so a fraction of a pixel does not cut off the edge.
  const int w = static_cast<int>(std::ceil(size.width() * scale));
  const int h = static_cast<int>(std::ceil(size.height() * scale));
  QImage img = canvas(w, h);
  {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale, scale);
    p.setPen(look.ink());
    if (look.design == u"rect") paintRect(p, look, true);
    else paintCircle(p, look);
  }
  RenderedStamp out{h, encodePng(img), w, img};
  keepPng(key, out);
  return out;
}

int stampPngCacheSize() {
  QMutexLocker lock(&stampCacheLock());
  return pngCache().size();
}

BlockPtr customStampPdfWidget(const StampDesign& look, double maxHeight, double maxWidth) {
  const QString key = look.cacheKey();
  QImage img;
  {
    QMutexLocker lock(&stampCacheLock());
    if (auto it = pdfCache().constFind(key); it != pdfCache().cend()) img = *it;
  }
  if (img.isNull()) {
    const RenderedStamp r = renderStampPng(look, 4);
    if (r.image.isNull() || r.h == 0) return nullptr;
    img = r.image;
    QMutexLocker lock(&stampCacheLock());
    auto& cache = pdfCache();
    if (cache.size() > 6) cache.clear();
    cache.insert(key, img);
  }
  const double aspect = double(img.width()) / img.height();
  // Fits by height first and by width if that is too wide. A round stamp in a box 60 high and 40
  // wide starts at 60 by 60 and ends at 40 by 40.
  double w = maxHeight * aspect, h = maxHeight;
  if (w > maxWidth) {
    w = maxWidth;
    h = maxWidth / aspect;
  }
  return std::make_shared<ImageBlock>(img, w, h);
}

QColor markColor(const QString& name) {
  if (name == u"blue") return QColor(0x1D, 0x4E, 0xD8);
  if (name == u"black") return QColor(0x1F, 0x29, 0x37);
  if (name == u"green") return QColor(0x15, 0x80, 0x3D);
  return QColor(0xB2, 0x20, 0x1A);
}

RenderedStamp renderMarkPng(QColor color, const QString& dateText, const QString& line1, const QString& line2) {
  // The "mark:" prefix keeps these keys apart from stamp keys, which begin with a scale, as both
  // kinds share the PNG cache.
  const QString key = QStringLiteral("mark:4.0:%1|%2|%3|%4").arg(line1, line2, dateText, color.name());
  if (auto hit = cachedPng(key)) return *hit;
  QColor stroke = color, ink = color;
  stroke.setAlphaF(0.88);
  ink.setAlphaF(0.95);
  auto fit = [](const QString& t) {
    double s = 56;
    while (s > 8 && textWidth(t, s, true, 1.5) > 192) s -= 0.5;
    return s;
  };
  // Both lines take the smaller of the two fitted sizes, so the longer word sets the size of the
  // pair.
  const double size = std::min(fit(line1), fit(line2));
  QImage img = canvas(1000, 1000);
  {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(4, 4);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(stroke, 5));
    p.drawEllipse(QPointF(125, 125), 121, 121);
    p.setPen(QPen(stroke, 1.6));
    p.drawEllipse(QPointF(125, 125), 108, 108);
    // From here the origin is the middle of the mark. The first line ends at -9, the bar covers
    // -1.6 to 1.6, the second line starts at 8, and the date starts 5 below its end.
    p.translate(125, 125);
    p.setPen(ink);
    const double lh = lineHeightFor(size);
    // Measured in bold; the two lines are drawn heavier than the date.
    auto draw = [&](const QString& t, double s, double spacing, double top, bool heavy) {
      const double w = textWidth(t, s, true, spacing);
      stampText(p, QPointF(-w / 2, top + fontAscent(s)), t, s, spacing, heavy ? QFont::ExtraBold : QFont::Bold);
    };
    draw(line1, size, 1.5, -9 - lh, true);
    p.setPen(Qt::NoPen);
    p.setBrush(stroke);
    p.drawRoundedRect(QRectF(-52, -1.6, 104, 3.2), 2, 2);
    p.setPen(ink);
    draw(line2, size, 1.5, 8, true);
    if (!dateText.isEmpty()) draw(dateText, 13, 1.2, lh + 13, false);
  }
  RenderedStamp out{1000, encodePng(img), 1000, img};
  keepPng(key, out);
  return out;
}

BlockPtr InvoiceStampOverlay::at(double size) const { return std::make_shared<ImageBlock>(image, size, size); }

std::optional<InvoiceStampOverlay> buildInvoiceStampOverlay(bool closed, const QString& colorName, const QString& dateText, bool payment) {
  // With neither flag there is no mark; with both, the closed mark wins.
  if (!closed && !payment) return std::nullopt;
  const QColor c = markColor(colorName);
  const RenderedStamp r = closed ? renderMarkPng(c, dateText, QStringLiteral("KHATA"), QStringLiteral("CLOSED"))
                                 : renderMarkPng(c, dateText, QStringLiteral("PAYMENT"), QStringLiteral("RECEIVED"));
  return InvoiceStampOverlay{r.image};
}

bool khataClosedStampAllowed(const QString& appMode, bool hasPerm) { return appMode == u"employee" ? hasPerm : true; }

Json stampSettingsMerged(const QString& settingsJson, const StampDesign& look) {
  // Unreadable settings start over as an empty object. Readable ones keep their other keys, and an
  // existing stamp is replaced.
  Json settings = parseSettingsObject(settingsJson).value_or(Json::object());
  settings["stamp"] = look.toMap();
  return settings;
}

std::optional<Json> stampSettingsCleared(const QString& settingsJson) {
  auto settings = parseSettingsObject(settingsJson);
  // An empty result tells the caller that there is no stamp to remove and so nothing to save.
  if (!settings || !settings->contains("stamp")) return std::nullopt;
  settings->erase("stamp");
  return settings;
}

}  // namespace qirvane::pdf
