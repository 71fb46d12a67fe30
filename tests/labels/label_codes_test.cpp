// Check digits, the symbol a code prints as, encoding and its cache, in-store numbers.
#include <gtest/gtest.h>

#include <QThread>
#include <ZXing/ReadBarcode.h>

#include "core/stock/label_codes.h"
#include "labels/label_pictures.h"

namespace qirvane {
namespace {

TEST(LabelCodes, CheckDigits) {
  EXPECT_EQ(ean13CheckDigit(QStringLiteral("201234567890")), QStringLiteral("3"));
  EXPECT_EQ(ean13CheckDigit(QStringLiteral("400638133393")), QStringLiteral("1"));
  EXPECT_EQ(ean13CheckDigit(QStringLiteral("200000000000")), QStringLiteral("8"));
  // Never padded, trimmed or read beyond ASCII.
  for (const QString& bad : {QStringLiteral("20123456789"), QStringLiteral("20123456789A"), QStringLiteral(" 01234567890"),
                             QStringLiteral("2012345678901"), QString::fromUtf8("٢٠١٢٣٤٥٦٧٨٩٠"), QString()}) {
    try {
      ean13CheckDigit(bad);
      ADD_FAILURE() << bad.toStdString();
    } catch (const NamedArgumentError& e) {
      EXPECT_EQ(e.name(), QStringLiteral("twelve"));
      EXPECT_EQ(e.message(), QStringLiteral("EAN-13 needs exactly 12 digits"));
    }
  }
}

TEST(LabelCodes, SymbolChoice) {
  struct Case {
    const char* code;
    bool qr;
    LabelCodeKind want;
  };
  const Case cases[] = {
      {"2012345678903", false, LabelCodeKind::ean13},  {"2012345678904", false, LabelCodeKind::code128},
      {" 2012345678903 ", false, LabelCodeKind::ean13}, {"036000291452", false, LabelCodeKind::upcA},
      {"036000291453", false, LabelCodeKind::code128}, {"96385074", false, LabelCodeKind::ean8},
      {"96385075", false, LabelCodeKind::code128},     {"ABC-12", false, LabelCodeKind::code128},
      {"12345", false, LabelCodeKind::code128},        {"2012345678903", true, LabelCodeKind::qr},
      {"anything at all", true, LabelCodeKind::qr},    {"", false, LabelCodeKind::code128},
  };
  for (const Case& c : cases) EXPECT_EQ(labelCodeKindFor(QString::fromUtf8(c.code), c.qr), c.want) << c.code;
}

TEST(LabelCodes, ModulesAndBars) {
  struct Case {
    LabelCodeKind kind;
    const char* code;
    int modules;  // -1: above zero, size not fixed
  };
  const Case cases[] = {
      {LabelCodeKind::ean13, "2012345678903", 95}, {LabelCodeKind::upcA, "036000291452", 95},
      {LabelCodeKind::ean8, "96385074", 67},       {LabelCodeKind::code128, "ABC-12", -1},
      {LabelCodeKind::qr, "2012345678903", 21},    {LabelCodeKind::ean13, "2012345678904", 0},
      {LabelCodeKind::ean8, "1234", 0},            {LabelCodeKind::code128, "", 0},
  };
  for (const Case& c : cases) {
    const QString code = QString::fromUtf8(c.code);
    const int m = labelCodeModules(c.kind, code);
    const QList<BarRect> bars = labelCodeBars(c.kind, code);
    if (c.modules < 0) {
      EXPECT_GT(m, 20) << c.code;
    } else {
      EXPECT_EQ(m, c.modules) << c.code;
    }
    EXPECT_EQ(bars.isEmpty(), m == 0) << c.code;
    for (const BarRect& b : bars) {
      EXPECT_GE(b.left, 0);
      EXPECT_LE(b.left + b.width, 1000.0 + 1e-6);
      EXPECT_GE(b.top, 0);
      EXPECT_LE(b.top + b.height, 1000.0 + 1e-6);
      EXPECT_GT(b.width, 0);
    }
  }
  // Code 128 grows with the text.
  EXPECT_GT(labelCodeModules(LabelCodeKind::code128, QStringLiteral("ABCDEFGHIJ")),
            labelCodeModules(LabelCodeKind::code128, QStringLiteral("ABC")));
  // An EAN-13 starts with the 1-0-1 guard: a dark bar one module wide at the left edge.
  const QList<BarRect> ean = labelCodeBars(LabelCodeKind::ean13, QStringLiteral("2012345678903"));
  ASSERT_FALSE(ean.isEmpty());
  EXPECT_DOUBLE_EQ(ean.first().left, 0);
  EXPECT_NEAR(ean.first().width, 1000.0 / 95, 1e-9);
}

TEST(LabelCodes, CacheHoldsAtMost25AndEmptiesWhole) {
  for (int i = 0; i < 25; ++i) labelCodeModules(LabelCodeKind::code128, QStringLiteral("C%1").arg(i));
  // The 25 codes may share the cache with earlier ones; fill it to its limit first.
  EXPECT_LE(labelCodeCacheSize(), 25);
  for (int i = 0; i < 40; ++i) {
    labelCodeModules(LabelCodeKind::code128, QStringLiteral("D%1").arg(i));
    ASSERT_LE(labelCodeCacheSize(), 25);
  }
  // A refused code is cached like any other.
  const int before = labelCodeCacheSize();
  labelCodeModules(LabelCodeKind::ean13, QStringLiteral("2012345678904"));
  const int after = labelCodeCacheSize();
  EXPECT_TRUE(after == before + 1 || after == 1);
  labelCodeModules(LabelCodeKind::ean13, QStringLiteral("2012345678904"));
  EXPECT_EQ(labelCodeCacheSize(), after);
  // Another thread starts with its own empty cache.
  int other = -1;
  QThread* t = QThread::create([&other] { other = labelCodeCacheSize(); });
  t->start();
  t->wait();
  delete t;
  EXPECT_EQ(other, 0);
}

TEST(LabelCodes, InStoreNumbers) {
  QStringList asked;
  const auto none = generateUniqueEan13([&asked](const QString& c) {
    asked << c;
    return true;
  });
  EXPECT_FALSE(none);
  ASSERT_EQ(asked.size(), 8);
  for (const QString& c : asked) {
    EXPECT_EQ(c.size(), 13);
    EXPECT_TRUE(c.startsWith(QStringLiteral("20")));
    EXPECT_EQ(labelCodeKindFor(c, false), LabelCodeKind::ean13) << c.toStdString();
  }
  // Digits from the given source; the third candidate is free.
  int n = 0;
  int calls = 0;
  const auto code = generateUniqueEan13([&calls](const QString&) { return ++calls < 3; }, [&n] { return n++ % 10; });
  ASSERT_TRUE(code);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(code->left(12), QStringLiteral("200123456789"));
  EXPECT_EQ(code->right(1), ean13CheckDigit(code->left(12)));
  // A failing look-up passes to the caller.
  EXPECT_THROW(generateUniqueEan13([](const QString&) -> bool { throw std::runtime_error("db"); }), std::runtime_error);
}

// Every code a label draws scans back as that code: the bars read with the barcode
// library's reader give the code itself, or the code is refused (no bars) and no label
// can carry it as some other text.
TEST(LabelCodes, EveryDrawnCodeScansAsItself) {
  struct Case {
    const char* code;
    bool drawn;
  };
  const Case cases[] = {
      {"PIN-01", true},       {"PI\u00F1A-01", false}, {"CAF\u00F2-7", false}, {"X\u00F3Y12", false}, {"AB\u00F412", false},
      {"\u00F1", false},      {"Caf\u00E9", false},     {"\u00C9CLAIR-9", false}, {"5\u00B5F", false},  {"A\u00A0B", false},
      {"\u0639\u0644\u06CC-1", false}, {"\u06F1\u06F2\u06F3", false}, {"A\tB-1", true},        {"~1ABC", true},
      {"a b c", true},        {"2012345678904", true},  {"x~\x7F", true},
  };
  for (const Case& c : cases) {
    const QString code = QString::fromUtf8(c.code);
    SCOPED_TRACE(code.toStdString());
    const QImage picture = test::labelSymbolPicture(LabelCodeKind::code128, code, QSizeF(labelCodeModules(LabelCodeKind::code128, code) * 3, 60));
    EXPECT_EQ(!picture.isNull(), c.drawn);
    if (picture.isNull()) {
      EXPECT_EQ(labelCodeModules(LabelCodeKind::code128, code), 0);
      continue;
    }
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum, int(gray.bytesPerLine()));
    const ZXing::Result read = ZXing::ReadBarcode(view, ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::Code128));
    ASSERT_TRUE(read.isValid());
    EXPECT_EQ(QString::fromStdWString(read.text()).toStdString(), code.toStdString());
  }
}

}  // namespace
}  // namespace qirvane
