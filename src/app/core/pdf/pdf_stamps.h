#pragma once
// The business's own stamp (rectangular or circular, drawn from its settings) and the
// round "PAYMENT RECEIVED" / "KHATA CLOSED" marks of receipts and invoices.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

#include "core/pdf/pdf_layout.h"

namespace qirvane::pdf {

struct StampDesign {
  QString design = QStringLiteral("circle");  // "rect" or "circle"
  QString color = QStringLiteral("red");
  QString businessName;
  QString proprietor;
  QString phone;

  nlohmann::ordered_json toMap() const;
  QString cacheKey() const;
  QColor ink() const;
  static std::optional<StampDesign> fromMap(const nlohmann::ordered_json& map);
  // The stamp stored in a business's settings text, if readable.
  static std::optional<StampDesign> of(const QString& settingsJson);
};

struct RenderedStamp {
  int h = 0;
  QByteArray png;
  int w = 0;
  QImage image;
};

RenderedStamp renderStampPng(const StampDesign& look, double scale);
// The stamp fitted in a box of the given maximum height and width; null on failure.
BlockPtr customStampPdfWidget(const StampDesign& look, double maxHeight, double maxWidth);
int stampPngCacheSize();

// Colour of the marks for the layout's stamp colour name.
QColor markColor(const QString& name);
RenderedStamp renderMarkPng(QColor color, const QString& dateText, const QString& line1, const QString& line2);

struct InvoiceStampOverlay {
  QImage image;
  BlockPtr at(double size) const;
};
std::optional<InvoiceStampOverlay> buildInvoiceStampOverlay(bool closed, const QString& colorName, const QString& dateText, bool payment);

// Whether the signed-in person may print the closing mark: employees need the right.
bool khataClosedStampAllowed(const QString& appMode, bool hasKhataClosedStampPerm);

nlohmann::ordered_json stampSettingsMerged(const QString& settingsJson, const StampDesign& look);
std::optional<nlohmann::ordered_json> stampSettingsCleared(const QString& settingsJson);

}  // namespace qirvane::pdf
