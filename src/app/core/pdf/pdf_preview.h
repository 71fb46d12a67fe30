#pragma once
// The live picture of a document type on the document settings screen: the real document
// built from the business's latest records with the settings being edited, page 1 as PNG,
// kept in memory and in the application's cache folder.
#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include "core/pdf/pdf_khata_docs.h"

namespace qirvane::sqlite {
class Connection;
}

namespace qirvane::pdf {

enum class PreviewMiss { none, noData };

struct PreviewResult {
  QByteArray png;  // may be empty when the page could not be rendered
  PreviewMiss miss = PreviewMiss::noData;
};

struct PreviewRights {
  bool viewProducts = true;
  bool stockReports = true;
  bool viewBuyList = true;
  bool viewBuyRate = true;
  bool viewCost = true;
  bool viewSuppliers = true;
};

// Types whose documents are built outside the kit give noData here.
PreviewResult buildDocPreview(sqlite::Connection& c, const DocEnv& env, const QString& businessId, const QString& docType,
                              const PdfDocConfig& config, double dpi, const PreviewRights& rights = {}, bool cacheResult = true);

// The preview with the chrome filled in first (footer settings and pictures), as a shared
// document gets it.
QCoro::Task<PreviewResult> buildCompletedDocPreview(sqlite::Connection& c, DocEnv env, QString businessId, QString docType,
                                                    PdfDocConfig config, double dpi, PreviewRights rights = {},
                                                    bool cacheResult = true);

}  // namespace qirvane::pdf
