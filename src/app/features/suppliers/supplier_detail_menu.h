#pragma once
// The supplier page's "more" menu: the statement (PDF or page images), a reminder to
// pay the supplier, correcting his balance, editing him and moving him to the trash.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/l10n/strings.h"
#include "db/tables/parties.h"

namespace qirvane {

class ProviderContainer;
struct SheetAction;

// The rows as the rights allow: "Supplier statement" (with "Customize", "Send as PDF"
// and, where pages can be drawn as images, "Send as image"), "Remind me", "Correct
// balance", "Edit", "Move to Trash".
QList<SheetAction> supplierMenuActions(QPointer<QWidget> page, QPointer<ProviderContainer> container, const db::Party& party,
                                       bool statements, bool manage);
void openSupplierMenu(QWidget* page, ProviderContainer& container, const db::Party& party, bool manage);

// A reminder due at 09:00 on `day` for the acting user, labelled "Pay {name}"; the snack
// says whether it was set, and a refusal says which cause applied.
QCoro::Task<> setSupplierReminder(QPointer<QWidget> page, QPointer<ProviderContainer> container, db::Party party, QDate day);
// The period sheet, the document gate, the build behind the progress dialog, the edit
// log and a sync run; a failure is shown with its own text.
QCoro::Task<> supplierStatementFlow(QPointer<QWidget> page, QPointer<ProviderContainer> container, db::Party party, bool asPng);

// The end of a statement period: the sheet's last day to its end, or now when only a
// first day was chosen.
std::optional<QDateTime> supplierStatementEnd(const std::optional<QDate>& from, const std::optional<QDate>& to, const QDateTime& now);

}  // namespace qirvane
