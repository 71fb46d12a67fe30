#pragma once
#include <QColor>
#include <QList>
#include <QSet>
#include <QString>

#include "core/insights/insight_math.h"

namespace qirvane {

class Strings;

// One row of the breakdown.
struct WorthPart {
  QString key;
  QString label;
  QString icon;
  QColor color;
  qint64 paisa = 0;  // never negative: the signed parts show their size
  bool adds = true;
  QString sub;
  QString route;  // empty: no way on
};
QList<WorthPart> buildWorthParts(const WorthComponents& c, bool withRoutes, const QSet<QString>& enabled, const Strings& s);

}  // namespace qirvane
