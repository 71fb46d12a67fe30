#include "core/stock/label_codes.h"

#include <QHash>
#include <QRandomGenerator>

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>

#include <cmath>
#include <exception>
#include <limits>

namespace qirvane {

QString labelCodeKindName(LabelCodeKind k) {
  switch (k) {
    case LabelCodeKind::ean13: return QStringLiteral("ean13");
    case LabelCodeKind::upcA: return QStringLiteral("upcA");
    case LabelCodeKind::ean8: return QStringLiteral("ean8");
    case LabelCodeKind::code128: return QStringLiteral("code128");
    case LabelCodeKind::qr: break;
  }
  return QStringLiteral("qr");
}

QString labelCodeKindTitle(LabelCodeKind k) {
  switch (k) {
    case LabelCodeKind::ean13: return QStringLiteral("EAN-13");
    case LabelCodeKind::upcA: return QStringLiteral("UPC-A");
    case LabelCodeKind::ean8: return QStringLiteral("EAN-8");
    case LabelCodeKind::code128: return QStringLiteral("Code 128");
    case LabelCodeKind::qr: break;
  }
  return QStringLiteral("QR");
}

DigitSource secureDigits() {
  return [] { return int(QRandomGenerator::system()->bounded(10)); };
}

namespace {

bool asciiDigits(const QString& s) {
  for (QChar c : s)
    if (c.unicode() < u'0' || c.unicode() > u'9') return false;
  return true;
}

// The GS1 check over all but the last digit: weights 3 and 1 from the right.
bool gs1CheckHolds(const QString& code) {
  const int n = int(code.size());
  int sum = 0;
  for (int i = 0; i < n - 1; ++i) {
    const int d = code[i].unicode() - u'0';
    const int fromRight = n - 1 - i;  // 1 for the digit next to the check digit
    sum += (fromRight % 2 == 1) ? d * 3 : d;
  }
  return (10 - sum % 10) % 10 == code[n - 1].unicode() - u'0';
}

}  // namespace

QString ean13CheckDigit(const QString& twelve) {
  if (twelve.size() != 12 || !asciiDigits(twelve))
    throw NamedArgumentError(QStringLiteral("twelve"), QStringLiteral("EAN-13 needs exactly 12 digits"));
  int sum = 0;
  for (int i = 0; i < 12; ++i) sum += (twelve[i].unicode() - u'0') * (i % 2 == 0 ? 1 : 3);
  return QString::number((10 - sum % 10) % 10);
}

std::optional<QString> generateUniqueEan13(const CodeTaken& isTaken, const DigitSource& digits) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    QString candidate = QStringLiteral("20");
    for (int i = 0; i < 10; ++i) candidate.append(QChar(u'0' + (digits() % 10 + 10) % 10));
    candidate.append(ean13CheckDigit(candidate));
    if (!isTaken(candidate)) return candidate;
  }
  return std::nullopt;
}

LabelCodeKind labelCodeKindFor(const QString& code, bool qr) {
  if (qr) return LabelCodeKind::qr;
  const QString c = code.trimmed();
  if (!c.isEmpty() && asciiDigits(c)) {
    if (c.size() == 13 && gs1CheckHolds(c)) return LabelCodeKind::ean13;
    if (c.size() == 12 && gs1CheckHolds(c)) return LabelCodeKind::upcA;
    if (c.size() == 8 && gs1CheckHolds(c)) return LabelCodeKind::ean8;
  }
  return LabelCodeKind::code128;
}

namespace {

struct Encoded {
  QList<BarRect> bars;
  int modules = 0;
};

// Per thread: the label PDF's worker fills its own while the UI thread keeps its one.
thread_local QHash<QString, Encoded> tCache;

ZXing::BarcodeFormat formatOf(LabelCodeKind k) {
  switch (k) {
    case LabelCodeKind::ean13: return ZXing::BarcodeFormat::EAN13;
    case LabelCodeKind::upcA: return ZXing::BarcodeFormat::UPCA;
    case LabelCodeKind::ean8: return ZXing::BarcodeFormat::EAN8;
    case LabelCodeKind::code128: return ZXing::BarcodeFormat::Code128;
    case LabelCodeKind::qr: break;
  }
  return ZXing::BarcodeFormat::QRCode;
}

Encoded encode(LabelCodeKind kind, const QString& code) {
  Encoded out;
  if (code.isEmpty()) return out;
  // The 1-D writers take the digits as given (a wrong check digit fails); validity is
  // checked here as well so that a lenient writer cannot print a code that misreads.
  if (kind == LabelCodeKind::ean13 || kind == LabelCodeKind::upcA || kind == LabelCodeKind::ean8) {
    const int want = kind == LabelCodeKind::ean13 ? 13 : kind == LabelCodeKind::upcA ? 12 : 8;
    if (code.size() != want || !asciiDigits(code) || !gs1CheckHolds(code)) return out;
  }
  // Code 128 carries ASCII only. The writer would take U+00F1 to U+00F4 as its function
  // codes (a label reading "PIñA-01" would scan as "PIA-01") and draw nothing for the
  // rest, so no such code reaches it.
  if (kind == LabelCodeKind::code128)
    for (QChar c : code)
      if (c.unicode() > 0x7F) return out;
  try {
    ZXing::MultiFormatWriter writer(formatOf(kind));
    writer.setMargin(0);
    if (kind == LabelCodeKind::qr) {
      writer.setEccLevel(0);  // level L
      writer.setEncoding(ZXing::CharacterSet::UTF8);
    }
    // A size of 0 asks for one unit per module.
    const ZXing::BitMatrix m = writer.encode(code.toStdWString(), 0, 0);
    const int w = m.width();
    const int h = kind == LabelCodeKind::qr ? m.height() : 1;
    if (w <= 0 || h <= 0) return out;
    int smallest = std::numeric_limits<int>::max();
    for (int y = 0; y < h; ++y) {
      int x = 0;
      while (x < w) {
        const bool dark = m.get(x, y);
        int end = x;
        while (end < w && m.get(end, y) == dark) ++end;
        smallest = std::min(smallest, end - x);
        if (dark) {
          const double cell = 1000.0 / w;
          const double rowH = 1000.0 / h;
          out.bars.append(BarRect{rowH, x * cell, y * rowH, (end - x) * cell});
        }
        x = end;
      }
    }
    // For QR the module is one cell whatever the runs; for bars the narrowest element.
    const double minWidth = kind == LabelCodeKind::qr ? 1000.0 / w : smallest * 1000.0 / w;
    out.modules = (std::isfinite(minWidth) && minWidth > 0) ? int(std::lround(1000.0 / minWidth)) : 0;
  } catch (const std::exception&) {
    return {};  // not valid for the symbology
  }
  return out;
}

const Encoded& encoded(LabelCodeKind kind, const QString& code) {
  const QString key = labelCodeKindName(kind) + QLatin1Char('|') + code;
  auto it = tCache.constFind(key);
  if (it != tCache.constEnd()) return it.value();
  Encoded e = encode(kind, code);
  if (tCache.size() > 24) tCache.clear();
  return tCache.insert(key, std::move(e)).value();
}

}  // namespace

int labelCodeModules(LabelCodeKind kind, const QString& code) { return encoded(kind, code).modules; }

QList<BarRect> labelCodeBars(LabelCodeKind kind, const QString& code) { return encoded(kind, code).bars; }

int labelCodeCacheSize() { return int(tCache.size()); }

}  // namespace qirvane
