#pragma once
#include <QString>

#include <optional>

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
// A time-ordered UUID (version 7) of now whose last 32 bits are tag, and the tag of an id
// (its last 32 bits; none for a text of another shape). The ids of the process still
// increase, with uuidV7's: a row sorted by id keeps the order it was written in, and its
// tag can tell what it was written from.
QString uuidV7Tagged(quint32 tag);
std::optional<quint32> uuidV7TagOf(const QString& id);

}  // namespace qirvane
