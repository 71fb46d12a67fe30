#pragma once
// The short text about one entry that the shop sends its customer (what was paid or
// added, what remains, what is late and what falls due next), and the sheet that
// hands it to WhatsApp or SMS on the customer's saved number.
#include <QDate>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

#include "db/tables/entries.h"

class QWidget;

namespace qirvane {

class AppDb;
class ProviderContainer;
class Strings;

struct KhataSummaryMessage {
  QString phone;  // empty: no number saved
  QString text;
};

// Composes the message for the entry; none when its khata, customer or business is
// missing. `today` is the local calendar day the late and next amounts count from.
std::optional<KhataSummaryMessage> composeKhataSummary(AppDb& db, const Strings& s, const db::Entry& entry,
                                                       const QDate& today, const QString& webAddress);

// Composes the message and offers WhatsApp or SMS; a snack when no number is saved.
QCoro::Task<> sendKhataSummary(QWidget* context, ProviderContainer& container, db::Entry entry);

}  // namespace qirvane
