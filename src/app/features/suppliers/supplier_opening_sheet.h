#pragma once
// Setting a supplier's balance to a typed figure without moving money, and moving a
// supplier to the trash from his page.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

#include "features/common/money/correction_sheet.h"

namespace qirvane {

class ProviderContainer;

// What the supplier owes now (to pay above 0, advance below): his account's balance, 0
// without an account.
qint64 supplierCorrectionCurrent(ProviderContainer& container, const QString& businessId, const QString& partyId);
// Records the correction the sheet answered; the new correction's id, none when the
// repository refused (supplier gone, or no actor or business).
std::optional<QString> saveSupplierCorrection(ProviderContainer& container, const QString& partyId, const CorrectionResult& result);
// The sheet, the write and its snack; true when a correction was saved.
QCoro::Task<bool> showSupplierCorrectBalanceSheet(QPointer<QWidget> context, QPointer<ProviderContainer> container, QString partyId);

// Moves the supplier (with his khatas, bills and payments) to the trash; true when
// written. A refusal is shown and the page stays; done, the page closes.
bool trashSupplierFromPage(QPointer<QWidget> page, ProviderContainer& container, const QString& partyId);

}  // namespace qirvane
