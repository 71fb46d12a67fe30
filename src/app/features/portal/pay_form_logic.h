#pragma once
// What the customer's pay form works out without widgets: the amount field's rule,
// the rupee text of a suggested amount, a payment method's fields and instructions,
// the khata choice, the closed notice and the khata check before a submission.
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

#include "core/db/queries/customer_home_queries.h"

namespace qirvane {

// Digits and at most one point, at most 10 digits before it and 2 after it; empty
// text is allowed.
bool payAmountTextAllowed(const QString& text);
// The amount in rupees for the field: "12" for a whole amount, else two decimals ("12.50").
QString payRupeeText(qint64 paisa);

struct PayMethodField {
  QString key;
  QString value;
  friend bool operator==(const PayMethodField&, const PayMethodField&) = default;
};
// The fields of a method's fields_json in the object's own order, without the
// instructions; a value that is not text shows as its JSON text. Malformed: none.
QList<PayMethodField> payMethodFields(const QString& fieldsJson);
// The trimmed "__instructions" text; empty when absent.
QString payMethodInstructions(const QString& fieldsJson);
// The icon of a method type; the wallet for an unknown or absent type.
QString payMethodTypeIcon(const std::optional<QString>& type);

struct PayKhataChoice {
  QString khataId;
  QString label;
  QString itemNote;  // empty: no second line
  friend bool operator==(const PayKhataChoice&, const PayKhataChoice&) = default;
};
// The open khatas offered under "Paying for", in card order; empty when fewer than
// two are open (nothing is offered then).
QList<PayKhataChoice> payKhataChoices(const QList<CustomerKhataCard>& cards, bool itemHidden);
// Whether a payment can go to these khatas: none at all, or at least one not closed.
bool payAnyKhataOpen(const QList<CustomerKhataCard>& cards);
// The closed notice without a target khata: some cards and none of them open.
bool payAllKhatasClosed(const QList<CustomerKhataCard>& cards);

}  // namespace qirvane
