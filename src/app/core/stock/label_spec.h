#pragma once
// Price labels as values: the label specification a business keeps on this device, the
// papers and sticker sizes with their sheet grids, labels per product spread into
// pages, and how one label's area is shared between its text lines and its code.
// Lengths are millimetres. Nothing here reads or writes storage or draws.
#include <QList>
#include <QString>

#include <optional>

#include "core/stock/label_codes.h"

namespace qirvane {

enum class LabelCodeSource { apna, saved };
enum class LabelSymbology { qr, bar };

struct LabelPage {
  QString key;
  QString name;
  double widthMm = 0;
  double heightMm = 0;  // 0: a continuous roll, one label a page
  bool isRoll() const { return heightMm <= 0; }
  QString dims() const;
  QString label() const;
};

struct LabelSize {
  QString key;
  double widthMm = 0;
  double heightMm = 0;
  QString caption;
  QString pageKey;
  int cols = 0;
  int rows = 0;
  double marginLeftMm = 0;
  double marginTopMm = 0;
  double pitchXMm = 0;
  double pitchYMm = 0;
  QString label() const;
};

struct LabelPreset {
  QString key;
  bool isRoll = false;
  double widthMm = 0;
  double heightMm = 0;
  int cols = 1;
  int rows = 1;
  double marginLeftMm = 0;
  double marginTopMm = 0;
  double pitchXMm = 0;
  double pitchYMm = 0;
  QString pageKey;
  double pageWidthMm = 0;
  double pageHeightMm = 0;
  QString label;
};

struct LabelSpec {
  QString presetKey = QStringLiteral("a4_65");
  QString pageKey;
  LabelCodeSource source = LabelCodeSource::saved;
  LabelSymbology symbology = LabelSymbology::bar;
  bool showShop = true;
  bool showName = true;
  bool showRate = true;
  bool showDigits = true;

  // Never fails: anything unreadable gives the default, field by field.
  static LabelSpec decode(const std::optional<QString>& text);
  // {"size","page","src","sym","shop","name","rate","digits"} in that order.
  QString encode() const;
  LabelPreset preset() const;
  LabelPage page() const;
  bool digitsOn() const { return showDigits; }
  friend bool operator==(const LabelSpec&, const LabelSpec&) = default;
};

struct LabelItem {
  QString name;
  qint64 pricePaisa = 0;
  QString code;
  std::optional<QString> digits;
  friend bool operator==(const LabelItem&, const LabelItem&) = default;
};

struct LabelRun {
  LabelItem item;
  int count = 0;
  friend bool operator==(const LabelRun&, const LabelRun&) = default;
};

struct LabelTextLine {
  QString text;
  double sizeMm = 0;
  double heightMm = 0;
  bool bold = false;
  bool muted = false;
  friend bool operator==(const LabelTextLine&, const LabelTextLine&) = default;
};

struct LabelLayout {
  double gapMm = 0;
  double textWidthMm = 0;
  double textHeightMm = 0;
  double lineGapMm = 0;
  QList<LabelTextLine> lines;
  double codeWidthMm = 0;
  double codeHeightMm = 0;
  double quietMm = 0;
  bool tooSmall = false;
  std::optional<LabelTextLine> digitsLine;
};

QString labelSpecKey(const QString& businessId);
const QList<LabelPage>& labelPages();
std::optional<LabelPage> labelPageOrNull(const QString& key);
QString labelPageKeyFor(const QString& sizeKey);
QList<LabelSize> labelSizesForPage(const QString& pageKey);
LabelPreset resolveLabelPreset(const QString& pageKey, const QString& sizeKey);
QString labelMm(double mm, bool round = false);
double labelInsetMm(const LabelPreset& preset);
QList<LabelItem> labelFlatten(const QList<LabelRun>& runs);
inline QList<LabelItem> labelRollPages(const QList<LabelRun>& runs) { return labelFlatten(runs); }
QList<QList<std::optional<LabelItem>>> labelSheetPages(const QList<LabelRun>& runs, const LabelSpec& spec);
int labelTotalCount(const QList<LabelRun>& runs);
int labelSheetCount(const QList<LabelRun>& runs, const LabelSpec& spec);
LabelLayout labelLayoutFor(int modules, const QString& digits, const QString& name, const QString& price, const QString& shop,
                           const LabelSpec& spec, double heightMm, double widthMm);

}  // namespace qirvane
