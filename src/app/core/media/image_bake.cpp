/*
 * Turns picture bytes into edited picture bytes and works out the crop frame. bakeImage decodes,
 * turns, applies an optional colour matrix and encodes again; the output format is chosen by
 * looking back at the source bytes. Filters made of several colour steps are multiplied into one
 * matrix first, so they cost a single pass over the pixels. The crop functions are plain
 * arithmetic on rectangles and keep no state; they take an optional aspect, and a missing or
 * non-positive one means a free frame.
 */
#include "core/media/image_bake.h"

#include <QBuffer>
#include <QImageReader>
#include <QTransform>

#include <algorithm>
#include <cmath>

#include "core/util/images.h"

namespace qirvane {

ColorMatrix identityColorMatrix() {
  ColorMatrix m{};
  // Rows are five entries long, so the diagonal sits at indices 0, 6, 12 and 18.
  for (int i = 0; i < 4; ++i) m[size_t(i * 5 + i)] = 1;
  return m;
}

ColorMatrix mulColorMatrix(const ColorMatrix& a, const ColorMatrix& b) {
  // Row i of a times column j of b, with the implicit fifth row 0, 0, 0, 0, 1.
  const auto bAt = [&](int row, int col) -> double {
    // Without this row the offsets of a would be lost: for j = 4 it is the k = 4 term that adds
    // a's own offset to the sum.
    if (row == 4) return col == 4 ? 1 : 0;
    return b[size_t(row * 5 + col)];
  };
  ColorMatrix out{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 5; ++j) {
      double sum = 0;
      for (int k = 0; k < 5; ++k) sum += a[size_t(i * 5 + k)] * bAt(k, j);
      out[size_t(i * 5 + j)] = sum;
    }
  return out;
}

namespace {

// Each colour row sums to 1, so a grey such as 128, 128, 128 comes out unchanged and only
// differences between the channels grow.
ColorMatrix bakeSaturationMatrix() {
  return {1.11811, -0.10728, -0.01083, 0, 0,  //
          -0.03189, 1.04272, -0.01083, 0, 0,  //
          -0.03189, -0.10728, 1.13917, 0, 0,  //
          0, 0, 0, 1, 0};
}

// The offset is in colour units: 128 becomes 1.06 * 128 - 3.68 = 132, while 0 becomes -3.68 and
// ends as 0 once applyColorMatrix clamps it.
ColorMatrix bakeContrastBrightnessMatrix() {
  return {1.06, 0, 0, 0, -3.68,  //
          0, 1.06, 0, 0, -3.68,  //
          0, 0, 1.06, 0, -3.68,  //
          0, 0, 0, 1, 0};
}

// Three equal rows give red, green and blue the same value; the weights sum to 1, so white stays
// at 255.
ColorMatrix bakeGreyMatrix() {
  const double r = 0.2126, g = 0.7152, b = 0.0722;
  return {r, g, b, 0, 0, r, g, b, 0, 0, r, g, b, 0, 0, 0, 0, 0, 1, 0};
}

// Index 12 is row 2, column 2, the gain of blue on itself. Green and alpha pass through unchanged.
ColorMatrix bakeScaleMatrix(double red, double blue) {
  ColorMatrix m = identityColorMatrix();
  m[0] = red;
  m[12] = blue;
  return m;
}

}  // namespace

const ColorMatrix& enhanceColorMatrix() {
  // Folding both steps into one matrix means nothing is rounded or clamped between them. It is
  // built on the first call and shared afterwards.
  static const ColorMatrix m = mulColorMatrix(bakeContrastBrightnessMatrix(), bakeSaturationMatrix());
  return m;
}

const std::vector<PhotoFilter>& photoFilters() {
  static const std::vector<PhotoFilter> filters{
      {QStringLiteral("Original"), identityColorMatrix()},
      {QStringLiteral("Enhance"), enhanceColorMatrix()},
      {QStringLiteral("B&W"), bakeGreyMatrix()},
      {QStringLiteral("Warm"), bakeScaleMatrix(1.06, 0.94)},
      {QStringLiteral("Cool"), bakeScaleMatrix(0.96, 1.06)},
  };
  return filters;
}

QImage applyColorMatrix(const QImage& image, const ColorMatrix& m) {
  // ARGB32 holds colours not premultiplied by alpha, so the matrix works on the real channel
  // values, and one pixel is one QRgb, which the cast of the scan line relies on.
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  if (m == identityColorMatrix()) return out;
  const auto clamp = [](double v) { return std::clamp(int(std::lround(v)), 0, 255); };
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const QRgb p = line[x];
      const double c[4] = {double(qRed(p)), double(qGreen(p)), double(qBlue(p)), double(qAlpha(p))};
      int v[4];
      // All four sums read the old pixel from c, so a new red value can't leak into the green or
      // blue of the same pixel.
      for (int i = 0; i < 4; ++i) {
        const double* row = &m[size_t(i * 5)];
        v[i] = clamp(row[0] * c[0] + row[1] * c[1] + row[2] * c[2] + row[3] * c[3] + row[4]);
      }
      line[x] = qRgba(v[0], v[1], v[2], v[3]);
    }
  }
  return out;
}

bool isJpegBytes(const QByteArray& bytes) {
  // The casts matter where char is signed: 0xFF would then read as -1 and never match.
  return bytes.size() > 3 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xD8 && uchar(bytes[2]) == 0xFF;
}

QByteArray encodeEdited(const QImage& image, bool sourceWasJpeg) {
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
  }
  if (!sourceWasJpeg) return png;
  QByteArray jpeg;
  {
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no alpha channel, so the image is flattened before it is saved.
    flattenedOnWhite(image).save(&buffer, "JPEG", 90);
  }
  // An empty result means the JPEG could not be written, and then the PNG is kept; it also wins
  // when both are equally long.
  return !jpeg.isEmpty() && jpeg.size() < png.size() ? jpeg : png;
}

QByteArray bakeImage(const QByteArray& bytes, const std::optional<ColorMatrix>& matrix, int quarterTurns) {
  QImage image = uprightImageFrom(bytes);
  if (image.isNull()) return {};
  // The remainder of a negative number is negative in C++, hence the added 4: -1 gives (-1 + 4) %
  // 4 = 3, a clockwise turn of 270 degrees.
  const int turns = ((quarterTurns % 4) + 4) % 4;
  if (turns != 0) image = image.transformed(QTransform().rotate(90.0 * turns));
  if (matrix) image = applyColorMatrix(image, *matrix);
  return encodeEdited(image, isJpegBytes(bytes));
}

const std::vector<RatioPreset>& ratioPresets() {
  using K = RatioPreset::Kind;
  static const std::vector<RatioPreset> presets{
      {QStringLiteral("Free"), K::free},          {QStringLiteral("Original"), K::original},
      {QStringLiteral("1:1"), K::fixed, 1.0},     {QStringLiteral("4:3"), K::fixed, 4.0 / 3.0},
      {QStringLiteral("3:4"), K::fixed, 3.0 / 4}, {QStringLiteral("16:9"), K::fixed, 16.0 / 9.0},
      {QStringLiteral("9:16"), K::fixed, 9.0 / 16.0},
  };
  return presets;
}

std::optional<double> presetAspect(const RatioPreset& preset, std::optional<double> workingAspect) {
  switch (preset.kind) {
    case RatioPreset::Kind::free:
      return std::nullopt;
    case RatioPreset::Kind::original:
      return workingAspect;
    case RatioPreset::Kind::fixed:
      return preset.ratio;
  }
  return std::nullopt;
}

// A shorter side of 30 gives 12, one of 100 gives 22 and one of 200 gives 44. The result never
// exceeds 0.4 of the shorter side, so the grab zones of two corners can't overlap.
double cropGrabRadius(const QRectF& rect) {
  const double s = std::min(rect.width(), rect.height());
  return std::max(std::min(16.0, 0.4 * s), std::min({0.22 * s, 44.0, 0.35 * s}));
}

std::optional<CropCorner> cropCornerAt(const QRectF& crop, const QPointF& point) {
  if (!(crop.left() < crop.right() && crop.top() < crop.bottom())) return std::nullopt;
  const double r = cropGrabRadius(crop);
  const std::pair<CropCorner, QPointF> corners[] = {{CropCorner::topLeft, crop.topLeft()},
                                                    {CropCorner::topRight, crop.topRight()},
                                                    {CropCorner::bottomLeft, crop.bottomLeft()},
                                                    {CropCorner::bottomRight, crop.bottomRight()}};
  std::optional<CropCorner> best;
  double bestDistance = 0;
  for (const auto& [corner, at] : corners) {
    // The zone is a square around the corner, not a circle: with a radius of 22, a point 20 away
    // on both axes still counts.
    const double dx = std::abs(point.x() - at.x()), dy = std::abs(point.y() - at.y());
    if (dx > r || dy > r) continue;
    const double d = std::hypot(dx, dy);
    if (!best || d < bestDistance) {
      best = corner;
      bestDistance = d;
    }
  }
  return best;
}

QRectF moveCropCorner(const QRectF& crop, CropCorner corner, QPointF delta, const QRectF& bound,
                      std::optional<double> aspect) {
  constexpr double kMin = 40;
  const bool right = corner == CropCorner::topRight || corner == CropCorner::bottomRight;
  const bool bottom = corner == CropCorner::bottomLeft || corner == CropCorner::bottomRight;
  const double sx = right ? 1 : -1, sy = bottom ? 1 : -1;
  // The corner opposite the dragged one stays fixed; all sizes and limits below are measured from
  // it.
  const QPointF anchor(right ? crop.left() : crop.right(), bottom ? crop.top() : crop.bottom());
  const double maxW = right ? bound.right() - anchor.x() : anchor.x() - bound.left();
  const double maxH = bottom ? bound.bottom() - anchor.y() : anchor.y() - bound.top();
  // The sign turns the movement into growth: dragging a left corner by +10 makes the frame 10
  // narrower.
  double w = crop.width() + sx * delta.x();
  double h = crop.height() + sy * delta.y();
  if (!aspect || *aspect <= 0) {
    // With less than 40 of room the limits swap, as std::clamp needs them in order. For maxW = 30
    // the range is 30 to 40, and the later std::min brings the width to 30, so the bound beats the
    // minimum.
    w = std::clamp(w, std::min(kMin, maxW), std::max(kMin, maxW));
    h = std::clamp(h, std::min(kMin, maxH), std::max(kMin, maxH));
    w = std::min(w, maxW);
    h = std::min(h, maxH);
  } else {
    if (std::abs(delta.x()) >= std::abs(delta.y()))
      h = w / *aspect;
    else
      w = h * *aspect;
    w = std::max(w, 1.0);
    h = std::max(h, 1.0);
    // Both sides are scaled by one factor to keep their proportion. Growing comes before shrinking
    // so that the bound has the last word over the minimum size.
    const double grow = std::max({kMin / w, kMin / h, 1.0});
    w *= grow;
    h *= grow;
    // For a frame of 220 by 110 with maxW = 210 and enough height, the factor is 210 / 220 and the
    // result 210 by 105.
    const double shrink = std::min({maxW / w, maxH / h, 1.0});
    w *= shrink;
    h *= shrink;
  }
  return QRectF(right ? anchor.x() : anchor.x() - w, bottom ? anchor.y() : anchor.y() - h, w, h);
}

QRectF initialCropRect(const QRectF& image, std::optional<double> aspect) {
  if (!aspect || *aspect <= 0 || image.isEmpty()) return image;
  QSizeF size(image.width(), image.width() / *aspect);
  // Full width is tried first. A 400 by 300 image with aspect 1 would need a height of 400, so the
  // height leads instead and the frame is 300 by 300.
  if (size.height() > image.height()) size = QSizeF(image.height() * *aspect, image.height());
  QRectF r(QPointF(), size);
  r.moveCenter(image.center());
  return r;
}

}  // namespace qirvane
