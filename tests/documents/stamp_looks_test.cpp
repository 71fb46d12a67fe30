// The business stamp as the shopkeeper sees it: Urdu names drawn straight and centred,
// and one picture per stamp and scale.
#include <gtest/gtest.h>

#include <QDir>

#include "core/pdf/pdf_stamps.h"

using namespace qirvane::pdf;

namespace {

// The left and right columns where two pictures of one size differ, between two heights.
std::pair<int, int> changedColumns(const QImage& a, const QImage& b, int top, int bottom) {
  int left = a.width(), right = -1;
  for (int y = std::max(0, top); y < std::min(a.height(), bottom); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y))) > 100) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  return {left, right};
}

}  // namespace

TEST(StampLooks, UrduNameAndPhoneAreDrawnStraightAndCentred) {
  struct Case {
    const char* what;
    QString name, phone, file;
  };
  const Case cases[] = {
      {"a short Urdu name", QStringLiteral("سبز وادی سٹور"), QStringLiteral("۰۳۰۰۱۲۳۴۵۶۷"), QStringLiteral("stamp-circle-urdu")},
      {"a long Urdu name", QStringLiteral("سبز وادی الیکٹرانکس اینڈ موبائل سٹور لاہور"), QString(), QStringLiteral("stamp-circle-urdu-long")},
  };
  const QString dir = QStringLiteral(QIRVANE_TEST_PNG_DIR) + QStringLiteral("/documents");
  QDir().mkpath(dir);
  for (const Case& c : cases) {
    StampDesign s;
    s.businessName = c.name;
    s.phone = c.phone;
    const int scale = 3;
    const RenderedStamp r = renderStampPng(s, scale);
    r.image.save(dir + QLatin1Char('/') + c.file + QStringLiteral(".png"));
    // The same stamp without texts: the rings and stars alone.
    StampDesign bare = s;
    bare.businessName = QStringLiteral(" ");
    bare.phone.clear();
    const QImage rings = renderStampPng(bare, scale).image;
    ASSERT_EQ(rings.size(), r.image.size());
    const auto [nl, nr] = changedColumns(r.image, rings, 0, 60 * scale);
    ASSERT_LT(nl, nr) << c.what << ": the name is drawn";
    EXPECT_NEAR((nl + nr) / 2.0 / scale, 115, 4) << c.what << ": the name centred on the stamp";
    EXPECT_LE((nr - nl) / double(scale), 150 + 2) << c.what << ": at most 150 wide";
    const auto [pl, pr] = changedColumns(r.image, rings, 180 * scale, 230 * scale);
    EXPECT_EQ(pl < pr, !c.phone.isEmpty()) << c.what;
    if (!c.phone.isEmpty()) {
      EXPECT_NEAR((pl + pr) / 2.0 / scale, 115, 4) << c.what << ": the phone centred";
    }
  }
}

// Lines set with letter spacing (the rectangle's name and phone, the circle's PROPRIETOR)
// or at a half-point size are drawn as wide as they are measured, so each sits centred on
// the stamp, and the rectangle is as wide as its widest line and its margins.
TEST(StampLooks, LinesAreDrawnAsWideAsMeasuredAndCentred) {
  struct Case {
    const char* what;
    QString design, name, proprietor, phone;
    bool proprietorWidest;  // the 15.5 pt proprietor line sets the rectangle's width
  };
  const Case cases[] = {
      {"rectangle, name and phone", QStringLiteral("rect"), QStringLiteral("Green Valley Store"), QString(), QStringLiteral("0300-1234567"), false},
      {"rectangle, a short name", QStringLiteral("rect"), QStringLiteral("Ali Traders"), QStringLiteral("Aslam"), QString(), false},
      {"rectangle, a long proprietor", QStringLiteral("rect"), QStringLiteral("Ali Traders"),
       QStringLiteral("Muhammad Aslam Khan Niazi"), QString(), true},
      {"circle with a proprietor", QStringLiteral("circle"), QStringLiteral("Green Valley Store"), QStringLiteral("Aslam Khan"), QString(), false},
  };
  const int scale = 3;
  for (const Case& c : cases) {
    StampDesign s;
    s.design = c.design;
    s.businessName = c.name;
    s.proprietor = c.proprietor;
    s.phone = c.phone;
    const QImage img = renderStampPng(s, scale).image;
    // Bands of inked rows inside the frames (the rectangle) or the inner ring (the circle).
    const bool rect = c.design == u"rect";
    const int x0 = rect ? 12 * scale : 75 * scale, x1 = rect ? img.width() - 12 * scale : 155 * scale;
    const int y0 = rect ? 12 * scale : 60 * scale, y1 = rect ? img.height() - 12 * scale : 170 * scale;
    QList<std::pair<int, int>> bands;  // ink's left and right column per band
    bool inBand = false;
    for (int y = y0; y < y1; ++y) {
      int l = img.width(), r = -1;
      for (int x = x0; x < x1; ++x)
        if (qAlpha(img.pixel(x, y)) > 100) {
          l = std::min(l, x);
          r = std::max(r, x);
        }
      if (r < 0) {
        inBand = false;
        continue;
      }
      if (!inBand) bands.append({l, r});
      inBand = true;
      bands.last() = {std::min(bands.last().first, l), std::max(bands.last().second, r)};
    }
    ASSERT_FALSE(bands.isEmpty()) << c.what;
    const double middle = rect ? img.width() / 2.0 : 115.0 * scale;
    for (const auto& [l, r] : bands) EXPECT_NEAR((l + r) / 2.0, middle, 2 * scale) << c.what << ": a line from " << l << " to " << r;
    if (c.proprietorWidest) {
      int widest = 0;
      for (const auto& [l, r] : bands) widest = std::max(widest, r - l);
      // The ink is a little narrower than the advances (the letters' side bearings), never wider.
      const double measured = img.width() / double(scale) - 71.2;
      EXPECT_LE(widest / double(scale), measured + 0.5) << c.what;
      EXPECT_GE(widest / double(scale), measured - 4) << c.what;
    }
  }
}
