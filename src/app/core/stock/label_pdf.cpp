/*
 * Builds the price label document in two passes that share one walk over the label slots. The
 * first pass walks with a line builder that only collects pictures of right-to-left lines; the
 * second walks with a builder that finds those pictures by line key, sets the remaining lines as
 * plain text and paints everything into a PDF. The passes meet only through that key, so both must
 * reach the same text, size, colour, weight and width for a line. The asynchronous entry point
 * collects the pictures first, then fills the shared font cache, and only then starts the worker
 * on a copy of the job.
 */
#include "core/stock/label_pdf.h"

#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>

#include "core/format/money_format.h"
#include "core/pdf/pdf_layout.h"
#include "core/pdf/pdf_text.h"
#include "core/util/clock.h"

namespace qirvane {

using pdf::Block;
using pdf::BlockPtr;

namespace {

// A box of exactly w x h: the content scaled down to fit (never up), centred or at the
// left edge, centred vertically.
class FitBox : public Block {
 public:
  FitBox(BlockPtr content, bool centred, double w, double h) : content_(std::move(content)), centred_(centred), w_(w), h_(h) {}
  double naturalWidth() const override { return w_; }
  double heightFor(double) const override { return h_; }
  // The height is asked at the content's natural width, so a long line is shrunk and not wrapped:
  // 100 pt of text in an 80 pt box is drawn at 0.8 if the height allows it. The 1e-6 floor keeps
  // an empty content from dividing by zero.
  void paint(QPainter& p, const QRectF& r) const override {
    if (!content_ || w_ <= 0 || h_ <= 0) return;
    const double nw = std::max(1e-6, content_->naturalWidth());
    const double nh = std::max(1e-6, content_->heightFor(nw));
    const double s = std::min({1.0, w_ / nw, h_ / nh});
    const double dx = centred_ ? (w_ - nw * s) / 2 : 0;
    const double dy = (h_ - nh * s) / 2;
    p.save();
    p.translate(r.left() + dx, r.top() + dy);
    p.scale(s, s);
    content_->paint(p, QRectF(0, 0, nw, nh));
    p.restore();
  }

 private:
  BlockPtr content_;
  bool centred_;
  double w_, h_;
};

// The code's dark rectangles filled into the box.
class CodeBlock : public Block {
 public:
  CodeBlock(QList<BarRect> bars, double w, double h) : bars_(std::move(bars)), w_(w), h_(h) {}
  double naturalWidth() const override { return w_; }
  double heightFor(double) const override { return h_; }
  void paint(QPainter& p, const QRectF& r) const override {
    if (bars_.isEmpty() || w_ <= 0 || h_ <= 0) return;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(kLabelInk);
    // The bars come in a 1000 x 1000 box and the two axes scale apart, so a bar at left 500 in a
    // 90 pt wide block starts at 45 pt whatever the height.
    const double sx = w_ / 1000, sy = h_ / 1000;
    // A hair of overlap so neighbouring modules meet without seams.
    for (const BarRect& b : bars_) p.drawRect(QRectF(r.left() + b.left * sx, r.top() + b.top * sy, b.width * sx + 0.01, b.height * sy + 0.01));
    p.restore();
  }

 private:
  QList<BarRect> bars_;
  double w_, h_;
};

using LineBuilder = std::function<BlockPtr(const QString& text, double sizePt, bool bold, const QColor& color, double widthPt,
                                           double heightPt, bool centred)>;

double pt(double mm) { return mm * kPtPerMm; }

// Both passes build their labels here, which is what makes their line keys agree. The layout is
// computed in millimetres and turned into points only when a block or line is made, so every size
// taken from it has to go through pt().
BlockPtr labelBlock(const LabelItem& item, const LabelSpec& spec, const QString& shopName, const QString& currency, double innerHPt,
                    double innerWPt, const LineBuilder& line) {
  const bool qr = spec.symbology == LabelSymbology::qr;
  const LabelCodeKind kind = labelCodeKindFor(item.code, qr);
  // This is 0 for a code that cannot be encoded. The layout still works with a substitute count,
  // and the label is refused further down, when its bars turn out to be empty.
  const int modules = labelCodeModules(kind, item.code);
  const QString shop = spec.showShop && !shopName.trimmed().isEmpty() ? shopName.trimmed() : QString();
  const QString name = spec.showName ? item.name.trimmed() : QString();
  const QString price = spec.showRate ? formatPaisaAscii(item.pricePaisa, currency) : QString();
  const QString digits = spec.digitsOn() ? item.digits.value_or(QString()).trimmed() : QString();
  const LabelLayout l = labelLayoutFor(modules, digits, name, price, shop, spec, innerHPt / kPtPerMm, innerWPt / kPtPerMm);

  QList<BlockPtr> lines;
  for (int i = 0; i < l.lines.size(); ++i) {
    const LabelTextLine& t = l.lines[i];
    if (i > 0 && l.lineGapMm > 0) lines << pdf::vspace(pt(l.lineGapMm));
    lines << line(t.text, pt(t.sizeMm), t.bold, t.muted ? kLabelGrey : kLabelInk, pt(l.textWidthMm), pt(t.heightMm), false);
  }
  double linesH = 0;
  for (const BlockPtr& b : lines) linesH += b->heightFor(pt(l.textWidthMm));
  const double textH = pt(l.textHeightMm);
  QList<BlockPtr> textCol;
  // Half of the spare height goes above the lines. The column is then sized to the full text
  // height, so the other half stays below and the text sits in the middle.
  if (textH > linesH) textCol << pdf::vspace((textH - linesH) / 2);
  textCol << lines;
  BlockPtr textBlock = pdf::sized(pdf::column(textCol, pdf::Align::Start), pt(l.textWidthMm), textH);
  // The collecting pass comes through here too, so for an item with right-to-left text a bad code
  // stops the job before the worker starts.
  QList<BarRect> bars = labelCodeBars(kind, item.code);
  // A label whose code cannot be drawn would not scan: the whole build fails instead.
  if (bars.isEmpty()) throw std::runtime_error("a label code cannot be drawn");
  BlockPtr symbol = std::make_shared<CodeBlock>(std::move(bars), pt(l.codeWidthMm), pt(l.codeHeightMm));

  BlockPtr body;
  if (qr) {
    // A QR code has text beside it, so its quiet zone is real padding on four sides. A bar code
    // gets its side margins from the layout, which makes it narrower than the label by at least 20
    // modules, and from being centred.
    const double q = pt(l.quietMm);
    QList<BlockPtr> codeCol{pdf::padded(symbol, QMarginsF(q, q, q, q))};
    if (l.digitsLine)
      codeCol << line(l.digitsLine->text, pt(l.digitsLine->sizeMm), l.digitsLine->bold, kLabelGrey, pt(l.codeWidthMm + 2 * l.quietMm),
                      pt(l.digitsLine->heightMm), true);
    body = pdf::row({textBlock, pdf::hspace(pt(l.gapMm)), pdf::column(codeCol, pdf::Align::Center)}, pdf::Align::Center);
  } else {
    QList<BlockPtr> col{textBlock, pdf::vspace(pt(l.gapMm)), symbol};
    if (l.digitsLine)
      col << line(l.digitsLine->text, pt(l.digitsLine->sizeMm), l.digitsLine->bold, kLabelGrey, pt(l.codeWidthMm),
                  pt(l.digitsLine->heightMm), true);
    body = pdf::column(col, pdf::Align::Center);
  }
  return pdf::sized(pdf::aligned(body, Qt::AlignCenter), innerWPt, innerHPt, Qt::AlignCenter);
}

// Walks every label of the job in page order, calling place(pageIndex, rect, block) for
// each occupied slot; pageSize(pageIndex) gives each page's size. Returns the page count.
int walkLabels(const LabelPdfJob& job, const LineBuilder& line, const std::function<void(int, QSizeF)>& startPage,
               const std::function<void(const QRectF&, const BlockPtr&)>& place) {
  // Everything about the sheet comes from the resolved preset. startPage runs before the first
  // slot of its page, and the document pass depends on that because it creates its painter there.
  const LabelPreset preset = job.spec.preset();
  const double inset = labelInsetMm(preset);
  const double innerW = pt(preset.widthMm - 2 * inset), innerH = pt(preset.heightMm - 2 * inset);
  const auto pages = labelSheetPages(job.runs, job.spec);
  // The free space between neighbours is pitch less label size, and a pitch below the size counts
  // as no gap. For a4_65 that is 40.6 - 38.1 = 2.5 mm across and 0 mm down.
  const double gapX = std::max(0.0, preset.pitchXMm - preset.widthMm);
  const double gapY = std::max(0.0, preset.pitchYMm - preset.heightMm);
  for (int pi = 0; pi < pages.size(); ++pi) {
    startPage(pi, preset.isRoll ? QSizeF(pt(preset.widthMm), pt(preset.heightMm)) : QSizeF(pt(preset.pageWidthMm), pt(preset.pageHeightMm)));
    const auto& pageSlots = pages[pi];
    for (int si = 0; si < pageSlots.size(); ++si) {
      // Slots stay empty only at the end of the last sheet.
      if (!pageSlots[si]) continue;
      double xMm = 0, yMm = 0;
      if (!preset.isRoll) {
        // Slots run left to right, then down. On a4_65 slot 7 is row 1, column 2, so it starts at
        // 4.75 + 2 * 40.6 = 85.95 mm across and 10.7 + 21.2 = 31.9 mm down, before the inset.
        const int r = si / preset.cols, c = si % preset.cols;
        xMm = preset.marginLeftMm + c * (preset.widthMm + gapX);
        yMm = preset.marginTopMm + r * (preset.heightMm + gapY);
      }
      const QRectF rect(pt(xMm + inset), pt(yMm + inset), innerW, innerH);
      place(rect, labelBlock(*pageSlots[si], job.spec, job.shopName, job.currency, innerH, innerW, line));
    }
  }
  return int(pages.size());
}

}  // namespace

// The width is rounded to whole points, so widths of 100.2 and 100.4 share a picture. A change to
// the format is harmless only while both passes keep calling this function.
QString labelLineKey(const QString& text, double sizePt, const QColor& color, bool bold, double widthPt) {
  return text + QLatin1Char('|') + QString::number(sizePt, 'g', 12) + QLatin1Char('|') + QString::number(color.rgba()) +
         QLatin1Char('|') + (bold ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char('|') +
         QString::number(std::llround(widthPt));
}

QString labelPdfFileName(const QList<LabelRun>& runs, const QDate& day) {
  return QStringLiteral("labels-%1-%2.pdf").arg(labelTotalCount(runs)).arg(day.toString(QStringLiteral("yyyyMMdd")));
}

bool labelJobHasRtl(const QList<LabelRun>& runs, const QString& shopName) {
  if (pdf::pdfHasRtl(shopName)) return true;
  for (const LabelRun& r : runs)
    if (pdf::pdfHasRtl(r.item.name) || pdf::pdfHasRtl(r.item.digits.value_or(QString()))) return true;
  return false;
}

// The order of first appearance is kept. A run with a count below 1 prints nothing and needs no
// picture.
QList<LabelRun> labelRasterRuns(const QList<LabelRun>& runs, const QString& shopName) {
  const bool shopRtl = pdf::pdfHasRtl(shopName);
  QList<LabelRun> out;
  QSet<QString> seen;
  for (const LabelRun& r : runs) {
    if (r.count < 1) continue;
    if (!shopRtl && !pdf::pdfHasRtl(r.item.name) && !pdf::pdfHasRtl(r.item.digits.value_or(QString()))) continue;
    const QChar sep(0x1F);
    // The code belongs in the key because on bar labels its module count sets the width of the
    // digits line, and that width is part of the line key. The 0x1F separator keeps fields from
    // running together, and the leading 1 or 0 tells empty digits from absent ones.
    const QString key = r.item.name + sep + QString::number(r.item.pricePaisa) + sep + r.item.code + sep +
                        (r.item.digits ? QStringLiteral("1") + *r.item.digits : QStringLiteral("0"));
    if (seen.contains(key)) continue;
    seen.insert(key);
    out.append(LabelRun{r.item, 1});
  }
  return out;
}

QHash<QString, LabelLineRaster> collectLabelRasters(const LabelPdfJob& job) {
  QHash<QString, LabelLineRaster> out;
  const LineBuilder collect = [&out](const QString& text, double sizePt, bool bold, const QColor& color, double widthPt, double,
                                     bool) -> BlockPtr {
    const QString key = labelLineKey(text, sizePt, color, bold, widthPt);
    // A line for which no raster comes back gets no entry, and the document pass then sets it as
    // plain text.
    if (!out.contains(key))
      if (const auto r = pdf::pdfUrduRaster(text, bold, color, widthPt, sizePt)) out.insert(key, LabelLineRaster{r->heightPt, r->png, r->widthPt});
    // Nothing is painted in this pass, so an empty block will do. The line's key does not depend
    // on the height of the lines before it.
    return pdf::empty();
  };
  const LabelPdfJob distinct{labelRasterRuns(job.runs, job.shopName), job.spec, job.shopName, job.currency, {}};
  walkLabels(distinct, collect, [](int, QSizeF) {}, [](const QRectF&, const BlockPtr&) {});
  return out;
}

std::pair<QByteArray, int> buildLabelPdfJob(const LabelPdfJob& job) {
  // One image per key, made on first use and placed wherever the line recurs.
  QHash<QString, BlockPtr> images;
  // A line with a collected picture uses it, and the others become plain text. Either way the
  // result is fitted to the line's box, so a wide line shrinks instead of running over its
  // neighbours.
  const LineBuilder line = [&job, &images](const QString& text, double sizePt, bool bold, const QColor& color, double widthPt,
                                           double heightPt, bool centred) -> BlockPtr {
    const QString key = labelLineKey(text, sizePt, color, bold, widthPt);
    BlockPtr content;
    const auto hit = job.rastered.constFind(key);
    if (hit == job.rastered.constEnd()) {
      content = pdf::pdfPlainText(text, bold, color, 1, sizePt);
    } else {
      auto it = images.find(key);
      if (it == images.end()) {
        QImage img;
        if (!img.loadFromData(hit->png, "PNG")) throw std::runtime_error("a label line picture could not be read");
        it = images.insert(key, std::make_shared<pdf::ImageBlock>(img, hit->wPt, hit->hPt));
      }
      content = it.value();
    }
    return std::make_shared<FitBox>(content, centred, widthPt, heightPt);
  };
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  // The order of declaration matters: if a label throws, the painter is destroyed before the
  // writer it paints on, and the writer before its buffer.
  std::unique_ptr<QPdfWriter> writer;
  std::unique_ptr<QPainter> painter;
  const int pages = walkLabels(
      job, line,
      [&](int index, QSizeF size) {
        const QPageLayout layout(QPageSize(size, QPageSize::Point, QString(), QPageSize::ExactMatch), QPageLayout::Portrait,
                                 QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        // The first layout must be set before the painter begins, since that opens page one. For
        // later pages it is set before newPage, which applies it. With no labels this is never
        // reached, and the result is empty bytes and 0 pages.
        if (index == 0) {
          writer = std::make_unique<QPdfWriter>(&buf);
          // At 72 dots per inch one device unit is one point, so the blocks paint with their own
          // measures and no scaling.
          writer->setResolution(72);
          writer->setCreator(QStringLiteral("Qirvane"));
          writer->setTitle(QStringLiteral("Price labels"));
          writer->setPageLayout(layout);
          painter = std::make_unique<QPainter>(writer.get());
          painter->setRenderHint(QPainter::Antialiasing);
        } else {
          writer->setPageLayout(layout);
          writer->newPage();
        }
      },
      [&](const QRectF& r, const BlockPtr& b) { b->paint(*painter, r); });
  // Ending the painter finishes the PDF, so this has to come before the bytes are returned.
  if (painter) painter->end();
  painter.reset();
  writer.reset();
  return {bytes, pages};
}

// The arguments are taken by value because the coroutine outlives the call that started it, and
// references could dangle at the first suspension.
QCoro::Task<LabelPdfResult> buildLabelPdfBytes(QString currency, QList<LabelRun> runs, QString shopName, LabelSpec spec) {
  LabelPdfJob job{std::move(runs), spec, std::move(shopName), std::move(currency), {}};
  // The pictures item by item, a turn of the event loop after each.
  for (const LabelRun& one : labelRasterRuns(job.runs, job.shopName)) {
    const LabelPdfJob single{{one}, job.spec, job.shopName, job.currency, {}};
    // Each item is collected as a job of its own, and its pictures are merged by key. A line that
    // recurs, such as the shop name, ends as one entry.
    job.rastered.insert(collectLabelRasters(single));
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
  }
  // The document kit keeps one process-wide font and advance cache that is filled on
  // first use. Filled here, on the UI thread, for every character the worker will
  // measure, the worker only reads it (and the fonts belong to the UI thread).
  {
    QStringList texts{job.shopName, QStringLiteral("0123456789.,- "), formatPaisaAscii(0, job.currency)};
    for (const LabelRun& r : job.runs) texts << r.item.name << r.item.digits.value_or(QString()) << formatPaisaAscii(r.item.pricePaisa, job.currency);
    // Both weights are measured because the name and price are bold while the shop name and digits
    // are not.
    for (const QString& t : texts) {
      pdf::textWidth(t, 10, false);
      pdf::textWidth(t, 10, true);
    }
  }
  struct Out {
    QByteArray bytes;
    int pages = 0;
    QString error;
  };
  // The lambda holds its own copy of the job. A standard exception is carried back as text and
  // thrown again after the await, so the caller sees the failure on its own side.
  QFuture<Out> work = QtConcurrent::run([job]() -> Out {
    QThread* t = QThread::currentThread();
    const QString before = t->objectName();
    t->setObjectName(QStringLiteral("label-pdf"));
    Out o;
    try {
      auto [bytes, pages] = buildLabelPdfJob(job);
      o.bytes = std::move(bytes);
      o.pages = pages;
    } catch (const std::exception& e) {
      o.error = QString::fromUtf8(e.what());
    }
    // Pool threads are reused, so the old name is put back after a success and after a caught
    // error alike.
    t->setObjectName(before);
    return o;
  });
  Out o = co_await work;
  if (!o.error.isEmpty()) throw std::runtime_error(o.error.toStdString());
  const QList<LabelRun>& r = job.runs;
  // The clock is read after the build, so a job that runs past midnight is named for the day it
  // finished.
  co_return LabelPdfResult{o.bytes, labelPdfFileName(r, Clock::current().now().date()), o.pages};
}

}  // namespace qirvane
