/*
 * Reads the hidden products of one business from its stored preference text, and again whenever a
 * new text arrives.
 */
#include "features/common/stock/buy_list_hidden.h"

#include "core/prefs/user_prefs.h"
#include "core/providers/watch_cell.h"
#include "core/stock/buy_list_hides.h"
#include "core/util/clock.h"

namespace qirvane {

const Family<AsyncCell<QMap<QString, qint64>>, QString> buyListHiddenProvider{
    QStringLiteral("buyListHiddenProvider"), [](Ref& ref, const QString& businessId) {
      // Without a business there is no key to watch, so the cell is filled at once.
      if (businessId.isEmpty()) {
        auto cell = std::make_shared<AsyncCell<QMap<QString, qint64>>>();
        cell->setData({});
        return cell;
      }
      return watchCell(ref, ref.watch(userPrefsProvider).watch(buyHiddenPrefKey(businessId)),
                       [](const std::optional<QString>& text) {
                         // The time is taken afresh for each text.
                         return buyHidesFromText(text, Clock::current().now().toMSecsSinceEpoch());
                       });
    }};

}  // namespace qirvane
