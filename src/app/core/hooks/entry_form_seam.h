#pragma once
// The way into the entry form of a khata for screens outside the ledger (the day book,
// the payment confirmations). The ledger binds it when it registers its screens;
// unbound, nothing opens.
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "core/providers/service_seam.h"
#include "db/tables/entries.h"

class QWidget;

namespace qirvane {

class NavResultSlot;

struct EntryScreenArgs {
  QString businessId;
  QString khataId;
  QString currency = QStringLiteral("PKR");
  QString type = QStringLiteral("gave");  // the side to start with
  std::optional<db::Entry> entry;         // the entry to change
  std::optional<qint64> prefillPaisa;
  std::optional<QString> prefillNote;      // read only with prefillPaisa
  std::optional<QString> prefillPhotoUrl;  // read only with prefillPaisa
  std::optional<QString> paymentSubmissionId;
  std::optional<QDateTime> initialDate;
};

struct EntryFormSeam : ServiceSeam {
  // Pushes the entry form on the page stack of `from`; the slot completes with the
  // form's result (none when the form cannot open).
  std::function<std::shared_ptr<NavResultSlot>(QWidget* from, ProviderContainer& container, EntryScreenArgs args)> open;
  bool bound() const override { return bool(open); }
};
extern const SeamProvider<EntryFormSeam> entryFormSeamProvider;

// The entry form through the seam: none while unbound.
std::shared_ptr<NavResultSlot> openEntryForm(QWidget* from, ProviderContainer& container, EntryScreenArgs args);

}  // namespace qirvane
