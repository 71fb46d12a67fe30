#pragma once
// What the group screens and the member picker share.
#include <QString>

namespace qirvane {

class KhataRowDelegate;
class ProviderContainer;

namespace khata_groups {
// Amounts and matched phones on the group's rows follow the user's rights and the
// balances switch, as on the board.
void applyGroupRowRights(KhataRowDelegate* d, ProviderContainer* c);
// The currency of the shop the group belongs to ("PKR" until its row is known).
QString groupBusinessCurrency(ProviderContainer& c, const QString& businessId);
}  // namespace khata_groups

}  // namespace qirvane
