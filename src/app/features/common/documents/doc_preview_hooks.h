#pragma once
// The live pictures of the document types their own areas build (accounts, suppliers,
// loans, expenses, the day book, investors): the document settings ask for them through
// this hook, which the program binds once every area is registered. Unbound, those
// types show no picture.
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "core/pdf/pdf_chrome.h"
#include "core/pdf/pdf_doc_config.h"
#include "core/providers/provider_container.h"

namespace qirvane {

class ProviderContainer;

struct DocPreviewHooks {
  // Whether the type's picture is drawn by its area rather than by the document kit.
  std::function<bool(const QString& docType)> handles;
  // The PDF of the type's sample, none when a right or a sample is missing.
  std::function<QCoro::Task<std::optional<QByteArray>>(QPointer<ProviderContainer> container, QString businessId,
                                                        QString docType, pdf::ChromeInputs chrome, QString currency,
                                                        pdf::PdfDocConfig config)>
      build;
};
extern const Provider<DocPreviewHooks> docPreviewHooksProvider;

}  // namespace qirvane
