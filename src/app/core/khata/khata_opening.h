#pragma once
// A khata's opening entries: the principal "gave" entry and the advance "received"
// on the opening day. Finding them among the khata's newest 1000 entries, their
// amounts, and bringing them to new amounts and payment accounts through the entry
// repository. All reads and writes run on the caller's connection; applying the
// amounts joins the caller's transaction (or opens one).
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

#include "core/repos/wallet_legs.h"
#include "db/tables/entries.h"

namespace qirvane {
class AppDb;
class EntryRepo;
}  // namespace qirvane

namespace qirvane::khata {

struct OpeningEntries {
  std::optional<db::Entry> gave;
  std::optional<db::Entry> received;
};
// The ids of the opening entries, to tell whether other entries took their place.
struct OpeningIds {
  std::optional<QString> gave;
  std::optional<QString> received;
  bool operator==(const OpeningIds&) const = default;
};
OpeningIds openingIdsOf(const OpeningEntries& e);
struct OpeningAmounts {
  qint64 advancePaisa = 0;
  qint64 totalPaisa = 0;
  friend bool operator==(const OpeningAmounts&, const OpeningAmounts&) = default;
};

// The advance's payment accounts stay as they are.
struct KeepLegs {
  friend bool operator==(const KeepLegs&, const KeepLegs&) = default;
};
// Keep, no accounts (none), or these accounts.
using OpeningLegs = std::variant<KeepLegs, std::optional<QList<WalletLeg>>>;

inline const QString kInstallmentProfitNote = QStringLiteral("Installment profit");

OpeningEntries openingEntriesOf(AppDb& db, const QString& khataId);
OpeningAmounts openingAmountsOf(AppDb& db, const QString& khataId);
// Whether an entry beyond the opening ones stands among the khata's five newest (the
// installment profit booked on a plan does not count): such an entry holds the
// opening amounts and item lines, which are then changed from the ledger only.
bool hasLaterEntries(AppDb& db, const QString& khataId);

struct ApplyOpening {
  QString actorUserId;
  qint64 advancePaisa = 0;
  QString businessId;
  QString khataId;
  OpeningLegs legs = KeepLegs{};
  QDateTime khataDate;
  qint64 totalPaisa = 0;
  std::optional<QString> deviceId;
};
// False when the change of the advance or of the gave entry was refused (a closed khata,
// a wallet that can no longer take the payment, a balance rule); nothing of the step is
// then written, not even a change made before the refused one.
bool applyOpeningAmounts(AppDb& db, EntryRepo& entries, const ApplyOpening& a);

// "cash" when every leg goes to the business's built-in cash wallets, else "online";
// none without legs.
std::optional<QString> openingPaymentType(const std::optional<QList<WalletLeg>>& legs, const QString& businessId);

}  // namespace qirvane::khata
