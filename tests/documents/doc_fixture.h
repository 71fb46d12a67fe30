/*
 * Builds a shop, a party and a khata in memory, and takes finished PDF bytes apart again so tests
 * can check them. The data goes to the document builders; the bytes they return go to the reader
 * for text and page sizes, or to the helpers that render pages to pictures. Dates, ids and amounts
 * are fixed, so a test can count on exact values. Text is compared without white space, and both
 * sides must be stripped for that to work.
 */
#pragma once
// A small seeded shop for the document tests, and helpers that read finished PDFs back.
#include <QBuffer>
#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRegularExpression>
#include <QTimeZone>

#include <cstdlib>

#include "core/pdf/pdf_chrome.h"
#include "core/pdf/pdf_khata_docs.h"
#include "core/pdf/pdf_png.h"

namespace qirvane::doctest {

// Whether the text holds the needle, white space ignored.
inline bool has(const QString& text, QString needle) {
  // Strips the needle but not the text, which is expected to come from ReadPdf::text and be
  // stripped already.
  needle.remove(QRegularExpression(QStringLiteral("\\s")));
  return text.contains(needle);
}

inline QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(10, 0)); }

struct ReadPdf {
  // Declared before doc, which reads from it: members are destroyed in reverse, so the document
  // goes first.
  QBuffer buf;
  QPdfDocument doc;
  explicit ReadPdf(const QByteArray& bytes) {
    buf.setData(bytes);
    // Opened after setData, since an open QBuffer refuses new data.
    buf.open(QIODevice::ReadOnly);
    doc.load(&buf);
  }
  int pages() const { return doc.pageCount(); }
  // The page's text without white space (the extractor splits some lines per glyph).
  QString text(int page) {
    QString t = doc.getAllText(page).text();
    t.remove(QRegularExpression(QStringLiteral("\\s")));
    return t;
  }
  QSizeF size(int page) const { return doc.pagePointSize(page); }
};

// Saves every page of the PDF as <name>-<n>.png in the test-png folder.
inline void savePages(const QByteArray& pdf, const QString& name, int dpi = 110) {
  const QString dir = QStringLiteral(QIRVANE_TEST_PNG_DIR) + QStringLiteral("/documents");
  QDir().mkpath(dir);
  const auto r = pdf::renderPdfToPngs(pdf, dpi);
  for (int i = 0; i < r.pages.size(); ++i) {
    QImage img = QImage::fromData(r.pages[i]);
    img.save(dir + QLatin1Char('/') + name + QStringLiteral("-%1.png").arg(i + 1));
  }
}

// Pixels near the blue of a mark drawn in "blue" (the page's own blues are far from it).
inline int markPixels(const QByteArray& pdf) {
  const auto r = pdf::renderPdfToPngs(pdf, 96);
  // No rendered page counts as no mark.
  if (r.pages.isEmpty()) return 0;
  const QImage img = QImage::fromData(r.pages.first()).convertToFormat(QImage::Format_ARGB32);
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      if (std::abs(c.red() - 0x1D) < 30 && std::abs(c.green() - 0x4E) < 30 && std::abs(c.blue() - 0xD8) < 30) ++n;
    }
  return n;
}

inline pdf::DocEnv shopEnv(const QString& businessName = QStringLiteral("Green Valley Store")) {
  pdf::DocEnv env;
  pdf::PdfBusinessInfo b;
  b.id = QStringLiteral("0190ab12-3456-7890-abcd-ef0123456789");
  b.name = businessName;
  b.type = QStringLiteral("Electronics");
  b.address = QStringLiteral("Shop 12, Main Bazaar, Lahore");
  b.email = QStringLiteral("shop@example.com");
  b.taxNumber = QStringLiteral("1234567-8");
  b.phonesJson = QStringLiteral("[\"0300-1234567\",\"042-3712345\"]");
  b.settingsJson = QStringLiteral("{}");
  env.chrome.business = b;
  env.chrome.footer.enabled = true;
  env.chrome.footer.title = QStringLiteral("Qirvane");
  env.chrome.footer.tagline = QStringLiteral("Khata, installments and stock in one app");
  env.chrome.footer.website = QStringLiteral("qirvane.app");
  env.now = day(2026, 3, 5);
  // The same moment for the chrome and the body, so their dates agree.
  env.chrome.now = env.now;
  return env;
}

inline pdf::DocEntry entry(const QString& id, const QString& type, qint64 paisa, QDateTime when, QString note = {},
                           QString settlement = {}, QString paymentType = {}) {
  pdf::DocEntry e;
  e.id = id;
  e.khataId = QStringLiteral("k1");
  e.type = type;
  e.amountPaisa = paisa;
  e.entryDate = when;
  e.note = std::move(note);
  e.settlement = std::move(settlement);
  e.paymentType = std::move(paymentType);
  return e;
}

inline pdf::DocParty party(const QString& name) {
  return pdf::DocParty{QStringLiteral("p1"), name, QStringLiteral("House 4, Street 9, Lahore"), QStringLiteral("35202-1234567-1"),
                       {QStringLiteral("0301-7654321")}};
}

// A khata of n ledger lines: alternately a sale and a part payment.
inline pdf::KhataDocData ledgerKhata(int n, const QString& label = QStringLiteral("101")) {
  pdf::KhataDocData d;
  // The number comes from the label: "101" gives 101, and a label that is not a number gives 0.
  d.khata = pdf::DocKhata{QStringLiteral("k1"), label, label.toLongLong(), QStringLiteral("active"), {}, 0, {}};
  QDateTime t = day(2025, 1, 1);
  qint64 bal = 0;
  for (int i = 0; i < n; ++i) {
    const bool sale = i % 2 == 0;
    // Sales grow by 100 paisa per line to stay distinct (250000, then 250200 at i = 2); payments
    // are 120000.
    const qint64 amt = sale ? 250000 + i * 100 : 120000;
    // Padded to four digits (e0000, e0001), so ids also sort as text in ledger order.
    d.entries << entry(QStringLiteral("e%1").arg(i, 4, 10, QLatin1Char('0')), sale ? QStringLiteral("gave") : QStringLiteral("received"), amt, t,
                       sale ? QStringLiteral("Goods %1").arg(i) : QString(), {}, sale ? QString() : QStringLiteral("cash"));
    // Sales add and payments take away: three lines give 250000 - 120000 + 250200 = 380200.
    bal += sale ? amt : -amt;
    t = t.addDays(1);
  }
  d.khata->balancePaisa = bal;
  // With n = 0 there is no first entry, and the principal stays as it was made.
  if (!d.entries.isEmpty()) d.principal = d.entries.first();
  d.items << QStringLiteral("Goods 0");
  return d;
}

}  // namespace qirvane::doctest
