#pragma once
#include <QString>

namespace qirvane {

// Random UUID (version 4), lower case, with hyphens.
QString uuidV4();

// Name-based UUID (version 5, SHA-1) in the URL namespace. Every device derives the
// same id from the same name, which is how shared rows (wallet legs, seeded rows,
// user preferences) get ids that never collide between devices.
QString uuidV5Url(const QString& name);

// Name-based UUID over "qirvane:<kind>:<key>".
QString derivedId(const QString& kind, const QString& key);

// Time-ordered UUID (version 7): 48-bit unix milliseconds, then random bits. Within
// one millisecond in one process the ids still increase (the random part is stepped).
QString uuidV7();
QString uuidV7At(qint64 unixMs);

}  // namespace qirvane
