// The new-khata form's rules without widgets.
#include "features/new_khata/new_khata_screen_logic.h"

#include <QStringList>

namespace qirvane {

using namespace khata;

// Joins the values with the unit separator 0x1f, so "ab" then "c" reads differently from "a" then
// "bc". Only the day of the opening and due dates counts, and a missing due date adds an empty
// part.
QString khataFormSignature(const KhataForm& f, bool planRemoved) {
  QStringList parts{QString::number(int(f.kind)), f.partyId.value_or(QString()), f.guarantorIds.join(QLatin1Char(',')),
                    f.description, f.privateNote, f.khataNoText, f.totalText, f.advanceText, f.itemNameText,
                    f.openedAt.date().toString(Qt::ISODate), f.dueDate ? f.dueDate->date().toString(Qt::ISODate) : QString(),
                    planRemoved ? QStringLiteral("1") : QStringLiteral("0")};
  for (const auto& l : f.lines) parts << l.name << l.qty << l.rate << l.discount << l.discountKind;
  // Text is trimmed, so spaces typed at its ends are no change.
  for (const auto& x : f.extras)
    parts << QStringList{x.label, x.type, x.text.trimmed(), x.photoKey.value_or(QString())}.join(QLatin1Char('|'));
  return parts.join(QChar(0x1f));
}

}  // namespace qirvane
