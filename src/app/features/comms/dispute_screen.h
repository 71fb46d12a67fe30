#pragma once
// "/disputes": the open disputes of the active business. Each card shows the disputed
// entry's amount and date (or the reason while the entry is unknown), the reason, the
// screenshot, and the answers "Fix it", "Keep as is" and "Attach screenshot to entry".
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

#include "core/repos/entry_repo.h"
#include "db/tables/disputes.h"
#include "db/tables/entries.h"
#include "features/common/comms/business_list_page.h"

namespace qirvane {

class ProviderContainer;

struct DisputeRow {
  db::Dispute dispute;
  std::optional<db::Entry> entry;
  QString key() const { return dispute.id(); }
};

// The answers of a card.
enum class DisputeAnswer { attach, keep, fix };

// "Fix it" and "Keep as is": closes the dispute and tells a customer with a login.
void resolveDispute(ProviderContainer& container, const db::Dispute& dispute, const QString& status);
// Makes the screenshot the entry's photo, then closes the dispute as fixed. When the
// ledger refuses the edit the dispute stays open and the refusal's text comes back.
// `edit` stands in for the entry repository's edit (tests).
std::optional<QString> attachScreenshotAndFix(ProviderContainer& container, const db::Dispute& dispute,
                                              std::function<LedgerResult(const EditEntryArgs&)> edit = {});

class DisputeCardDelegate : public ListCardDelegate<DisputeRow> {
  Q_OBJECT
 public:
  using ListCardDelegate::ListCardDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The answer buttons of a card drawn in `rect`, in the order shown.
  QList<std::pair<DisputeAnswer, QRectF>> buttons(const DisputeRow& row, const QRect& rect) const;
  QRectF screenshotRect(const DisputeRow& row, const QRect& rect) const;
  QString headerText(const DisputeRow& row) const;

 private:
  qreal textHeight(const QString& text, qreal width) const;
};

class DisputesScreen : public BusinessRowsPage<DisputeRow, DisputeCardDelegate> {
  Q_OBJECT
 public:
  explicit DisputesScreen(ProviderContainer& container, QWidget* parent = nullptr);

  QString headerText(int row) const;
  QList<DisputeAnswer> answersOf(int row) const;
  void answer(const QString& disputeId, DisputeAnswer answer);

 protected:
  Query query(const QString& business) const override;
};

void registerDisputesScreen(ProviderContainer& container);

}  // namespace qirvane
