// The customer page's rules without widgets: the reminder text, who may write into a
// business, a khata card's texts and the khata filter.
#include "features/parties/customer_detail_logic.h"

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/format/date_format.h"
#include "core/format/khata_phone.h"
#include "core/format/money_format.h"
#include "core/l10n/strings.h"
#include "core/text/auto_text.h"

namespace qirvane {

// Only the overdue figure picks the overdue wording; the next due amount and the balance both use
// the pending text. With nothing overdue, 2500 next due and a balance of 9000, the text is the
// pending one with 2500 filled in.
std::optional<QString> reminderBody(const Strings& s, const CustomerHomeSummary& summary, const QString& currency) {
  qint64 amount = 0;
  const bool overdue = summary.overduePaisa >= 1;
  if (overdue) amount = summary.overduePaisa;
  else if (summary.nextDuePaisa >= 1) amount = summary.nextDuePaisa;
  else amount = summary.balancePaisa;
  // A balance in the customer's favour is negative, say -500, so this test stops it along with
  // zero.
  if (amount < 1) return std::nullopt;
  const QString text = overdue ? s[Txt::reminderOverdue] : s[Txt::reminderPending];
  return fill(text, {{QStringLiteral("{amt}"), formatPaisa(amount, currency)}});
}

// The owner is looked up first and needs no membership row. An empty id is refused before the
// database is asked.
bool mayActInBusiness(AppDb& db, const QString& userId, const QString& businessId) {
  if (userId.isEmpty() || businessId.isEmpty()) return false;
  const qint64 owned = query::scalar<qint64>(
      db.connection(), QStringLiteral("SELECT COUNT(*) FROM businesses WHERE id = ? AND owner_id = ? AND deleted_at IS NULL"),
      businessId, userId);
  if (owned > 0) return true;
  // The join checks the business again, because a membership row can still be active after its
  // business was marked deleted.
  const qint64 member = query::scalar<qint64>(
      db.connection(),
      QStringLiteral("SELECT COUNT(*) FROM business_members m JOIN businesses b ON b.id = m.business_id "
                     "WHERE m.business_id = ? AND m.user_id = ? AND m.deleted_at IS NULL AND m.is_active = 1 "
                     "AND b.deleted_at IS NULL"),
      businessId, userId);
  return member > 0;
}

KhataCardText khataCardText(const Strings& s, const db::Khata& khata, const QStringList& items, qint64 entries) {
  const QString desc = khata.description().value_or(QString()).trimmed();
  const QString number = khataNoLabel(khata.khataNoPrefix(), khata.khataNo(), khata.khataNoSuffix());
  const bool defaultNamed = khata.name() == QLatin1String("Khata") && desc.isEmpty();
  QString fallback;
  // The fixed name "Khata" counts as unnamed, so the description, or failing that the number,
  // stands in for it.
  if (khata.name() == QLatin1String("Khata")) fallback = !desc.isEmpty() ? desc : s[Txt::navKhata] + QStringLiteral(" #") + number;
  else fallback = khata.name();
  KhataCardText t;
  if (items.isEmpty()) {
    t.title = fallback;
  } else {
    t.title = items.mid(0, 3).join(QStringLiteral(" \u00B7 "));
    // Five items give the first three joined by dots and then " +2".
    if (items.size() >= 4) t.title += QStringLiteral(" +") + QString::number(items.size() - 3);
  }
  // The number is left out only when the title already shows it, which is the default-named khata
  // without items.
  if (!(defaultNamed && items.isEmpty())) t.subtitle = QStringLiteral("#") + number + QStringLiteral(" \u00B7 ");
  t.subtitle += QString::number(entries) + QLatin1Char(' ') + s[Txt::entries] + QStringLiteral(" \u00B7 ") + formatDate(khata.openedAt());
  if (khata.balancePaisa() == 0) t.subtitle += QStringLiteral(" \u00B7 ") + s[Txt::navSettled];
  return t;
}

// The order of the rows is kept, and a filter value other than 0 or 2 lets every khata through.
QList<db::Khata> filterKhatas(const QList<db::Khata>& khatas, int filter) {
  QList<db::Khata> out;
  for (const db::Khata& k : khatas) {
    if (filter == 0 && k.balancePaisa() == 0) continue;
    if (filter == 2 && k.balancePaisa() != 0) continue;
    out << k;
  }
  return out;
}

}  // namespace qirvane
