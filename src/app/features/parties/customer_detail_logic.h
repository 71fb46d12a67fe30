#pragma once
// The customer page's rules without widgets: the reminder text, who may write into a
// business, a khata card's texts and the khata filter.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/db/queries/customer_home_queries.h"
#include "db/tables/khatas.h"

namespace qirvane {

class AppDb;
class Strings;

// The reminder text for a customer's figures: the overdue amount, else the next
// due amount, else the balance. None when nothing is owed (a zero balance or one in
// the customer's favour): no reminder goes out then.
std::optional<QString> reminderBody(const Strings& s, const CustomerHomeSummary& summary, const QString& currency);

// Whether the user may write into a business: a live business they own, or one
// where they are an active member.
bool mayActInBusiness(AppDb& db, const QString& userId, const QString& businessId);

// A khata card's title and subtitle: item names when there are any, else the
// description or "Khata #<number>" for a default-named khata, else its name.
struct KhataCardText {
  QString title, subtitle;
};
KhataCardText khataCardText(const Strings& s, const db::Khata& khata, const QStringList& items, qint64 entries);
// Khatas of the filter: 0 active (balance not zero), 1 all, 2 settled (zero balance).
QList<db::Khata> filterKhatas(const QList<db::Khata>& khatas, int filter);

}  // namespace qirvane
