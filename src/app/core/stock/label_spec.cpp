/*
 * Keeps the catalogue of papers and label sizes, turns a saved page and size key into full sheet
 * geometry, and works out how labels fill sheets and how the parts of one label share its space.
 * Lookups fall back step by step instead of failing, so unknown or outdated keys still give a
 * printable preset. The settings travel as JSON text that holds only keys and flags, and the
 * geometry is resolved again on each use. Measures are in millimetres throughout.
 */
#include "core/stock/label_spec.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace qirvane {

namespace {

struct RollHeights {
  const char* key;
  QList<double> heights;
};

// Label heights offered per roll; the width comes from the paper. Each key must match a roll in
// labelPages, because a roll without an entry here has no sizes and its labels would resolve to
// another paper.
const QList<RollHeights>& rollHeights() {
  static const QList<RollHeights> r{
      {"roll_25", {12, 15, 20, 25}}, {"roll_32", {19, 25}},         {"roll_38", {20, 25, 30}},     {"roll_40", {25, 30}},
      {"roll_50", {25, 30, 40, 50}}, {"roll_57", {30, 40}},         {"roll_58", {30, 40, 60}},     {"roll_76", {50, 76}},
      {"roll_80", {50, 80}},         {"roll_100", {50, 75, 100, 150}}, {"roll_110", {50, 85}},
  };
  return r;
}

// Sheets with a fixed grid, given as columns, rows, left and top margin, then pitches. For a4_65
// they add up to the paper: 2 * 4.75 + 4 * 40.6 + 38.1 = 210 mm across and 2 * 10.7 + 13 * 21.2 =
// 297 mm down. The first entry is also the last resort of resolveLabelPreset.
const QList<LabelSize>& fixedPresets() {
  static const QList<LabelSize> p{
      {QStringLiteral("a4_65"), 38.1, 21.2, QStringLiteral("65 labels"), QStringLiteral("a4"), 5, 13, 4.75, 10.7, 40.6, 21.2},
      {QStringLiteral("a4_40"), 45.7, 25.4, QStringLiteral("40 labels"), QStringLiteral("a4"), 4, 10, 9.75, 21.5, 48.3, 25.4},
      {QStringLiteral("a4_24"), 63.5, 33.9, QStringLiteral("24 labels"), QStringLiteral("a4"), 3, 8, 7.2, 13.1, 66.0, 33.9},
      {QStringLiteral("a4_21"), 63.5, 38.1, QStringLiteral("21 labels"), QStringLiteral("a4"), 3, 7, 7.2, 15.15, 66.0, 38.1},
      {QStringLiteral("a4_12"), 63.5, 72.0, QStringLiteral("12 labels"), QStringLiteral("a4"), 3, 4, 9.75, 4.5, 63.5, 72.0},
  };
  return p;
}

// Sizes without a grid of their own; presetOf computes one for the paper. The key is made from the
// dimensions, as in lbl_50x30, so changing a size here also changes its key, and settings saved
// with the old key no longer find it.
const QList<LabelSize>& freeSizes() {
  static const QList<LabelSize> f = [] {
    const QList<std::pair<double, double>> dims{{22, 12}, {25, 15}, {30, 20}, {32, 19}, {35, 25},  {38, 25},  {40, 25},
                                                {40, 30}, {50, 25}, {50, 30}, {50, 40}, {58, 40},  {60, 40},  {75, 50},
                                                {100, 50}, {100, 75}, {100, 100}, {100, 150}};
    QList<LabelSize> out;
    for (const auto& [w, h] : dims) {
      LabelSize s;
      s.key = QStringLiteral("lbl_%1x%2").arg(labelMm(w), labelMm(h));
      s.widthMm = w;
      s.heightMm = h;
      out.append(s);
    }
    return out;
  }();
  return f;
}

// Relies on A4 being the first entry of labelPages.
LabelPage a4() { return labelPages().first(); }

// There are three cases: on a roll the label is the page, a size with its own grid copies it, and
// a free size gets a grid computed from the paper.
LabelPreset presetOf(const LabelPage& paper, const LabelSize& size) {
  LabelPreset p;
  p.key = size.key;
  p.widthMm = size.widthMm;
  p.heightMm = size.heightMm;
  p.pageKey = paper.key;
  if (paper.isRoll()) {
    p.isRoll = true;
    p.pageWidthMm = size.widthMm;
    p.pageHeightMm = size.heightMm;
    p.label = paper.name + QStringLiteral(" · ") + labelMm(size.widthMm) + QStringLiteral(" × ") + labelMm(size.heightMm) +
              QStringLiteral(" mm");
    return p;
  }
  p.pageWidthMm = paper.widthMm;
  p.pageHeightMm = paper.heightMm;
  if (size.cols > 0 && size.rows > 0) {
    p.cols = size.cols;
    p.rows = size.rows;
    p.marginLeftMm = size.marginLeftMm;
    p.marginTopMm = size.marginTopMm;
    p.pitchXMm = size.pitchXMm;
    p.pitchYMm = size.pitchYMm;
    p.label = size.label();
    return p;
  }
  // The count leaves 8 mm of the paper unused, and the remainder is split evenly into margins. For
  // 50 x 30 on A4, 202 / 50 gives 4 columns and 289 / 30 gives 9 rows, with margins of 5 and 13.5
  // mm and 36 labels. Labels touch, so the pitch equals the size.
  p.cols = std::max(1, int(std::floor((paper.widthMm - 8) / size.widthMm)));
  p.rows = std::max(1, int(std::floor((paper.heightMm - 8) / size.heightMm)));
  p.marginLeftMm = (paper.widthMm - p.cols * size.widthMm) / 2;
  p.marginTopMm = (paper.heightMm - p.rows * size.heightMm) / 2;
  p.pitchXMm = size.widthMm;
  p.pitchYMm = size.heightMm;
  p.label = size.label() + QStringLiteral(" · ") + QString::number(p.cols * p.rows) + QStringLiteral(" per sheet");
  return p;
}

std::optional<LabelSize> sizeOn(const QString& pageKey, const QString& sizeKey) {
  for (const LabelSize& s : labelSizesForPage(pageKey))
    if (s.key == sizeKey) return s;
  return std::nullopt;
}

// These names are what encode writes and decode compares with, so a change must be made in both
// places and would make saved settings fall back to the defaults.
const char* sourceName(LabelCodeSource s) { return s == LabelCodeSource::apna ? "apna" : "saved"; }
const char* symbologyName(LabelSymbology s) { return s == LabelSymbology::qr ? "qr" : "bar"; }

}  // namespace

QString LabelPage::dims() const {
  if (isRoll()) return labelMm(widthMm, true) + QStringLiteral(" mm");
  return labelMm(widthMm, true) + QStringLiteral(" × ") + labelMm(heightMm, true) + QStringLiteral(" mm");
}

QString LabelPage::label() const { return name + QStringLiteral(" · ") + dims(); }

QString LabelSize::label() const {
  const QString d = labelMm(widthMm) + QStringLiteral(" × ") + labelMm(heightMm) + QStringLiteral(" mm");
  return caption.isEmpty() ? d : caption + QStringLiteral(" · ") + d;
}

const QList<LabelPage>& labelPages() {
  static const QList<LabelPage> pages = [] {
    QList<LabelPage> p{{QStringLiteral("a4"), QStringLiteral("A4"), 210, 297},
                       {QStringLiteral("a5"), QStringLiteral("A5"), 148, 210},
                       {QStringLiteral("a3"), QStringLiteral("A3"), 297, 420},
                       {QStringLiteral("letter"), QStringLiteral("US Letter"), 215.9, 279.4},
                       {QStringLiteral("legal"), QStringLiteral("US Legal"), 215.9, 355.6}};
    // Rolls are entered with height 0, since the length of a page comes from the label size.
    for (const int w : {25, 32, 38, 40, 50, 57, 58, 76, 80, 100, 110})
      p.append({QStringLiteral("roll_%1").arg(w), QStringLiteral("Roll"), double(w), 0});
    return p;
  }();
  return pages;
}

QString labelSpecKey(const QString& businessId) { return QStringLiteral("labels.spec.v1:") + businessId; }

std::optional<LabelPage> labelPageOrNull(const QString& key) {
  for (const LabelPage& p : labelPages())
    if (p.key == key) return p;
  return std::nullopt;
}

// Reads the paper out of a size key: roll_50x30 gives roll_50. A roll width that is not in the
// list, and a key with another prefix such as lbl_50x30, give A4.
QString labelPageKeyFor(const QString& sizeKey) {
  if (sizeKey.startsWith(QStringLiteral("roll_"))) {
    const QString rest = sizeKey.mid(5);
    const qsizetype x = rest.indexOf(QLatin1Char('x'));
    const QString key = QStringLiteral("roll_") + (x < 0 ? rest : rest.left(x));
    if (labelPageOrNull(key)) return key;
  }
  return QStringLiteral("a4");
}

// An unknown page key is treated as A4. On sheets the fixed grids come first, then the free sizes.
QList<LabelSize> labelSizesForPage(const QString& pageKey) {
  const LabelPage paper = labelPageOrNull(pageKey).value_or(a4());
  QList<LabelSize> out;
  if (!paper.isRoll()) {
    for (const LabelSize& s : fixedPresets())
      if (s.pageKey == paper.key) out.append(s);
    // The same 8 mm allowance as in presetOf, so a size offered here fits at least once each way.
    for (const LabelSize& s : freeSizes())
      if (s.widthMm <= paper.widthMm - 8 && s.heightMm <= paper.heightMm - 8) out.append(s);
    return out;
  }
  for (const RollHeights& r : rollHeights()) {
    if (paper.key != QLatin1String(r.key)) continue;
    for (const double h : r.heights) {
      LabelSize s;
      // labelPageKeyFor cuts this key at the x to find the roll again, so the two formats must
      // stay in step.
      s.key = QStringLiteral("roll_") + labelMm(paper.widthMm) + QLatin1Char('x') + labelMm(h);
      s.widthMm = paper.widthMm;
      s.heightMm = h;
      out.append(s);
    }
  }
  return out;
}

// The paper is the named one, else the one the size key implies, else A4. If that paper lacks the
// size, the size's own paper is tried, so page a4 with roll_50x30 gives the 50 mm roll. If that
// fails too, the result is the first fixed A4 preset.
LabelPreset resolveLabelPreset(const QString& pageKey, const QString& sizeKey) {
  const LabelPage first = labelPageOrNull(pageKey).value_or(labelPageOrNull(labelPageKeyFor(sizeKey)).value_or(a4()));
  if (const auto s = sizeOn(first.key, sizeKey)) return presetOf(first, *s);
  const QString other = labelPageKeyFor(sizeKey);
  if (other != first.key) {
    // The dereference holds because labelPageKeyFor returns only keys that labelPages contains.
    if (const auto s = sizeOn(other, sizeKey)) return presetOf(*labelPageOrNull(other), *s);
  }
  return presetOf(a4(), fixedPresets().first());
}

// Rounds to tenths and drops a zero decimal: 38.1 stays 38.1 and 25.0 becomes 25. Size keys are
// built from this text, so its format is part of what gets saved.
QString labelMm(double mm, bool round) {
  if (round) return QString::number(std::llround(mm));
  const long long a = std::llround(mm * 10);
  if (a % 10 == 0) return QString::number(a / 10);
  return QString::number(double(a) / 10, 'f', 1);
}

// Taken off on both sides: a 50 x 30 mm roll label leaves 47 x 27 mm for its content.
double labelInsetMm(const LabelPreset& preset) { return preset.isRoll ? 1.5 : 1.4; }

// Parsing runs without exceptions, and text that is empty, broken or not an object gives the
// default settings. A field that is missing or of the wrong type falls back on its own and leaves
// the others as read.
LabelSpec LabelSpec::decode(const std::optional<QString>& text) {
  LabelSpec spec;
  if (!text || text->trimmed().isEmpty()) return spec;
  const nlohmann::json j = nlohmann::json::parse(text->toStdString(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return spec;
  auto str = [&j](const char* k, const QString& fallback) {
    auto it = j.find(k);
    return (it != j.end() && it->is_string()) ? QString::fromStdString(it->get<std::string>()) : fallback;
  };
  auto flag = [&j](const char* k) {
    auto it = j.find(k);
    return (it != j.end() && it->is_boolean()) ? it->get<bool>() : true;
  };
  const QString size = str("size", QStringLiteral("a4_65"));
  const QString page = str("page", QString());
  spec.presetKey = size;
  spec.source = str("src", QStringLiteral("saved")) == QLatin1String("apna") ? LabelCodeSource::apna : LabelCodeSource::saved;
  spec.symbology = str("sym", QStringLiteral("bar")) == QLatin1String("qr") ? LabelSymbology::qr : LabelSymbology::bar;
  spec.showShop = flag("shop");
  spec.showName = flag("name");
  spec.showRate = flag("rate");
  spec.showDigits = flag("digits");
  // The page is kept only if the pair resolves to the saved size. For a size that no longer exists
  // the resolved key differs, and the page is cleared.
  spec.pageKey = resolveLabelPreset(page, size).key == size ? page : QString();
  return spec;
}

QString LabelSpec::encode() const {
  nlohmann::ordered_json j;
  j["size"] = presetKey.toStdString();
  j["page"] = pageKey.toStdString();
  j["src"] = sourceName(source);
  j["sym"] = symbologyName(symbology);
  j["shop"] = showShop;
  j["name"] = showName;
  j["rate"] = showRate;
  j["digits"] = showDigits;
  return QString::fromStdString(j.dump());
}

LabelPreset LabelSpec::preset() const { return resolveLabelPreset(pageKey, presetKey); }

// Read from the resolved preset and not from pageKey, as the two can differ: letter saved with
// a4_65 resolves to A4.
LabelPage LabelSpec::page() const { return labelPageOrNull(preset().pageKey).value_or(a4()); }

QList<LabelItem> labelFlatten(const QList<LabelRun>& runs) {
  QList<LabelItem> out;
  for (const LabelRun& r : runs)
    for (int i = 0; i < r.count; ++i) out.append(r.item);
  return out;
}

// Counts below 1 add nothing, just as in labelFlatten, so totals agree with the labels laid out.
int labelTotalCount(const QList<LabelRun>& runs) {
  int total = 0;
  for (const LabelRun& r : runs)
    if (r.count > 0) total += r.count;
  return total;
}

// A roll gets a page per label. A sheet is created with its full number of slots, so 70 labels on
// a4_65 give two pages, the second with 5 slots filled and 60 empty.
QList<QList<std::optional<LabelItem>>> labelSheetPages(const QList<LabelRun>& runs, const LabelSpec& spec) {
  const QList<LabelItem> items = labelFlatten(runs);
  const LabelPreset preset = spec.preset();
  QList<QList<std::optional<LabelItem>>> pages;
  if (preset.isRoll) {
    for (const LabelItem& item : items) pages.append({std::optional<LabelItem>(item)});
    return pages;
  }
  const int slotCount = std::max(1, preset.cols * preset.rows);
  for (qsizetype i = 0; i < items.size(); ++i) {
    if (i % slotCount == 0) pages.append(QList<std::optional<LabelItem>>(slotCount));
    pages.last()[i % slotCount] = items[i];
  }
  return pages;
}

int labelSheetCount(const QList<LabelRun>& runs, const LabelSpec& spec) {
  const int total = labelTotalCount(runs);
  if (total == 0) return 0;
  const LabelPreset preset = spec.preset();
  if (preset.isRoll) return total;
  const int slotCount = std::max(1, preset.cols * preset.rows);
  // Rounds up without building the pages: (70 + 64) / 65 = 2. It must give the same number as
  // labelSheetPages.
  return (total + slotCount - 1) / slotCount;
}

// H and W are the label's inner size in millimetres. The symbol is sized first, and the text lines
// are then scaled into what is left. An EAN-13 on a4_65 has 35.3 x 18.4 mm: the module is 35.3 /
// 115 = 0.307 mm, the code 29.2 mm wide and 7.7 mm high, and with digits about 6.8 mm remain for
// text.
LabelLayout labelLayoutFor(int modules, const QString& digits, const QString& name, const QString& price, const QString& shop,
                           const LabelSpec& spec, double H, double W) {
  LabelLayout out;
  const bool qr = spec.symbology == LabelSymbology::qr;
  const bool big = H > 25;
  const double g = std::clamp(0.045 * W, 0.8, 2.6);
  out.gapMm = g;
  const double d = big ? 2.3 : 1.7;
  const double dl = d * 1.28;
  // A code that could not be encoded has 0 modules; a substitute count keeps the layout usable.
  if (modules < 1) modules = qr ? 25 : 95;
  double module = 0;
  if (qr) {
    // The symbol is a square limited by 55% of the width and by the height left above the digits.
    // The 8 extra modules are the quiet zone, 4 on each side, so 25 modules share the side with 33
    // steps.
    const double side = std::min(0.55 * W, H - (digits.isEmpty() ? 0.0 : dl) - 0.08);
    module = side / (modules + 8);
    out.codeWidthMm = out.codeHeightMm = modules * module;
    out.quietMm = 4 * module;
  } else {
    // The 20 extra modules leave 10 clear on each side. The cap keeps a short code from being
    // stretched across a wide label.
    module = std::min(W / (modules + 20), 0.55);
    out.codeWidthMm = modules * module;
    out.quietMm = 10 * module;
    out.codeHeightMm = std::clamp(0.42 * H, 4.0, 14.0);
  }
  out.tooSmall = module < 0.3;
  if (!digits.isEmpty()) out.digitsLine = LabelTextLine{digits, d, dl, false, true};

  struct Candidate {
    QString text;
    double base;
    bool bold;
    bool muted;
  };
  // The order here is the printed order from top to bottom, and empty texts take no room.
  QList<Candidate> candidates;
  if (!shop.isEmpty()) candidates.append({shop, big ? 2.1 : 1.6, false, true});
  if (!name.isEmpty()) candidates.append({name, big ? 3.0 : 2.3, true, false});
  if (!price.isEmpty()) candidates.append({price, big ? 4.1 : 2.9, true, false});

  const double t = qr ? H - 0.08 : H - (out.codeHeightMm + (out.digitsLine ? dl : 0.0)) - g - 0.08;
  double sum = 0;
  for (const Candidate& c : candidates) sum += c.base * 1.28;
  double scale = 1;
  // The lines shrink or grow together, so their proportions hold. With shop, name and price on the
  // a4_65 label above, they want 8.7 mm and have 6.8 mm, a scale of about 0.78. The 0.99 keeps
  // rounding from pushing the lines past the space.
  if (sum > 0) scale = std::clamp(t / sum, 0.5, qr ? 1.9 : 1.45) * 0.99;
  double heights = 0;
  for (const Candidate& c : candidates) {
    LabelTextLine line{c.text, c.base * scale, c.base * 1.28 * scale, c.bold, c.muted};
    heights += line.heightMm;
    out.lines.append(line);
  }
  // The spare height is divided by the number of lines, not of gaps, so some is left for the
  // margins above and below: 1 mm over two lines gives a gap of 0.5 mm.
  if (out.lines.size() >= 2 && t - heights > 0) out.lineGapMm = std::min((t - heights) / out.lines.size(), 0.9);
  // Beside a QR code the text gets what the symbol, its quiet zone and the gap leave. Above bars
  // it has the full width.
  out.textWidthMm = std::max(0.0, (qr ? W - (2 * out.quietMm + out.codeWidthMm) - g : W) - 0.08);
  out.textHeightMm = std::max(0.0, t);
  return out;
}

}  // namespace qirvane
