#pragma once
#include <QString>

namespace qirvane {

// Extra search words of a permission key; empty for keys without any.
QString permSearchWords(const QString& key);

}  // namespace qirvane
