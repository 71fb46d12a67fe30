#pragma once
// The branded blocks of every document (business header, promotional footer, signature
// block, info card, title column) and the page chrome that gathers them for one document
// type: header on page 1, footer block on page 1, page numbers on later pages, and the
// signature with the business stamp beside it when the settings ask for it.
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/pdf/pdf_doc_config.h"
#include "core/pdf/pdf_layout.h"

namespace qirvane::pdf {

namespace colors {
inline const QColor grey{0x62, 0x70, 0x77};
inline const QColor brandBlue{0x02, 0x4B, 0x73};
inline const QColor ink{0x15, 0x19, 0x1C};
inline const QColor rule{0xCC, 0xDB, 0xE4};
inline const QColor cardFill{0xEB, 0xF3, 0xF7};
inline const QColor titleBlue{0x03, 0x69, 0xA1};
inline const QColor green{0x15, 0x80, 0x3D};
inline const QColor red{0xDC, 0x26, 0x26};
}  // namespace colors

// The business as documents show it (loaded images included).
struct PdfBusinessInfo {
  QString id;
  QString name;
  QString type;
  QString address;
  QString email;
  QString taxNumber;
  QString phonesJson = QStringLiteral("[]");
  QString settingsJson;
  QString currency = QStringLiteral("PKR");
  QImage logo;
  QImage signature;
};

// The promotional footer settings (remote configuration "pdf_footer").
struct PdfFooterConfig {
  bool enabled = false;
  QString title;
  QString tagline;
  QString website;
  std::optional<QString> playStoreUrl;
  std::optional<QString> appStoreUrl;
  std::optional<QString> qrData;
  bool showQr = false;
  std::optional<QString> logoUrl;  // the footer logo's address; none: the built-in logo
  QImage logo;
};

// Everything the chrome reads besides the document settings.
struct ChromeInputs {
  std::optional<PdfBusinessInfo> business;
  PdfFooterConfig footer;
  QImage userSignature;      // the signed-in user's profile signature
  bool userSignatureSet = false;  // the profile names a signature, readable or not
  QString generatedByName;   // member name, else profile name; empty when none
  bool signedIn = true;
  QDateTime now;             // invalid = the clock's now
};

struct ChromeOptions {
  bool compact = false;
  std::optional<PdfDocConfig> configOverride;
  bool forceNoSignature = false;
  BlockPtr headerTrailing;
};

struct PdfChrome {
  PdfDocConfig config;
  BlockPtr header;
  BlockPtr footer;
  bool hasFooter = false;
  BlockPtr signature;  // null when none
  BlockPtr headerFor(const PageContext& ctx) const;
  BlockPtr footerFor(const PageContext& ctx) const;
  BlockPtr pageNumberFooterFor(const PageContext& ctx) const;
};

PdfChrome loadPdfChrome(const ChromeInputs& in, const QString& docType, const ChromeOptions& o = {});

BlockPtr pageNumberText(const PageContext& ctx);
QStringList decodePhones(const QString& phonesJson);

BlockPtr buildPdfHeader(QColor accent, const QString& address, const PdfHeaderConfig& h, bool compact, const QString& email,
                        bool is58, const QImage& logo, const QString& name, const QStringList& phones, const QString& tax,
                        BlockPtr trailing, const QString& type);
BlockPtr buildPdfFooter(const PdfFooterConfig& f, bool compact, bool entryInvoice, bool is58, const QImage& logo);
BlockPtr buildSignatureBlock(bool compact, const QImage& signature, double width);
BlockPtr buildInfoCard(const QString& name, const QString& label, const QList<QPair<QString, QString>>& rows,
                       const QString& address = {}, std::optional<double> availWidthPt = std::nullopt, const QString& phone = {});
BlockPtr pdfDocMeta(const QString& title, const QStringList& lines, bool compact = false);

// Every run of characters other than ASCII letters and digits replaced by one "-".
QString fileNamePart(const QString& name);

}  // namespace qirvane::pdf
