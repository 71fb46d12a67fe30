#pragma once
// The rules of the scanner page that need no widgets: what a continuous scan is for,
// the handler's answer per code, the per-code repeat guard, the aim box and which of
// several codes in view the user meant.
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace qirvane {

// What a continuous scan is for; gives the page its title and accent.
enum class ScanFeed { sell, find, count, capture };
// The title's key among the extra texts and its English text.
const char* scanFeedTitleKey(ScanFeed f);
const char* scanFeedTitleEnglish(ScanFeed f);
// The accent as #RRGGBB for the light or dark theme.
QString scanFeedAccent(ScanFeed f, bool dark);

// A handler's answer for one code. A plain miss: hit false, no label, qty 0.
struct ScanAck {
  bool hit = false;
  std::optional<QString> label;  // the toast's text; none: no toast
  double qty = 0;
  friend bool operator==(const ScanAck&, const ScanAck&) = default;
};

// The per-code repeat guard of a continuous scan: a code is taken again only once
// 800 ms have passed since its handler finished and since its last refused sighting.
class ScanDebounce {
 public:
  static constexpr qint64 kWindowMs = 800;
  // Records now as the code's last time (also when refusing); true when there was none
  // or at least the window has passed.
  bool accept(const QString& code, qint64 nowMs);
  void touch(const QString& code, qint64 atMs) { lastSeen_.insert(code, atMs); }
  int size() const { return int(lastSeen_.size()); }

 private:
  QHash<QString, qint64> lastSeen_;
};

// One code the camera saw: its raw text (may be empty) and corner points in image pixels.
struct ScanBarcode {
  std::optional<QString> rawValue;
  QList<QPointF> corners;
};
// One camera frame's findings.
struct ScanCapture {
  QList<ScanBarcode> barcodes;
  QSizeF imageSize;
};

// The aim rectangle in the view: at most 280 wide (0.68 of the view), 0.52 of its width
// high but no more than 0.3 of the view, centred (40 higher in continuous mode). None
// for a view without a finite positive size.
std::optional<QRectF> aimBoxFor(const QSizeF& view, bool continuous);
// The aim box's centre in the camera image's pixels, the preview covering the view and
// centred; the image centre when it cannot be worked out; none for an empty image.
std::optional<QPointF> aimPointInImage(const QSizeF& image, const QSizeF& view, const std::optional<QRectF>& aimBox);
// The mean of the corners; none without corners.
std::optional<QPointF> barcodeCentre(const ScanBarcode& b);
// The non-empty code nearest the aim point (a tie keeps the earlier one); without
// corners or aim point, the first non-empty one; none when every value is empty.
std::optional<QString> pickAimedCode(const QList<ScanBarcode>& barcodes, const std::optional<QPointF>& aimPoint);

// "hits · total": the total without decimals when whole, else with two.
QString scanRunningCount(int hits, double qtyTotal);

}  // namespace qirvane
