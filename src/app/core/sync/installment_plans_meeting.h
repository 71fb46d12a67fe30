#pragma once
// After a pull: a khata keeps one installment plan when two devices ended or replaced its
// plan while apart.
//
// Replacing a plan cancels the old one and writes a new one under a new id, with the old
// markup booked back and the new one charged; two devices that replace one plan apart
// leave two live plans on the khata, and the old markup booked back twice. The meeting
// reads the khata's plans as one record whose versions are its plans: a replacement
// links the new plan to the old by its cancel line (installmentReplacedLineId), any other
// cancel line of a plan is a cancel.
//
//   - A cancel holds, as a trash holds against an edit: every plan that replaced the
//     cancelled one while apart (and each plan that replaced one of those) is cancelled
//     too. The history decides, so only a device whose user reads all of it applies this.
//   - Of the live plans left, the one the backend took last wins (its stamp); of two it
//     took within one second, the one written with the khata's sale as it stands (the
//     plan's total that sale's amount and its markup), then the id; every other is
//     cancelled.
// A khata in the trash is met as a live one: its rows stay live in the trash, to come
// back with it, and it comes back with one plan.
//
// A plan cancelled by the meeting goes as a cancel takes it: "cancelled", in the trash
// with its live installments under one stamp, and a cancel line in the history. The
// khata's standing markup (its "Installment profit" entries less its markup receipts) is
// then brought to the markup of the plan kept (none when none is kept) by one entry of
// the khata's own (a markup booked back, or charged again): what the losing replacements
// booked back and charged is undone. Each meeting of a khata that holds that entry (a
// plan of it, or a markup entry of it, pulled) figures it again from the others, so two
// devices that decided apart end with one. Stamps, ids and actors are taken from the
// rows, so the copies that two devices push agree. Then the khata's balance and the kept
// plan's installments are figured again.
#include <QString>
#include <QStringList>

namespace qirvane {

class AppDb;

namespace sync {

// Meets the plans of the khatas of the plans given. Answers the tables written.
QStringList meetInstallmentPlans(AppDb& db, const QStringList& planIds, const QString& actorUserId);

}  // namespace sync
}  // namespace qirvane
