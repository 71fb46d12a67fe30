#pragma once
// The size, weight and letter spacing a text is printed in on a PDF page, read back
// through QtPdf: the text layer's glyph box of the text against the box of the same
// text set at a known size in a plain QPdfWriter (height gives the size, width what is
// left for letter spacing), and the ink inside the box against the same text set
// regular and bold (stems of a bold face carry more ink).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QPdfSelection>
#include <QPdfWriter>
#include <QRectF>
#include <QRegularExpression>
#include <QString>

#include <cmath>
#include <memory>
#include <optional>

namespace qirvane::test {

struct PrintedText {
  double size = 0;       // in points
  bool bold = false;
  double spacing = 0;    // between letters, in points
  QRectF box;            // the glyphs' box on the page, in points
};

class PrintedTexts {
 public:
  explicit PrintedTexts(const QByteArray& pdf) : bytes_(pdf) { open(doc_, buf_, bytes_); }

  int pages() const { return doc_.pageCount(); }

  // The nth place (from 0) where the text is printed on the page, white space ignored
  // in the search (the extractor breaks some lines); nullopt when it is not printed.
  // Every place the text is printed on the page, in reading order.
  QList<PrintedText> all(const QString& text, int page = 0) {
    QList<PrintedText> out;
    for (int nth = 0;; ++nth) {
      const auto p = of(text, page, nth);
      if (!p) return out;
      out << *p;
    }
  }

  std::optional<PrintedText> of(const QString& text, int page = 0, int nth = 0) {
    const std::optional<QRectF> box = boxOf(doc_, page, text, nth);
    if (!box || box->height() <= 0) return std::nullopt;
    const Reference& regular = reference(text, false);
    const Reference& bold = reference(text, true);
    PrintedText out;
    out.box = *box;
    // Ink per glyph area at the size read, against both faces; then the size again from
    // the box of the face it is printed in (a bold comma reaches a little lower).
    const double ink = inkOf(doc_, page, *box, kRefSize * box->height() / regular.box.height());
    out.bold = std::abs(ink - bold.ink) < std::abs(ink - regular.ink);
    const Reference& face = out.bold ? bold : regular;
    out.size = kRefSize * box->height() / face.box.height();
    const qsizetype gaps = text.size() - 1;
    if (gaps > 0) out.spacing = (box->width() - face.box.width() * out.size / kRefSize) / double(gaps);
    return out;
  }

 private:
  static constexpr double kRefSize = 40;
  static constexpr double kPixelsPerPoint = 12;

  struct Reference {
    QRectF box;
    double ink = 0;
  };

  static void open(QPdfDocument& doc, QBuffer& buf, QByteArray& bytes) {
    buf.setBuffer(&bytes);
    buf.open(QIODevice::ReadOnly);
    doc.load(&buf);
  }

  static std::optional<QRectF> boxOf(QPdfDocument& doc, int page, const QString& text, int nth) {
    const QString all = doc.getAllText(page).text();
    QString bare;
    QList<int> at;  // index in `all` of each character of `bare`
    for (int i = 0; i < all.size(); ++i)
      if (!all.at(i).isSpace()) {
        bare += all.at(i);
        at << i;
      }
    QString needle = text;
    needle.remove(QRegularExpression(QStringLiteral("\\s")));
    if (needle.isEmpty()) return std::nullopt;
    int from = 0, found = -1;
    for (int k = 0; k <= nth; ++k) {
      found = bare.indexOf(needle, from);
      if (found < 0) return std::nullopt;
      from = found + 1;
    }
    const int first = at[found], last = at[found + needle.size() - 1];
    return doc.getSelectionAtIndex(page, first, last - first + 1).boundingRectangle();
  }

  // Ink (darkness against the box's lightest colour) per point of the box's area.
  static double inkOf(QPdfDocument& doc, int page, const QRectF& box, double size) {
    // Rendered so that the glyphs are as many pixels tall as the reference's.
    const double scale = kPixelsPerPoint * kRefSize / std::max(size, 0.1);
    const QSizeF pt = doc.pagePointSize(page);
    const QRect area = QRectF(box.x() * scale, box.y() * scale, box.width() * scale, box.height() * scale).toAlignedRect();
    // Render only as much of the page as holds the box.
    QPdfDocumentRenderOptions opts;
    opts.setScaledClipRect(area);
    opts.setScaledSize(QSize(int(std::ceil(pt.width() * scale)), int(std::ceil(pt.height() * scale))));
    // The page is rendered without a background: set it on white.
    QImage img(area.size(), QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter(&img).drawImage(0, 0, doc.render(page, area.size(), opts));
    return inkIn(img, QRect(QPoint(0, 0), area.size()));
  }

  static double inkIn(const QImage& img, const QRect& r) {
    int light = 0, dark = 255;
    for (int y = r.top(); y <= r.bottom() && y < img.height(); ++y)
      for (int x = r.left(); x <= r.right() && x < img.width(); ++x) {
        const int g = qGray(img.pixel(x, y));
        light = std::max(light, g);
        dark = std::min(dark, g);
      }
    if (light <= dark) return 0;
    double sum = 0;
    int n = 0;
    for (int y = r.top(); y <= r.bottom() && y < img.height(); ++y)
      for (int x = r.left(); x <= r.right() && x < img.width(); ++x, ++n) sum += double(light - qGray(img.pixel(x, y))) / (light - dark);
    return n ? sum / n : 0;
  }

  const Reference& reference(const QString& text, bool bold) {
    const QString key = text + (bold ? QStringLiteral("\x01b") : QStringLiteral("\x01r"));
    auto it = refs_.find(key);
    if (it != refs_.end()) return *it;
    QByteArray bytes;
    {
      QBuffer out(&bytes);
      out.open(QIODevice::WriteOnly);
      QPdfWriter w(&out);
      w.setResolution(72);
      const double width = kRefSize * (text.size() + 4);
      w.setPageLayout(QPageLayout(QPageSize(QSizeF(width, kRefSize * 3), QPageSize::Point), QPageLayout::Portrait, QMarginsF()));
      QPainter p(&w);
      QFont f(QStringLiteral("Nimbus Sans"));
      f.setPixelSize(int(kRefSize));
      f.setBold(bold);
      f.setKerning(false);
      f.setHintingPreference(QFont::PreferNoHinting);
      p.setFont(f);
      p.drawText(QPointF(kRefSize, kRefSize * 2), text);
    }
    Reference ref;
    QBuffer buf;
    QPdfDocument doc;
    open(doc, buf, bytes);
    if (const auto b = boxOf(doc, 0, text, 0)) {
      ref.box = *b;
      ref.ink = inkOf(doc, 0, *b, kRefSize);
    }
    return *refs_.insert(key, ref);
  }

  QByteArray bytes_;
  QBuffer buf_;
  QPdfDocument doc_;
  QHash<QString, Reference> refs_;
};

// One row of a document's table of printed texts: the text, its size in points, its
// weight and its letter spacing; nth picks among the places it is printed, in reading order.
struct PrintedCase {
  const char* text;
  double size;
  bool bold;
  double spacing = 0;
  int nth = 0;
  int page = 0;
};

// Each text of the table as the page prints it: the size within 2 %, the weight, and the
// letter spacing within 0.15 pt.
inline void expectPrinted(const QByteArray& pdf, const QList<PrintedCase>& cases, const char* doc) {
  PrintedTexts printed(pdf);
  for (const PrintedCase& c : cases) {
    const auto p = printed.of(QString::fromUtf8(c.text), c.page, c.nth);
    if (!p) {
      ADD_FAILURE() << doc << ": \"" << c.text << "\" is not printed";
      continue;
    }
    if (std::abs(p->size - c.size) <= c.size * 0.02 && p->bold == c.bold && std::abs(p->spacing - c.spacing) <= 0.15) continue;
    // Where else it is printed, to tell a wrong look from a wrong place.
    QString places;
    for (const PrintedText& o : printed.all(QString::fromUtf8(c.text), c.page))
      places += QStringLiteral(" [%1 pt%2, spacing %3, top %4]")
                    .arg(o.size, 0, 'f', 2)
                    .arg(o.bold ? QStringLiteral(" bold") : QString())
                    .arg(o.spacing, 0, 'f', 2)
                    .arg(o.box.top(), 0, 'f', 1);
    ADD_FAILURE() << doc << ": \"" << c.text << "\" (place " << c.nth << ") expected " << c.size << " pt"
                  << (c.bold ? " bold" : "") << ", spacing " << c.spacing << "; printed at" << places.toStdString();
  }
}

}  // namespace qirvane::test
