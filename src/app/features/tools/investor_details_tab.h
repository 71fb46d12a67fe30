#pragma once
// The second tab of an investor's page: his particulars, his photos and the door to edit
// them.
#include <QList>
#include <QString>

#include "core/repos/investor_repo.h"
#include "db/tables/investors.h"

class QWidget;

namespace qirvane {

class ProviderContainer;
class Strings;

struct InvestorDetailRow {
  QString key;    // "shop", "phone", "whatsapp", "kind", "work", "field", "added", "note"
  QString label;
  QString value;
  friend bool operator==(const InvestorDetailRow&, const InvestorDetailRow&) = default;
};

// His particulars in the tab's order; blank ones left out except the kind of partner,
// the custom fields (blank values too) and the day he was added. Photo fields are not rows.
QList<InvestorDetailRow> investorDetailRows(const Strings& s, const db::Investor& investor, const QString& currency);
// His photo fields in stored order (a blank value included).
QList<InvestorField> investorPhotoFields(const db::Investor& investor);

// The tab itself: rows (phone and WhatsApp tappable), the photo tiles and "Edit investor".
QWidget* investorDetailsTab(ProviderContainer& c, const Strings& s, const db::Investor& investor,
                            const QString& currency, QWidget* parent);

}  // namespace qirvane
