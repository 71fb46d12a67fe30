#pragma once
// The pixel work of the photo editor: colour filters as 4 by 5 matrices over red,
// green, blue and alpha (the fifth column an offset in colour units of 0 to 255),
// quarter turns, the encoding of the result, and the geometry of the crop frame.
#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace qirvane {

using ColorMatrix = std::array<double, 20>;

ColorMatrix identityColorMatrix();
// `a` applied after `b`, each read as a 5 by 5 matrix whose last row is 0, 0, 0, 0, 1.
ColorMatrix mulColorMatrix(const ColorMatrix& a, const ColorMatrix& b);
// Saturation 1.15 first, then contrast 1.06 with brightness -3.68.
const ColorMatrix& enhanceColorMatrix();

struct PhotoFilter {
  QString name;
  ColorMatrix matrix;
};
// "Original", "Enhance", "B&W", "Warm", "Cool".
const std::vector<PhotoFilter>& photoFilters();

// Every pixel through the matrix, clamped to 0..255; the image comes back as ARGB32.
QImage applyColorMatrix(const QImage& image, const ColorMatrix& matrix);

// True when there are more than 3 bytes and they start 0xFF 0xD8 0xFF.
bool isJpegBytes(const QByteArray& bytes);
// The image as PNG, or as JPEG (quality 90, no scaling) when the source was a JPEG
// and the JPEG is shorter.
QByteArray encodeEdited(const QImage& image, bool sourceWasJpeg);
// Turns the picture clockwise by quarter turns and applies the matrix, answering
// encodeEdited's bytes; empty when the bytes are no picture.
QByteArray bakeImage(const QByteArray& bytes, const std::optional<ColorMatrix>& matrix = std::nullopt,
                     int quarterTurns = 0);

// The crop ratios: "Free" (none), "Original" (the photo's own) and five fixed ones.
struct RatioPreset {
  enum class Kind { free, original, fixed };
  QString label;
  Kind kind;
  double ratio = 0;  // width / height of a fixed preset
};
const std::vector<RatioPreset>& ratioPresets();
// The aspect ratio a preset gives the crop frame; none for "Free", and for "Original"
// while the photo's aspect is not known.
std::optional<double> presetAspect(const RatioPreset& preset, std::optional<double> workingAspect);

enum class CropCorner { topLeft, topRight, bottomLeft, bottomRight };
// How near a press must be to grab a corner of the frame: 0.4 of the shorter side
// below 40 px, 16 px up to about 73 px, then 0.22 of it up to 44 px.
double cropGrabRadius(const QRectF& rect);
// The corner within the grab radius nearest to the point (the earlier corner on a tie).
std::optional<CropCorner> cropCornerAt(const QRectF& crop, const QPointF& point);
// Moves one corner by the delta, keeping the frame inside `bound` and at least 40 px
// wide and high; with an aspect the larger of the two delta parts leads.
QRectF moveCropCorner(const QRectF& crop, CropCorner corner, QPointF delta, const QRectF& bound,
                      std::optional<double> aspect);
// The frame a new crop starts with: the whole image, or the largest centred
// rectangle of the aspect inside it.
QRectF initialCropRect(const QRectF& image, std::optional<double> aspect);

}  // namespace qirvane
