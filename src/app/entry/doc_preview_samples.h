#pragma once
// The live pictures of the document types whose documents are built by their own areas
// (accounts, suppliers, loans, expenses, the day book, investors, the buy list): each
// from the business's latest records, with the settings being edited, under the rights
// its area asks for.
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

#include "core/pdf/pdf_chrome.h"
#include "core/pdf/pdf_doc_config.h"

namespace qirvane {

class ProviderContainer;

// Whether the type's picture is drawn here rather than by the document kit.
bool isAreaDocPreviewType(const QString& docType);
// Binds the document settings' hook to the two below.
void bindDocPreviewHooks(ProviderContainer& container);
// The PDF of the type's sample, none when a right or a sample is missing.
QCoro::Task<std::optional<QByteArray>> areaDocPreviewPdf(QPointer<ProviderContainer> container, QString businessId,
                                                         QString docType, pdf::ChromeInputs chrome, QString currency,
                                                         pdf::PdfDocConfig config);

}  // namespace qirvane
