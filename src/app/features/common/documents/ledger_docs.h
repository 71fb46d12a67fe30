#pragma once
// What the ledger's documents share: the business chrome and currency of a document,
// and the presentation hooks of the asking screen.
#include <QPointer>
#include <QString>
#include <QWidget>

#include "core/pdf/pdf_khata_docs.h"
#include "core/pdf/pdf_present.h"

namespace qirvane {

class AppDb;
class ProviderContainer;

pdf::DocEnv ledgerDocEnv(AppDb& db, const QString& businessId, const QString& currency);
// Present while the screen lives; its snack bar for messages.
pdf::PresentContext ledgerPresentContext(QWidget* screen);

}  // namespace qirvane
