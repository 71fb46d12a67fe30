#pragma once
// The unfinished new-khata form, kept as one JSON text in the account database's
// settings ("khata_draft_v1") so that the form can offer to continue it. Reading
// trusts no stored type: a wrong one reads as its default, and only text that is not
// an object, an "at" that is not an integer, or a failure while building make the
// draft unreadable. A draft is usable for 24 hours, by the user who saved it, and only
// when it holds something worth restoring.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/khata/installment_draft.h"
#include "core/util/payload.h"

namespace qirvane {
class AppDb;
}

namespace qirvane::khata {

inline const QString kKhataDraftKey = QStringLiteral("khata_draft_v1");

struct KhataDraftLine {
  std::optional<QString> productId;
  std::optional<QString> variantId;
  QString nameText, qtyText, rateText, costText;
  bool costOpen = false;
  QString discountText;
  QString discountKind = QStringLiteral("amt");
  bool discountOpen = false;
  bool trackUnits = false;
  QStringList lotIds;
  std::optional<qint64> hiddenCostPaisa;
  std::optional<qint64> minPricePaisa;
};

struct KhataDraftExtra {
  QString label;
  QString type = QStringLiteral("text");
  std::optional<QString> defId;
  bool autoAdd = false;
  QString valueText;
  std::optional<QString> photoKey;
};

struct KhataDraft {
  QDateTime savedAt;
  std::optional<QString> userId;
  std::optional<QString> businessId;
  int type = 0;
  std::optional<QString> presetPartyId;
  std::optional<QString> partyId;
  QStringList guarantorIds;
  QString name, description, privateNote, khataNoText, totalText, advanceText, discountAllText;
  bool discountAllPct = true;
  bool discountAllOpen = false;
  QDateTime openedOn;
  std::optional<QDateTime> dueDate;
  QList<KhataDraftLine> lines;
  QList<KhataDraftExtra> extras;
  QList<DraftLeg> legs;
  std::optional<InstallmentDraft> plan;

  Payload toJson() const;
  static std::optional<KhataDraft> fromJson(const Payload::Json& map);
  bool isFresh(const QDateTime& now) const;
  bool hasContent() const;
};

class KhataDraftStore {
 public:
  static void write(AppDb& db, const KhataDraft& draft);
  static void clear(AppDb& db);
  // The stored draft when it is readable, fresh, has content and belongs to userId
  // (none matches none); any other stored draft is removed. An empty stored text is
  // answered with none and left alone.
  static std::optional<KhataDraft> read(AppDb& db, const std::optional<QString>& userId, const QDateTime& now);
  static bool hasFresh(AppDb& db, const std::optional<QString>& userId, const QDateTime& now);
};

}  // namespace qirvane::khata
