#pragma once
// The staff member's approved document requests, without widgets: the label of each
// kind, where a kind not made on the ready list is generated, and the day of a day
// book request.
#include <QDate>
#include <QString>

#include <optional>

namespace qirvane {

class Strings;

QString readyDocLabel(const Strings& s, const QString& kind);
// Where the document is generated when it is not made on the ready list; none when
// the ready list makes it.
std::optional<QString> readyDocPlace(const QString& kind);
// The hint for a kind made elsewhere.
QString readyDocHint(const QString& kind);
// The day of a day book request: the first yyyy-MM-dd in the summary, else the
// record id read as a date (or a date and time); none when neither is a date.
std::optional<QDate> readyDocDay(const std::optional<QString>& summary, const QString& targetRowId);

}  // namespace qirvane
