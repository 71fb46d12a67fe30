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
#include <QPdfSelection>
#include <QPdfWriter>
#include <QRectF>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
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
  QString textOf(int page) { return doc_.getAllText(page).text(); }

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
    // The ink against the same text in both faces at the size read; then the size again
    // from the box of the face it is printed in (a bold comma reaches a little lower).
    const double size = kRefSize * box->height() / regular.box.height();
    const double ink = inkIn(pageImage(page), *box, size);
    const double regularInk = inkAt(text, false, size);
    const double boldInk = inkAt(text, true, size);
    out.bold = std::abs(ink - boldInk) < std::abs(ink - regularInk);
    const Reference& face = out.bold ? bold : regular;
    out.size = kRefSize * box->height() / face.box.height();
    const qsizetype gaps = text.size() - 1;
    if (gaps > 0) out.spacing = (box->width() - face.box.width() * out.size / kRefSize) / double(gaps);
    return out;
  }

 private:
  static constexpr double kRefSize = 40;
  static constexpr double kPixelsPerPoint = 4;

  struct Reference {
    QRectF box;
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
    // The extracted text and the text layer's indexes may stand a few characters apart
    // (a line break counted twice): take the selection that holds the text itself.
    const auto stripped = [](QString t) { return t.remove(QRegularExpression(QStringLiteral("\\s"))); };
    for (int shift : {0, -1, 1, -2, 2, -3, 3, -4, 4}) {
      if (first + shift < 0) continue;
      const QPdfSelection sel = doc.getSelectionAtIndex(page, first + shift, last - first + 1);
      if (stripped(sel.text()) == needle) return sel.boundingRectangle();
    }
    return std::nullopt;
  }

  // The page drawn once, whole, on white (rendering a part of a page misplaces it).
  const QImage& pageImage(int page) {
    auto it = pictures_.find(page);
    if (it == pictures_.end()) it = pictures_.insert(page, render(doc_, page));
    return *it;
  }

  static QImage render(QPdfDocument& doc, int page) {
    const QSizeF pt = doc.pagePointSize(page);
    const QSize px(int(std::ceil(pt.width() * kPixelsPerPoint)), int(std::ceil(pt.height() * kPixelsPerPoint)));
    QImage img(px, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter(&img).drawImage(0, 0, doc.render(page, px));
    return img;
  }

  // The same text alone on a small page, in one face at the given size.
  static double inkAt(const QString& text, bool bold, double size) {
    const QSizeF page(size * (text.size() + 4), size * 3);
    QByteArray bytes = pageWith(text, bold, size, page, QPointF(size, size));
    QBuffer buf;
    QPdfDocument doc;
    open(doc, buf, bytes);
    const auto b = boxOf(doc, 0, text, 0);
    return b ? inkIn(render(doc, 0), *b, size) : 0;
  }

  // How far each pixel of the glyphs' box stands from the background (the grey most
  // common on a ring a little outside the box, less than a space away), against the
  // farthest one, added up per square point (letter spacing adds no ink).
  static double inkIn(const QImage& img, const QRectF& box, double size) {
    const auto px = [](const QRectF& r) {
      return QRectF(r.x() * kPixelsPerPoint, r.y() * kPixelsPerPoint, r.width() * kPixelsPerPoint, r.height() * kPixelsPerPoint)
          .toAlignedRect();
    };
    const QRect ring = px(box.adjusted(-0.12 * size, -0.12 * size, 0.12 * size, 0.12 * size)).intersected(img.rect());
    const QRect in = px(box).intersected(img.rect());
    if (in.isEmpty() || ring.isEmpty()) return 0;
    int edge[256] = {};
    for (int x = ring.left(); x <= ring.right(); ++x) {
      ++edge[qGray(img.pixel(x, ring.top()))];
      ++edge[qGray(img.pixel(x, ring.bottom()))];
    }
    for (int y = ring.top(); y <= ring.bottom(); ++y) {
      ++edge[qGray(img.pixel(ring.left(), y))];
      ++edge[qGray(img.pixel(ring.right(), y))];
    }
    const int bg = int(std::max_element(edge, edge + 256) - edge);
    int far = 0;
    for (int y = in.top(); y <= in.bottom(); ++y)
      for (int x = in.left(); x <= in.right(); ++x) far = std::max(far, std::abs(qGray(img.pixel(x, y)) - bg));
    if (far == 0) return 0;
    double sum = 0;
    for (int y = in.top(); y <= in.bottom(); ++y)
      for (int x = in.left(); x <= in.right(); ++x) sum += double(std::abs(qGray(img.pixel(x, y)) - bg)) / far;
    return sum / (kPixelsPerPoint * kPixelsPerPoint);
  }

  // A page of the given size with the text at the given size, its glyphs' box near `near`.
  static QByteArray pageWith(const QString& text, bool bold, double size, QSizeF page, QPointF near) {
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    QPdfWriter w(&out);
    w.setResolution(72);
    w.setPageLayout(QPageLayout(QPageSize(page, QPageSize::Point), QPageLayout::Portrait, QMarginsF()));
    QPainter p(&w);
    QFont f(QStringLiteral("Nimbus Sans"));
    f.setPixelSize(100);
    f.setBold(bold);
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    p.setFont(f);
    p.translate(near.x(), near.y() + size * 0.75);
    p.scale(size / 100, size / 100);
    p.drawText(QPointF(0, 0), text);
    p.end();
    return bytes;
  }

  const Reference& reference(const QString& text, bool bold) {
    const QString key = text + (bold ? QStringLiteral("\x01b") : QStringLiteral("\x01r"));
    auto it = refs_.find(key);
    if (it != refs_.end()) return *it;
    QByteArray bytes = pageWith(text, bold, kRefSize, QSizeF(kRefSize * (text.size() + 4), kRefSize * 3), QPointF(kRefSize, kRefSize));
    Reference ref;
    QBuffer buf;
    QPdfDocument doc;
    open(doc, buf, bytes);
    if (const auto b = boxOf(doc, 0, text, 0)) {
      ref.box = *b;
    }
    return *refs_.insert(key, ref);
  }

  QByteArray bytes_;
  QBuffer buf_;
  QPdfDocument doc_;
  QHash<QString, Reference> refs_;
  QHash<int, QImage> pictures_;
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
      ADD_FAILURE() << doc << ": \"" << c.text << "\" is not printed on page " << c.page << ", which reads: "
                    << printed.textOf(c.page).left(600).toStdString();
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
