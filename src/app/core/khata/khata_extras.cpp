/*
 * Turns stored field definitions and values into rows of the khata form, and those rows back into
 * values to store. Rebuilding an existing khata runs three passes (stored values, description
 * lines, leftover auto-add definitions) that share one set of placed definition ids, so the second
 * and third pass add a definition only when it is not on the form yet. Saving walks the rows in
 * order and creates a definition for a filled row that has none.
 */
#include "core/khata/khata_extras.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/repos/party_repo.h"
#include "db/tables/custom_field_defs.h"
#include "db/tables/custom_field_values.h"

namespace qirvane::khata {

namespace {

KhataExtra kxFromDef(const db::CustomFieldDef& d) {
  KhataExtra x;
  x.label = d.label();
  x.type = d.type();
  x.defId = d.id();
  x.autoAdd = d.autoAdd();
  return x;
}

}  // namespace

QList<KhataExtra> autoAddKhataExtras(AppDb& db, const QString& businessId) {
  QList<KhataExtra> out;
  for (const db::CustomFieldDef& d : Phase1Queries(db).autoAddFieldDefs(businessId, kKhataFieldScope)) {
    KhataExtra x = kxFromDef(d);
    x.autoAdd = true;
    out << x;
  }
  return out;
}

RebuiltExtras rebuildKhataExtras(AppDb& db, const QString& khataId, const QString& businessId,
                                 const QString& description) {
  RebuiltExtras r;
  Phase1Queries q(db);
  const QList<KhataFieldEntry> stored = q.watchKhataFields(khataId)->value();
  for (const KhataFieldEntry& e : stored) {
    KhataExtra x = kxFromDef(e.def);
    if (x.isPhoto()) {
      // Both keys start equal, so a row whose two keys differ has had its photo changed since
      // loading.
      x.photoKey = e.value.value();
      x.savedPhotoKey = e.value.value();
    } else {
      x.text = e.value.value().value_or(QString());
    }
    r.placed.insert(e.def.id());
    r.extras << x;
  }

  // Auto-add definitions by label; the first by position wins a shared label.
  const QList<db::CustomFieldDef> autoDefs = q.autoAddFieldDefs(businessId, kKhataFieldScope);
  QHash<QString, db::CustomFieldDef> byLabel;
  for (const db::CustomFieldDef& d : autoDefs) {
    const QString key = d.label().trimmed().toLower();
    if (!byLabel.contains(key)) byLabel.insert(key, d);
  }
  // The label match is lazy and stops at the first colon that has text before it: "Colour: red:
  // dark" gives the label "Colour" and the value "red: dark".
  static const QRegularExpression kxLine(QStringLiteral("^(.+?):\\s*(.*)$"));
  QStringList kept;
  for (const QString& line : description.split(QLatin1Char('\n'))) {
    const QRegularExpressionMatch m = kxLine.match(line);
    if (m.hasMatch()) {
      const auto it = byLabel.constFind(m.captured(1).toLower());
      // A line that fails any of these tests stays in the description, so its text is not lost.
      // With "Colour: red" followed by "colour: blue", the first fills the field and the second
      // stays as text.
      if (it != byLabel.constEnd() && it->type() != kFieldPhoto && !r.placed.contains(it->id()) &&
          !m.captured(2).isEmpty()) {
        KhataExtra x = kxFromDef(*it);
        x.text = m.captured(2);
        r.placed.insert(it->id());
        r.extras << x;
        continue;
      }
    }
    kept << line;
  }
  r.description = kept.join(QLatin1Char('\n')).trimmed();

  for (const db::CustomFieldDef& d : autoDefs) {
    if (r.placed.contains(d.id())) continue;
    KhataExtra x = kxFromDef(d);
    x.autoAdd = true;
    r.placed.insert(d.id());
    r.extras << x;
  }
  return r;
}

QList<std::pair<QString, QString>> resolveExtraValues(PartyRepo& parties, const QString& actorUserId,
                                                      const QString& businessId, QList<KhataExtra>& extras) {
  QList<std::pair<QString, QString>> out;
  for (int i = 0; i < extras.size(); ++i) {
    KhataExtra& x = extras[i];
    // The media queue answers a photo's object key at once, so the key is the value.
    const QString value = x.isPhoto() ? x.photoKey.value_or(QString()) : x.text.trimmed();
    if (value.isEmpty()) continue;
    // The position is the row's index in the whole form, counting skipped empty rows: a third row
    // after two empty ones gets 2.
    if (!x.defId)
      x.defId = parties.createFieldDef(actorUserId, businessId, x.label, x.type, x.autoAdd, i, kKhataFieldScope);
    bool replaced = false;
    // A replaced value keeps the earlier pair's place: A=1, B=2, A=3 leaves A=3, B=2.
    for (auto& [def, v] : out)
      if (def == *x.defId) {
        v = value;
        replaced = true;
      }
    if (!replaced) out.append({*x.defId, value});
  }
  return out;
}

}  // namespace qirvane::khata
