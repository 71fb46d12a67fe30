#pragma once
// The filter page of the wallet lists: date range, kind (direction and source),
// amount range, sort and who added the entry. Every change goes to the caller at
// once; the confirm button only closes the page.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/repos/wallet_tx_filter.h"

class QWidget;

namespace qirvane {

class AppDb;
namespace db {
class BusinessMember;
}
template <typename T>
class Watch;

struct WalletFilterMember {
  QString userId;
  std::optional<QString> name;
};

struct WalletFilterPageArgs {
  QString currency = QStringLiteral("PKR");
  WalletTxFilter filter;
  std::function<void(const WalletTxFilter&)> onChanged;
  std::function<QString(const QString&)> labelOf;
  QStringList sources;
  // The business's staff, followed while the page is open (or a fixed list); with
  // neither there is no "Added by" section.
  std::shared_ptr<Watch<QList<db::BusinessMember>>> employees;
  QList<WalletFilterMember> members;
  std::optional<QString> currentUserId;
  bool showAmount = true;
  bool showSort = true;
  bool showKind = true;
  bool showAddedBy = true;
  bool showDirection = true;
  std::optional<QString> confirmLabel;
};

// The summary of a date range: "From 5 Mar", "To 9 Mar", "5 Mar → 9 Mar" or empty.
QString walletDateSummary(const WalletTxFilter& f);
// Both bounds read from the typed texts: unset unless above 0; swapped when reversed.
WalletTxFilter walletApplyAmounts(const WalletTxFilter& f, const QString& minText, const QString& maxText);
// The staff as the page lists them: user id and stored name, in the watch's order.
QList<WalletFilterMember> walletFilterMembers(const QList<db::BusinessMember>& rows);
// The business's staff watch of the program's database.
std::shared_ptr<Watch<QList<db::BusinessMember>>> walletStaffWatch(AppDb& db, const QString& businessId);

// The "Added by" badge: empty, "Me", the member's name or "—".
QString walletAddedByBadge(const WalletTxFilter& f, const QList<WalletFilterMember>& members,
                           const std::optional<QString>& currentUserId);

// Opens the page without waiting for it.
void openWalletFilterPage(QWidget* context, WalletFilterPageArgs args);

// True only when the confirm button closed a page that has a confirm label.
QCoro::Task<bool> showWalletFilterPage(QWidget* context, WalletFilterPageArgs args);

}  // namespace qirvane
