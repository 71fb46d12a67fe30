// The khatas board's rules without widgets.
#include "features/khatas/khatas_screen_logic.h"

namespace qirvane {

namespace {
// Joins what decides a read into text keys, so that the board starts a read again only when its
// key differs from the last.
QString sigOpt(const std::optional<QString>& v) { return v.value_or(QStringLiteral("null")); }
}  // namespace

QString kbRowsKey(const QString& businessId, const std::optional<QString>& member, const QString& sort,
                  const QString& filterSig) {
  return businessId + u'|' + sigOpt(member) + u'|' + sort + u'|' + filterSig;
}

QString kbSummaryKey(const QString& businessId, const std::optional<QString>& member, const QString& filterSig,
                     bool excludeLate) {
  const QString sumSig = businessId + u'|' + filterSig + u'|' + sigOpt(member);
  const QString recSig = sumSig + u'|' + (excludeLate ? u'1' : u'0');
  // Business b, filter f, no member and excludeLate set give "b|f|nullb|f|null|1".
  return sumSig + recSig;
}

}  // namespace qirvane
